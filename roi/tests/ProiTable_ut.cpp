// The table as one process sees it: ids, handles, limits, deletion, lookup, copying back and the
// notifications to windows of the two programs' classes in this process.
#include <windows.h>

#include <cstring>

#include "Messages.h"
#include "RoiTestSupport_win.h"

namespace {

using ProiTableTest = ProiTest;

TEST_F(ProiTableTest, IdsAreTheLowestFreeNumberOfTheDisplay)
{
    const int h100 = CreateTriangle(0);
    ASSERT_NE(h100, kProiNone);
    EXPECT_EQ(ProiHandleId(h100), 100);
    EXPECT_EQ(h100, ProiMakeHandle(100, ProiHandleSlot(h100)));
    const int h101 = CreateTriangle(0);
    const int h102 = CreateTriangle(0);
    EXPECT_EQ(ProiHandleId(h102), 102);
    EXPECT_EQ(ProiHandleId(CreateTriangle(5)), 600);
    api_.DeleteProi(h101);
    const int again = CreateTriangle(0);
    EXPECT_EQ(ProiHandleId(again), 101);
    EXPECT_EQ(ProiHandleSlot(again), ProiHandleSlot(h101)); // the lowest free slot
    EXPECT_EQ(api_.GetRoiCnt(0), 3);
    EXPECT_EQ(api_.FindEntry(102), ProiHandleSlot(h102));
    EXPECT_EQ(api_.FindEntry(103), -1);
    EXPECT_EQ(api_.FindEntry(-1), -1);
    EXPECT_EQ(SharedTable(module_)->count, 4);
}

TEST_F(ProiTableTest, NinetyNinePerDisplayAndTwoHundredInAll)
{
    for (int i = 0; i < kMaxDisplayProis; ++i) ASSERT_NE(CreateTriangle(0), kProiNone) << i;
    EXPECT_EQ(CreateTriangle(0), kProiNone); // the 100th on one display
    for (int i = 0; i < kMaxDisplayProis; ++i) ASSERT_NE(CreateTriangle(1), kProiNone) << i;
    ASSERT_NE(CreateTriangle(2), kProiNone);
    ASSERT_NE(CreateTriangle(2), kProiNone);
    EXPECT_EQ(SharedTable(module_)->count, kMaxProis);
    EXPECT_EQ(CreateTriangle(3), kProiNone); // the 201st in all
    EXPECT_EQ(SharedTable(module_)->count, kMaxProis);
}

TEST_F(ProiTableTest, CreateRefusesWhatCannotBeARoi)
{
    const int32_t pts[8] = {1, 1, 9, 1, 1, 9, 1, 1};
    const int32_t four[1] = {4}, five[1] = {5};
    EXPECT_EQ(api_.CreateProi(0, ProiPolygon, 4, 1, pts, four, 1024, 0), kProiNone);  // x size 0
    EXPECT_EQ(api_.CreateProi(0, ProiPolygon, 4, 1, pts, five, 1024, 32), kProiNone); // counts past the points
    EXPECT_EQ(api_.CreateProi(0, ProiCircle, 1, 1, pts, four, 1024, 32), kProiNone);  // a circle needs 2 points
    EXPECT_EQ(api_.CreateProi(64, ProiPolygon, 4, 1, pts, four, 1024, 32), kProiNone); // no such display
    EXPECT_EQ(api_.CreateProi(-1, ProiPolygon, 4, 1, pts, four, 1024, 32), kProiNone);
    EXPECT_EQ(SharedTable(module_)->count, 0);
    EXPECT_NE(api_.CreateProi(63, ProiPolygon, 4, 1, pts, four, 1024, 32), kProiNone);
}

TEST_F(ProiTableTest, DeletingTheOnlyRoiOfADisplay)
{
    const int a = CreateTriangle(0);
    EXPECT_EQ(api_.DeleteProi(a), kProiNone);
    const int b = CreateTriangle(0);
    EXPECT_EQ(api_.DeleteRoi(b), b); // FindNextRoi's answer unchanged
    EXPECT_EQ(api_.DeleteProi(b), kProiNone); // names no ROI any more
    EXPECT_EQ(api_.DeleteProi(kProiNone), kProiNone);
    EXPECT_EQ(api_.DeleteRoi(ProiMakeHandle(100, 200)), kProiNone);
    // With three ROIs, deleting the middle one selects the one before it.
    const int h0 = CreateTriangle(0), h1 = CreateTriangle(0), h2 = CreateTriangle(0);
    EXPECT_EQ(api_.DeleteProi(h1), h0);
    EXPECT_EQ(api_.DeleteProi(h0), h2); // before the first: the last
    EXPECT_EQ(SharedTable(module_)->count, 1);
}

TEST_F(ProiTableTest, ADeletedSlotKeepsItsInUseFlagUntilTheTableIsCleared)
{
    const int h = CreateTriangle(0);
    const int other = CreateTriangle(1);
    const int slot = ProiHandleSlot(h);
    api_.DeleteProi(h);
    const ProiTable* t = SharedTable(module_);
    EXPECT_EQ(t->desc[slot].id, kProiFreeId);
    EXPECT_EQ(t->desc[slot].inuse, 1);
    // The process's entry of a free slot is still handed out.
    ProiEntry* e = nullptr;
    ASSERT_EQ(api_.GetRoi(slot, &e), 1);
    EXPECT_EQ(e->desc.id, kProiFreeId);
    EXPECT_EQ(api_.GetRoi(kMaxProis, &e), 0);

    NotifyRecorder frame(kFrameClass);
    frame.onNote = [&](int, LPARAM) { return SharedTable(module_)->count; };
    api_.DeleteAllProis();
    ASSERT_EQ(frame.notes.size(), 1u);
    EXPECT_EQ(frame.notes[0].code, FrameProisAllDeleted);
    EXPECT_EQ(frame.notes[0].param, 0);
    EXPECT_EQ(frame.notes[0].extra, 1); // told before the table was cleared
    EXPECT_EQ(t->count, 0);
    for (const ProiDesc& d : t->desc) {
        EXPECT_EQ(d.id, kProiFreeId);
        EXPECT_EQ(d.inuse, 0);
    }
    EXPECT_EQ(api_.GetRoi(ProiHandleSlot(other), &e), 0); // empty table
    EXPECT_EQ(api_.GetRoiCnt(1), 0);
}

TEST_F(ProiTableTest, FindNextAndDisplayListGoInSlotOrder)
{
    const int a = CreateTriangle(4), b = CreateTriangle(4);
    CreateTriangle(7);
    const int c = CreateTriangle(4);
    ProiEntry* list[kMaxDisplayProis];
    ASSERT_EQ(api_.GetDspProis(4, list), 3);
    EXPECT_EQ(list[0]->desc.id, 500);
    EXPECT_EQ(list[2]->desc.id, 502);
    EXPECT_EQ(list[2]->countsview[0], 4);
    EXPECT_EQ(list[2]->pointsview[1].x, 30);
    ProiEntry* e = nullptr;
    int direction = 0;
    EXPECT_EQ(api_.FindNextRoi(b, &e, &direction), b);
    EXPECT_EQ(direction, 1);
    EXPECT_EQ(api_.FindNextRoi(b, &e, &direction), c);
    EXPECT_EQ(e->desc.id, 502);
    EXPECT_EQ(api_.FindNextRoi(c, &e, &direction), a);
    EXPECT_EQ(direction, 0);
    direction = -1;
    EXPECT_EQ(api_.FindNextRoi(a, &e, &direction), c);
    EXPECT_EQ(direction, 0);
    EXPECT_EQ(api_.FindNextRoi(ProiMakeHandle(900, 0), &e, &direction), kProiNone);
}

TEST_F(ProiTableTest, CopyRegFromRoiGivesTheCallerItsOwnBlocks)
{
    const int h = Create(3, ProiPie, {{100, 100}, {120, 100}, {100, 120}}, {3});
    ASSERT_NE(h, kProiNone);
    RoiRegion r{};
    r.spareblock = GlobalAlloc(GPTR, 64);
    r.maskblock = GlobalAlloc(GPTR, 8); // replaced and freed
    ASSERT_EQ(api_.CopyRegFromRoi(h, &r), h);
    const ProiEntry* e = Entry(h);
    EXPECT_EQ(r.id, 400);
    EXPECT_EQ(r.shape, ProiPie);
    EXPECT_EQ(std::memcmp(&r, &e->desc, kProiRegionDescBytes), 0);
    EXPECT_EQ(r.spareblock, nullptr);
    ASSERT_NE(r.maskblock, nullptr);
    ASSERT_EQ(GlobalSize(r.maskblock), e->desc.masksize);
    EXPECT_EQ(std::memcmp(reinterpret_cast<void*>(r.maskblock), e->mask, e->desc.masksize), 0);
    EXPECT_EQ(reinterpret_cast<const ProiPoint*>(r.pointsblock)[2].y, 120);
    GlobalFree(r.maskblock);
    GlobalFree(r.pointsblock);
    GlobalFree(r.countsblock);
    EXPECT_EQ(api_.CopyRegFromRoi(ProiMakeHandle(400, 200), &r), kProiNone);
    EXPECT_EQ(api_.CopyRegFromRoi(ProiMakeHandle(400, ProiHandleSlot(h) + 1), &r), kProiNone); // free slot
}

// The creating process's own view: re-opening it must not lose the sections that only it holds.
TEST_F(ProiTableTest, CreatorCanReopenItsOwnRoi)
{
    const int h = CreateTriangle(2, 100, 100);
    const int slot = ProiHandleSlot(h);
    EXPECT_EQ(api_.OpenNewProi(slot), 300);
    EXPECT_EQ(PointIn(h, 103, 103), 300);
    api_.OpenAllProis();
    EXPECT_EQ(PointIn(h, 103, 103), 300);
    api_.CloseProi(slot);
    EXPECT_EQ(Entry(h)->desc.id, kProiFreeId);
    EXPECT_EQ(api_.OpenNewProi(kMaxProis), -1);
    EXPECT_EQ(api_.OpenNewProi(slot + 1), -1); // a free slot
}

TEST_F(ProiTableTest, NotificationsOfCreationAndDeletion)
{
    NotifyRecorder frame(kFrameClass);
    NotifyRecorder server(kServerClass);
    const ProiTable* t = SharedTable(module_);
    // What the table held when a message arrived: the id in the slot named by lParam.
    const auto slotId = [&](int code, LPARAM p) { return code == FrameDisplayProisDeleted ? t->count : t->desc[p].id; };
    frame.onNote = slotId;
    server.onNote = slotId;

    const int h = CreateTriangle(1); // CreateProi tells the display frame
    const int slot = ProiHandleSlot(h);
    ASSERT_EQ(frame.notes.size(), 1u);
    EXPECT_EQ(frame.notes[0].code, FrameProiCreated);
    EXPECT_EQ(frame.notes[0].param, slot);
    EXPECT_EQ(frame.notes[0].extra, 200); // after the ROI is in the table
    EXPECT_TRUE(server.notes.empty());

    RoiRegion r{};
    ASSERT_EQ(api_.CopyRegFromRoi(h, &r), h);
    const int h2 = api_.CreateRoiFromReg(1, &r); // tells the server
    ASSERT_EQ(ProiHandleId(h2), 201);
    ASSERT_EQ(server.notes.size(), 1u);
    EXPECT_EQ(server.notes[0].code, CmdProiCreated);
    EXPECT_EQ(server.notes[0].param, ProiHandleSlot(h2));
    EXPECT_EQ(server.notes[0].extra, 201);

    api_.DeleteRoi(h2); // tells the server before the ROI goes
    ASSERT_EQ(server.notes.size(), 2u);
    EXPECT_EQ(server.notes[1].code, CmdProiDeleted);
    EXPECT_EQ(server.notes[1].param, ProiHandleSlot(h2));
    EXPECT_EQ(server.notes[1].extra, 201);
    api_.DeleteProi(h); // tells nobody
    EXPECT_EQ(server.notes.size(), 2u);
    EXPECT_EQ(frame.notes.size(), 1u);

    const int a = CreateTriangle(6), b = CreateTriangle(6);
    CreateTriangle(7);
    frame.notes.clear();
    api_.DeleteDspProis(6);
    ASSERT_EQ(frame.notes.size(), 3u);
    EXPECT_EQ(frame.notes[0].code, FrameProiDeleted);
    EXPECT_EQ(frame.notes[0].param, ProiHandleSlot(a));
    EXPECT_EQ(frame.notes[0].extra, 700);
    EXPECT_EQ(frame.notes[1].param, ProiHandleSlot(b));
    EXPECT_EQ(frame.notes[2].code, FrameDisplayProisDeleted);
    EXPECT_EQ(frame.notes[2].param, 6);
    EXPECT_EQ(frame.notes[2].extra, 1); // only display 7's ROI is left
    EXPECT_EQ(api_.GetRoiCnt(6), 0);
    EXPECT_EQ(api_.GetRoiCnt(7), 1);
    GlobalFree(r.maskblock);
    GlobalFree(r.pointsblock);
    GlobalFree(r.countsblock);
}

// A program outside the system reads a ROI's rectangle and mask through the two LV exports.
TEST_F(ProiTableTest, RectangleAndMaskForOtherPrograms)
{
    const int h = Create(0, ProiPolygon, {{10, 10}, {20, 10}, {20, 15}, {10, 15}, {10, 10}}, {5});
    int slot = 0, left = 0, bottom = 0, width = 0, height = 0;
    ASSERT_EQ(api_.LVGetProiRect(100, &slot, &left, &bottom, &width, &height), 0);
    EXPECT_EQ(slot, ProiHandleSlot(h));
    EXPECT_EQ(left, 10);
    EXPECT_EQ(bottom, 10);
    EXPECT_EQ(width, 11);
    EXPECT_EQ(height, 6);
    int inside = 0;
    for (int x = left; x < left + width; ++x)
        for (int y = bottom; y < bottom + height; ++y) inside += PointIn(h, x, y) != 0;
    std::vector<int32_t> mask(static_cast<size_t>(width * height), -1);
    EXPECT_EQ(api_.LVGetProiMask(slot, mask.data()), inside);
    EXPECT_GE(inside, 9 * 4);
    EXPECT_EQ(mask[(15 - left) * height + (12 - bottom)], 1); // x outer, y inner
    EXPECT_EQ(Entry(h)->desc.id, kProiFreeId); // closed in this process
    EXPECT_EQ(api_.LVGetProiMask(slot, mask.data()), -1);
    EXPECT_EQ(api_.LVGetProiMask(-1, mask.data()), -1);
    EXPECT_EQ(api_.LVGetProiMask(kMaxProis, mask.data()), -1);
    EXPECT_EQ(api_.LVGetProiRect(101, &slot, &left, &bottom, &width, &height), -1);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(api_.LVGetProiRect(-1, &slot, &left, &bottom, &width, &height), -1);
}

} // namespace
