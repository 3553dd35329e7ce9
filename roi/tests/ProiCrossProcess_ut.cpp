// Two processes that load the library: what one creates the other sees and point-tests, each
// program's window hears what it must, and the shared table survives stale views, missing
// sections, forged descriptors and two processes changing it at once.
#include <windows.h>

#include <algorithm>
#include <string>

#include "Messages.h"
#include "RoiTestSupport_win.h"

namespace {

using ProiCrossProcessTest = ProiTest;

const std::string kFrameArgs = std::string("window ") + kFrameClass + " peer-frame";
const std::string kServerArgs = std::string("window \"") + kServerClass + "\" peer-server";

struct PeerNote {
    int code;
    int param;
    int extra;
};

PeerNote Note(PeerProcess& peer, int i)
{
    return {static_cast<int>(peer.Call(PeerNoteCode, i)), static_cast<int>(peer.Call(PeerNoteParam, i)),
            static_cast<int>(peer.Call(PeerNoteExtra, i))};
}

PeerRequest TriangleRequest(int display, int x, int y)
{
    PeerRequest r{};
    r.op = PeerCreate;
    r.display = display;
    r.shape = ProiPolygon;
    r.npoints = 4;
    r.nsegments = 1;
    const int32_t pts[8] = {x, y, x + 40, y, x, y + 40, x, y};
    std::copy(std::begin(pts), std::end(pts), r.points);
    r.counts[0] = 4;
    r.channels = 1024 * 1024;
    r.xsize = 1024;
    return r;
}

TEST_F(ProiCrossProcessTest, EachProcessSeesAndTestsTheOthersRois)
{
    PeerProcess frame(kFrameArgs);
    ASSERT_NE(frame.WaitWindow(kFrameClass, "peer-frame"), nullptr);

    // Created here: the display frame is told and opens it.
    const int h = Create(2, ProiCircle, {{300, 300}, {300, 340}}, {2});
    ASSERT_NE(h, kProiNone);
    const int slot = ProiHandleSlot(h);
    ASSERT_EQ(frame.Call(PeerNoteCount), 1);
    const PeerNote n = Note(frame, 0);
    EXPECT_EQ(n.code, FrameProiCreated);
    EXPECT_EQ(n.param, slot);
    EXPECT_EQ(n.extra, 300); // OpenNewProi's answer there
    EXPECT_EQ(frame.Call(PeerPointIn, slot, 300, 299), 300);
    EXPECT_EQ(frame.Call(PeerPointIn, slot, 335, 299), 300);
    EXPECT_EQ(frame.Call(PeerPointIn, slot, 345, 299), 0);

    // Created there: opened here.
    const int hp = static_cast<int>(frame.Call(TriangleRequest(3, 500, 500)));
    ASSERT_NE(hp, kProiNone);
    EXPECT_EQ(ProiHandleId(hp), 400);
    EXPECT_NE(ProiHandleSlot(hp), slot);
    EXPECT_EQ(api_.OpenNewProi(ProiHandleSlot(hp)), 400);
    EXPECT_EQ(PointIn(hp, 505, 505), 400);
    EXPECT_EQ(PointIn(hp, 535, 535), 0);
    EXPECT_EQ(frame.Call(PeerPointIn, ProiHandleSlot(hp), 505, 505), 400); // its own, re-opened on 800
}

TEST_F(ProiCrossProcessTest, NotificationsReachBothPrograms)
{
    CreateTriangle(9); // keeps the table from running empty, where GetRoi answers nothing
    PeerProcess server(kServerArgs), frame(kFrameArgs);
    ASSERT_NE(server.WaitWindow(kServerClass, "peer-server"), nullptr);
    ASSERT_NE(frame.WaitWindow(kFrameClass, "peer-frame"), nullptr);

    const int h = CreateTriangle(4, 100, 100); // CreateProi: the display frame
    ASSERT_EQ(frame.Call(PeerNoteCount), 1);
    EXPECT_EQ(Note(frame, 0).extra, 500);
    EXPECT_EQ(server.Call(PeerNoteCount), 0);

    RoiRegion r{};
    ASSERT_EQ(api_.CopyRegFromRoi(h, &r), h);
    const int h2 = api_.CreateRoiFromReg(4, &r); // the server
    GlobalFree(r.maskblock);
    GlobalFree(r.pointsblock);
    GlobalFree(r.countsblock);
    ASSERT_EQ(ProiHandleId(h2), 501);
    ASSERT_EQ(server.Call(PeerNoteCount), 1);
    PeerNote n = Note(server, 0);
    EXPECT_EQ(n.code, CmdProiCreated);
    EXPECT_EQ(n.param, ProiHandleSlot(h2));
    EXPECT_EQ(n.extra, 501);
    EXPECT_EQ(server.Call(PeerPointIn, ProiHandleSlot(h2), 103, 103), 501);

    api_.DeleteRoi(h2); // the server, while the table still holds the ROI
    ASSERT_EQ(server.Call(PeerNoteCount), 2);
    n = Note(server, 1);
    EXPECT_EQ(n.code, CmdProiDeleted);
    EXPECT_EQ(n.param, ProiHandleSlot(h2));
    EXPECT_EQ(n.extra, ProiHandleSlot(h2));
    EXPECT_EQ(server.Call(PeerEntryId, ProiHandleSlot(h2)), kProiFreeId);

    CreateTriangle(4, 200, 200);
    api_.DeleteDspProis(4); // the display frame: 801 for each, then 803
    const int count = static_cast<int>(frame.Call(PeerNoteCount));
    ASSERT_EQ(count, 5); // 800, 800, 801, 801, 803
    EXPECT_EQ(Note(frame, 2).code, FrameProiDeleted);
    EXPECT_EQ(Note(frame, 2).param, ProiHandleSlot(h));
    EXPECT_EQ(Note(frame, 4).code, FrameDisplayProisDeleted);
    EXPECT_EQ(Note(frame, 4).param, 4);
    EXPECT_EQ(frame.Call(PeerEntryId, ProiHandleSlot(h)), kProiFreeId);

    CreateTriangle(5);
    api_.DeleteAllProis(); // the display frame, before the table is cleared
    n = Note(frame, 6);
    EXPECT_EQ(n.code, FrameProisAllDeleted);
    EXPECT_EQ(n.extra, 1);
    EXPECT_EQ(server.Call(PeerNoteCount), 2);
}

// A slot deleted without telling the other program is still held open there; the next ROI in
// that slot must not be written into the old, smaller section.
TEST_F(ProiCrossProcessTest, SlotReusedWhileAnotherProcessHoldsItsOldSections)
{
    CreateTriangle(9); // slot 0; keeps the table from running empty
    PeerProcess frame(kFrameArgs);
    ASSERT_NE(frame.WaitWindow(kFrameClass, "peer-frame"), nullptr);
    const int small = CreateTriangle(0);
    const int slot = ProiHandleSlot(small);
    ASSERT_EQ(frame.Call(PeerEntryId, slot), 100);
    api_.DeleteProi(small); // no notification: the peer keeps its views
    ASSERT_EQ(frame.Call(PeerEntryId, slot), 100);

    const int big = Create(0, ProiCircle, {{512, 512}, {512, 912}}, {2});
    ASSERT_NE(big, kProiNone);
    ASSERT_EQ(ProiHandleSlot(big), slot);
    EXPECT_EQ(SharedTable(module_)->desc[slot].generation, 1); // fresh section names
    EXPECT_GT(Entry(big)->desc.masksize, 80000u);
    EXPECT_EQ(PointIn(big, 512, 511), 100);
    EXPECT_EQ(PointIn(big, 900, 511), 100); // far into the mask
    EXPECT_EQ(PointIn(big, 900, 900), 0);

    EXPECT_EQ(frame.Call(PeerOpenNew, slot), 100);
    EXPECT_EQ(frame.Call(PeerPointIn, slot, 900, 511), 100);
    EXPECT_EQ(frame.Call(PeerPointIn, slot, 900, 900), 0);

    // Once nobody holds the old names, they are used again.
    api_.DeleteRoi(big);
    frame.Call(PeerOpenNew, slot);
    const int again = CreateTriangle(0);
    ASSERT_EQ(ProiHandleSlot(again), slot);
    EXPECT_EQ(SharedTable(module_)->desc[slot].generation, 0);
}

// The creator ended without deleting its ROI: its sections are gone, its descriptor stays.
TEST_F(ProiCrossProcessTest, RoiWhoseSectionsAreGoneIsNeverOpened)
{
    int hp = kProiNone;
    {
        PeerProcess frame(kFrameArgs);
        ASSERT_NE(frame.WaitWindow(kFrameClass, "peer-frame"), nullptr);
        hp = static_cast<int>(frame.Call(TriangleRequest(1, 50, 50)));
        ASSERT_NE(hp, kProiNone);
        frame.Kill();
    }
    const int slot = ProiHandleSlot(hp);
    ASSERT_EQ(api_.FindEntry(200), slot);
    EXPECT_EQ(api_.OpenNewProi(slot), -1);
    ProiEntry* e = nullptr;
    ASSERT_EQ(api_.GetRoi(slot, &e), 1);
    EXPECT_EQ(e->desc.id, kProiFreeId); // freed, not left with a null view
    EXPECT_EQ(e->mask, nullptr);
    EXPECT_EQ(api_.PointInProi(e, 55, 55), 0);
    RoiRegion r{};
    EXPECT_EQ(api_.CopyRegFromRoi(hp, &r), kProiNone);
    api_.OpenAllProis();
    EXPECT_EQ(e->desc.id, kProiFreeId);

    // The slot stays taken in the shared table until someone deletes the ROI.
    const int mine = CreateTriangle(1);
    ASSERT_NE(mine, kProiNone);
    EXPECT_NE(ProiHandleSlot(mine), slot);
    EXPECT_EQ(ProiHandleId(mine), 201);
    EXPECT_EQ(api_.DeleteProi(hp), mine); // this process never opened it; the table's copy goes
    EXPECT_EQ(api_.FindEntry(200), -1);
    EXPECT_EQ(SharedTable(module_)->count, 1);
}

// Descriptors come from any process: one that promises more than its sections hold is refused.
TEST_F(ProiCrossProcessTest, ForgedDescriptorIsNotOpened)
{
    PeerProcess frame(kFrameArgs);
    ASSERT_NE(frame.WaitWindow(kFrameClass, "peer-frame"), nullptr);
    const int hp = static_cast<int>(frame.Call(TriangleRequest(1, 50, 50)));
    ASSERT_NE(hp, kProiNone);
    const int slot = ProiHandleSlot(hp);
    ProiDesc& shared = SharedTable(module_)->desc[slot];
    const ProiDesc original = shared;
    struct Forgery {
        const char* what;
        void (*apply)(ProiDesc&);
    };
    const Forgery forgeries[] = {
        {"bounds taller than the mask", [](ProiDesc& d) { d.bounds.top += 1000; }},
        {"bounds wider than the mask", [](ProiDesc& d) { d.bounds.right += 1000; }},
        {"mask size beyond its section", [](ProiDesc& d) { d.masksize += 100000; }},
        {"more points than the block holds", [](ProiDesc& d) { d.points = 1000; }},
        {"counts past the points", [](ProiDesc& d) { d.points = 3; }},
        {"no polygon", [](ProiDesc& d) { d.segments = 0; }},
        {"another generation of names", [](ProiDesc& d) { d.generation = 7; }},
    };
    for (const Forgery& f : forgeries) {
        SCOPED_TRACE(f.what);
        shared = original;
        f.apply(shared);
        EXPECT_EQ(api_.OpenNewProi(slot), -1);
        EXPECT_EQ(Entry(hp)->desc.id, kProiFreeId);
    }
    shared = original;
    EXPECT_EQ(api_.OpenNewProi(slot), 200);
    EXPECT_EQ(PointIn(hp, 55, 55), 200);
}

// Two processes creating and deleting at the same time: no slot taken twice, no id given twice,
// no count drift.
TEST_F(ProiCrossProcessTest, TwoProcessesCreatingAndDeletingAtOnce)
{
    HANDLE ready = CreateSemaphoreA(nullptr, 0, 16, kStressReadyName);
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, kStressGoName);
    ASSERT_NE(ready, nullptr);
    ASSERT_NE(go, nullptr);
    ResetEvent(go);
    {
        PeerProcess a("stress 0 10 1500 1"), b("stress 1 10 1500 2");
        ASSERT_TRUE(a.Started());
        ASSERT_TRUE(b.Started());
        for (int i = 0; i < 2; ++i) ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
        SetEvent(go);
        EXPECT_EQ(a.WaitExit(100000), static_cast<DWORD>(StressOk));
        EXPECT_EQ(b.WaitExit(100000), static_cast<DWORD>(StressOk));
    }
    CloseHandle(ready);
    CloseHandle(go);
    const ProiTable* t = SharedTable(module_);
    EXPECT_EQ(t->count, 0);
    for (int s = 0; s < kMaxProis; ++s) EXPECT_EQ(t->desc[s].id, kProiFreeId) << s;
}

} // namespace
