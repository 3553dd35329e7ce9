// The ROI commands against the server peer: Region > Create with its duplicate test, the sums of
// the selected ROI in the peer's value section, the server's delete and select by value with
// their answers, and Delete All of one spectrum.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DisplayRecord.h"
#include "DisplayTestSupport.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "FrameLibraries.h"
#include "InProcessServer.h"
#include "RoiSums.h"
#include "ServerData.h"
#include "ServerPeer.h"

namespace {

using namespace vorlix_test;

constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=1\r\nreplver=0\r\n";
// One module with inputs 1 and 2, 4096 channels each: peaks on spectrum 0, a ramp on 1.
constexpr char kScenario[] = "[KORV A]\r\nsweepmode=7c3080\r\n[CHN1]\r\nrange=4096\r\n[CHN2]\r\nrange=4096\r\n"
                             ";@fill 0 peaks 3000000 2000:1000000:30\r\n;@fill 1 ramp 1\r\n";

class RoiCommandsTest : public ::testing::Test {
protected:
    void Command(UINT id, LPARAM lParam = 0) { SendMessageA(gFrame.frame, WM_COMMAND, id, lParam); }
    DisplayRecord* DisplayOf(int spectrum)
    {
        for (HWND w : run_->Displays())
            if (DisplayRecord* d = RecordOfWindow(w); d && d->spectrum == spectrum) return d;
        return nullptr;
    }
    // A finished rectangular band over pixels [from, to) of the plot's width, made active.
    void Band(DisplayRecord& d, int from, int to)
    {
        SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(d.window), 0);
        d.regShape = 0;
        d.rubberRect[0] = d.full.xPixStart + from;
        d.rubberRect[2] = d.full.xPixStart + to;
        d.rubberRect[1] = d.full.yPixStart + 2;
        d.rubberRect[3] = d.full.yPixStart + d.full.yPixels - 3;
        d.rubberFlags |= 2;
    }
    // The peer's last "rois" line for spectrum s.
    std::string Rois(int s) { return peer_->Rois(s, true); }
    // The frame started against the peer; the display of spectrum s (null when any step failed).
    DisplayRecord* Start(int spectrum)
    {
        if (!peer_->ready) return nullptr;
        run_ = std::make_unique<FrameRun>();
        return run_->started ? DisplayOf(spectrum) : nullptr;
    }
    LRESULT Ask(UINT id, int32_t value)
    {
        return peer_->Send("ask " + std::to_string(id) + " " + std::to_string(value));
    }

    WorkFolder folder_{"", kIni};
    ModalRecorder ui_;
    std::unique_ptr<ServerPeer> peer_ = std::make_unique<ServerPeer>(kScenario);
    std::unique_ptr<FrameRun> run_;
};

TEST_F(RoiCommandsTest, CreateMakesOneRoiPerBandAndItsSumsReachTheServer)
{
    DisplayRecord* d = Start(0);
    ASSERT_NE(d, nullptr);
    Band(*d, d->full.xPixels / 4, d->full.xPixels * 3 / 4);
    Command(1007);
    ASSERT_EQ(gServer.settings[0].roicount, 1);
    const RoiPair pair = static_cast<const RoiPairs*>(gServer.views[0].roiview)->pair[0];
    EXPECT_LT(pair.first, 2000u);
    EXPECT_GT(pair.end, 2000u);
    EXPECT_EQ(d->selectedRoi, 0);
    // The same band again: no second ROI.
    Command(1007);
    EXPECT_EQ(gServer.settings[0].roicount, 1);
    EXPECT_EQ(peer_->Send("rois 0"), 1);
    // The sums over the peer's counts, in doubles: edges of 3,000,000 over more than 1000
    // channels put the background beyond 32 bits.
    const uint32_t* counts = gServer.views[0].countsview;
    double gross = 0;
    for (uint32_t c = pair.first; c < pair.end; ++c) gross += counts[c];
    const double n = pair.end - pair.first;
    const double net = gross - (static_cast<double>(counts[pair.first]) + counts[pair.end - 1]) * n / 2;
    EXPECT_DOUBLE_EQ(d->roiSums[0], gross);
    EXPECT_DOUBLE_EQ(d->roiSums[1], net);
    char expected[120];
    std::snprintf(expected, sizeof expected, "rois 0 1 0 %u:%u sums %.17g %.17g", pair.first, pair.end, gross, net);
    EXPECT_EQ(Rois(0), expected);
    // Delete: the last ROI gone, both selections none.
    Command(1008);
    EXPECT_EQ(gServer.settings[0].roicount, 0);
    EXPECT_EQ(d->selectedRoi, -1);
    EXPECT_EQ(d->selectedShapeRoi, -1);
    EXPECT_EQ(peer_->Send("rois 0"), 0);
}

TEST_F(RoiCommandsTest, TheServersDeleteAndSelectByValueRefuseUnknownRoisAndAnswerTheRoiTheyTook)
{
    DisplayRecord* d = Start(0);
    ASSERT_NE(d, nullptr);
    const int W = d->full.xPixels;
    for (int i = 0; i < 3; ++i) {
        Band(*d, i * W / 4 + 1, i * W / 4 + W / 8);
        Command(1007);
    }
    ASSERT_EQ(gServer.settings[0].roicount, 3);
    const auto value = [](int32_t roi, int32_t spectrum) { return (roi << 16) | spectrum; };
    // Refused: a ROI number below 1 or above the count, a spectrum above 63, an inactive one, a
    // shaped handle of a free slot.
    struct Refused {
        const char* what;
        int32_t value;
    } refused[] = {
        {"ROI 0", value(0, 0)}, {"ROI 4", value(4, 0)}, {"spectrum 64", value(1, 64)},
        {"inactive spectrum 5", value(1, 5)}, {"free shaped slot", (101 << 16) | 7},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(Ask(1302, r.value), 0) << r.what;
        EXPECT_EQ(Ask(1301, r.value), 0) << r.what;
        EXPECT_EQ(gServer.settings[0].roicount, 3) << r.what;
    }
    EXPECT_EQ(Ask(1302, value(2, 0)), value(1, 0));
    EXPECT_EQ(d->selectedRoi, 1);
    const RoiPair third = static_cast<const RoiPairs*>(gServer.views[0].roiview)->pair[2];
    // Deleting ROI 1 moves the later pairs down; the answer names t = 1.
    EXPECT_EQ(Ask(1301, value(1, 0)), value(1, 0));
    EXPECT_EQ(gServer.settings[0].roicount, 2);
    EXPECT_EQ(static_cast<const RoiPairs*>(gServer.views[0].roiview)->pair[1].first, third.first);
    EXPECT_EQ(peer_->Send("rois 0"), 2);
    EXPECT_EQ(Ask(1301, value(2, 0)), value(1, 0));
    EXPECT_EQ(Ask(1301, value(1, 0)), 0) << "no ROI left";
    EXPECT_EQ(d->selectedRoi, -1);
    EXPECT_EQ(peer_->Send("rois 0"), 0);
}

TEST_F(RoiCommandsTest, DeleteAllOfOneSpectrumLeavesTheOtherSpectrumsRoisAlone)
{
    DisplayRecord* d0 = Start(0);
    ASSERT_TRUE(ProiLoaded());
    DisplayRecord* d1 = DisplayOf(1);
    ASSERT_TRUE(d0 && d1);
    for (DisplayRecord* d : {d1, d0}) {
        Band(*d, 10, 40);
        Command(1007);
    }
    const int32_t points[] = {10, 0, 19, 0, 19, 0, 10, 0, 10, 0};
    const int32_t segments[] = {5};
    ASSERT_GE(gFrame.proi.CreateProi(0, 3, 5, 1, points, segments, 4096, 4096), 0x10000);
    ASSERT_GE(gFrame.proi.CreateProi(1, 3, 5, 1, points, segments, 4096, 4096), 0x10000);
    ASSERT_GE(gFrame.proi.CreateProi(1, 3, 5, 1, points, segments, 4096, 4096), 0x10000);
    PumpFor(100);
    ASSERT_EQ(gFrame.proi.GetRoiCnt(1), 2);
    // The display of spectrum 0 is the active one; the server names spectrum 1.
    ASSERT_EQ(GetActiveDisplay(), d0);
    peer_->Send("frame 177 101");
    EXPECT_EQ(gServer.settings[1].roicount, 0);
    EXPECT_EQ(gFrame.proi.GetRoiCnt(1), 0);
    EXPECT_EQ(gServer.settings[0].roicount, 1);
    EXPECT_EQ(gFrame.proi.GetRoiCnt(0), 1);
    EXPECT_EQ(peer_->Send("rois 1"), 0);
    EXPECT_EQ(peer_->Send("rois 0"), 1);
    EXPECT_EQ(Rois(1).rfind("rois 1 0 0", 0), 0u) << Rois(1);
    EXPECT_EQ(Rois(0).rfind("rois 0 1 1", 0), 0u) << Rois(0);
    EXPECT_EQ(d1->selectedRoi, -1);
    // From the menu: the active display's spectrum.
    Command(177, 0);
    EXPECT_EQ(gServer.settings[0].roicount, 0);
    EXPECT_EQ(gFrame.proi.GetRoiCnt(0), 0);
    EXPECT_EQ(peer_->Send("rois 0"), 0);
}

TEST_F(RoiCommandsTest, TheRoiBarSelectsWithAClickAndZoomsWithADoubleClick)
{
    DisplayRecord* d = Start(0);
    ASSERT_NE(d, nullptr);
    const int W = d->full.xPixels;
    Band(*d, 5, W / 3);
    Command(1007);
    Band(*d, W / 2, W / 2 + W / 4);
    Command(1007);
    ASSERT_EQ(gServer.settings[0].roicount, 2);
    Band(*d, 5, W / 3);
    Command(1007); // a duplicate: nothing changes, the selection neither
    EXPECT_EQ(d->selectedRoi, 1);
    int32_t from = 0, to = 0;
    ASSERT_TRUE(RoiBarSegment(*d, 0, &from, &to));
    const int x = d->full.xPixStart + (from + to) / 2, y = RoiBarTop(*d) + 5;
    const RoiPair pair = static_cast<const RoiPairs*>(gServer.views[0].roiview)->pair[0];
    gDisplayWindows.ignoreNextClick = 0; // the activation's click is over
    SendMessageA(d->window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    EXPECT_EQ(d->selectedRoi, 0);
    double gross = 0;
    for (uint32_t c = pair.first; c < pair.end; ++c) gross += gServer.views[0].countsview[c];
    EXPECT_DOUBLE_EQ(d->roiSums[0], gross);
    // Below the bar nothing is selected.
    d->selectedRoi = 1;
    SendMessageA(d->window, WM_LBUTTONUP, 0, MAKELPARAM(x, y + 10));
    EXPECT_EQ(d->selectedRoi, 1);
    SendMessageA(d->window, WM_LBUTTONDBLCLK, 0, MAKELPARAM(x, y));
    EXPECT_EQ(d->view.xFirst, static_cast<int32_t>(pair.first));
    EXPECT_EQ(d->view.xLast, static_cast<int32_t>(pair.end - 1));
    EXPECT_EQ(d->back.xCount, 4096);
}

TEST_F(RoiCommandsTest, ShapedRoisOfAMapAreSummedOverTheLibrarysMaskAndDeletedByValue)
{
    // A 64 x 64 map whose channel i holds i.
    peer_.reset();
    peer_ = std::make_unique<ServerPeer>(
        "[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=4096\r\nxdim=64\r\n;@fill 0 ramp 1\r\n");
    DisplayRecord* d = Start(0);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(ProiLoaded());
    d->viewKind = ViewMap;
    const int32_t triangle[] = {10, 10, 40, 10, 25, 40, 10, 10};
    const int32_t square[] = {50, 50, 60, 50, 60, 60, 50, 60, 50, 50};
    const int32_t three[] = {4}, five[] = {5};
    const int first = gFrame.proi.CreateProi(0, 3, 4, 1, triangle, three, 4096, 64);
    const int second = gFrame.proi.CreateProi(0, 3, 5, 1, square, five, 4096, 64);
    ASSERT_GE(first, 0x10000);
    ASSERT_GE(second, 0x10000);
    PumpFor(100);
    ProiEntry* entry = nullptr;
    ASSERT_TRUE(gFrame.proi.GetRoi(first & 0xFFFF, &entry));
    const ProiRect b = entry->desc.bounds;
    double S = 0, B2 = 0, K = 0, cx = 0, cy = 0;
    for (int32_t y = b.bottom; y < b.top; ++y) {
        double firstValue = -1, lastValue = 0, n = 0;
        for (int32_t x = b.left; x < b.right; ++x) {
            if (!gFrame.proi.PointInProi(entry, x, y)) continue;
            const double v = 64.0 * y + x;
            if (firstValue < 0) firstValue = v;
            lastValue = v;
            n += 1;
            S += v;
            cx += x * v;
            cy += y * v;
        }
        K += n;
        B2 += (firstValue < 0 ? 0 : firstValue + lastValue) * n;
    }
    ASSERT_GT(K, 100);
    d->selectedShapeRoi = first;
    ASSERT_EQ(ComputeRoiSums(*d), 1);
    EXPECT_DOUBLE_EQ(d->roiSums[0], S);
    EXPECT_DOUBLE_EQ(d->roiSums[1], S - B2 / 2);
    EXPECT_DOUBLE_EQ(d->roiSums[2], S / K);
    EXPECT_DOUBLE_EQ(d->roiSums[3], cx / S);
    EXPECT_DOUBLE_EQ(d->roiSums[4], cy / S);
    char sums[80];
    std::snprintf(sums, sizeof sums, " sums %.17g %.17g", S, S - B2 / 2);
    EXPECT_NE(Rois(0).find(sums), std::string::npos) << Rois(0);
    EXPECT_EQ(Rois(0).rfind("rois 0 0 2", 0), 0u) << Rois(0);
    // Deleting by value answers the preceding ROI of the spectrum, then 0 for the only one.
    EXPECT_EQ(Ask(1301, second), first);
    EXPECT_EQ(Ask(1301, second), 0) << "a free slot: nothing deleted";
    EXPECT_EQ(gFrame.proi.GetRoiCnt(0), 1);
    EXPECT_EQ(Ask(1301, first), 0);
    EXPECT_EQ(gFrame.proi.GetRoiCnt(0), 0);
    EXPECT_EQ(Rois(0).rfind("rois 0 0 0", 0), 0u) << Rois(0);
    EXPECT_EQ(d->selectedShapeRoi < 0x10000, true);
}

} // namespace
