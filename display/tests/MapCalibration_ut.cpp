// Calibrated values of a compressed map against the server peer: the map of inputs 2 and 4 in
// 256 x 256 cells holds 16 source channels per cell, and the cursor, the axis and a slice show
// the source's calibration of the cell's first channel, also after the server's notices have
// brought the settings again.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "DisplayRecord.h"
#include "DisplayTestSupport.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "InProcessServer.h"
#include "ReadoutLines.h"
#include "Readouts.h"
#include "Redraw.h"
#include "ServerData.h"
#include "ServerPeer.h"
#include "TextDialogs.h"

namespace {

using namespace vorlix_test;

constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=1\r\nreplver=0\r\n";
// Input 2 calibrated 50 + 0.5 x keV; the map A2 x A4 of 256 x 256 cells over 4096 channels each.
constexpr char kScenario[] = "[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=4096\r\n"
                             "[CHN2]\r\nrange=4096\r\ncaloff=50\r\ncalfact=0.5\r\ncaluse=1\r\ncalunit=keV\r\n"
                             "[CHN4]\r\nrange=4096\r\n"
                             "[MAP0] A2xA4\r\nrange=65536\r\nactive=3\r\nparam=80038001\r\nxdim=256\r\n";

class MapCalibrationTest : public ::testing::Test {
protected:
    DisplayRecord* Map(const FrameRun& run)
    {
        for (HWND w : run.Displays())
            if (DisplayRecord* d = RecordOfWindow(w); d && d->spectrum == 8) return d;
        return nullptr;
    }

    WorkFolder folder_{"", kIni};
    ModalRecorder ui_;
    ServerPeer peer_{kScenario};
};

TEST_F(MapCalibrationTest, CursorAxisAndSliceTakeTheCompressionAlsoAfterTheServersNotice)
{
    ASSERT_TRUE(peer_.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    // The server's notice of changed settings brings its copies of the settings again.
    peer_.Send("notify 162");
    PumpFor(500);
    DisplayRecord* d = Map(run);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->viewKind, ViewMap);
    const HWND mapWindow = d->window;
    // Column 24 is channel 384 of input 2: 50 + 0.5 x 384 keV.
    MoveCursor(*d, 24, 3, 0);
    EXPECT_DOUBLE_EQ(d->cursorCalX, 242.0);
    // The calibrated x axis runs from channel 0 to the last column's channel 4080 and beyond.
    d->axis.xcaluse = 1;
    RedrawDisplay(*d, 2);
    EXPECT_DOUBLE_EQ(d->axis.xLow, 50.0);
    EXPECT_GE(d->axis.xHigh, 50 + 0.5 * 4080);

    // A slice through row 3 (the SLICE dialog's "y = const.") runs over the columns: the same
    // values.
    SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(mapWindow), 0);
    SendMessageA(gFrame.frame, WM_COMMAND, 1075, 0);
    const HWND dialog = gFrame.sliceDialog;
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(gSliceDialog.kind, 2);
    SetDlgItemTextA(dialog, 1272, "3");
    SendMessageA(dialog, WM_COMMAND, 1273, 0);
    DisplayRecord* slice = RecordOfWindow(gSliceDialog.target);
    ASSERT_NE(slice, nullptr);
    ASSERT_NE(slice->window, mapWindow);
    ASSERT_EQ(slice->derivedKind, DerivedKind::YSlice);
    const CalibValues c = CalcCalibValues(*slice, 24, 0);
    EXPECT_TRUE(c.hasX);
    EXPECT_DOUBLE_EQ(c.x, 242.0);
    slice->axis.xcaluse = 1;
    RedrawDisplay(*slice, 2);
    EXPECT_DOUBLE_EQ(slice->axis.xLow, 50.0);
    EXPECT_GE(slice->axis.xHigh, 50 + 0.5 * 4080);
    SendMessageA(dialog, WM_CLOSE, 0, 0);
}

} // namespace
