// The view settings against the server peer: the server's scale commands 154 to 157, the view
// switches published to the server's store, and the SCALE, SINGLVIEW, ISOVIEW and AXIS dialogs
// driven as a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>

#include "ColorTable.h"
#include "DisplayRecord.h"
#include "DisplayTestSupport.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "FrameCommands.h"
#include "InProcessServer.h"
#include "Options.h"
#include "Redraw.h"
#include "ServerData.h"
#include "ServerPeer.h"
#include "UpdateTimer.h"

namespace {

using namespace vorlix_test;

constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=4\r\nreplver=0\r\n";
// Input 1: 1024 channels of 100 counts each.
constexpr char kFlatScenario[] =
    "[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=1024\r\ncmline1=Flat\r\n;@fill 0 flat 100\r\n";
// A 64 x 64 map whose channel i holds i.
constexpr char kMapScenario[] =
    "[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=4096\r\nxdim=64\r\ncmline1=Map\r\n;@fill 0 ramp 1\r\n";

// A 64 x 64 map with a spot of 100 counts at (40, 20) and a ROI over columns 34 .. 46 of rows
// 14 .. 26 (channels 930 .. 1710).
constexpr char kSpotScenario[] = "[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=4096\r\nxdim=64\r\n"
                                 "roi=930 1711\r\ncmline1=Spot\r\n;@fill 0 map 40:20:100:2\r\n";

void Command(UINT id, LPARAM lParam = 0)
{
    SendMessageA(gFrame.frame, WM_COMMAND, id, lParam);
}

void Click(HWND dialog, int id)
{
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// The top row of the display's curve in its plot (-1 without one), from the window's pixels.
int CurveTop(HWND window)
{
    const DisplayRecord* d = RecordOfWindow(window);
    if (!d) return -1;
    const Pixels p = ReadClient(window);
    const DisplayRegion& f = d->full;
    const POINT top = p.Topmost(PixelOf(gColors.RGB[gColors.S[15]]), f.xPixStart, f.yPixStart, f.xPixStart + f.xPixels,
                                f.yPixStart + f.yPixels);
    return top.x < 0 ? -1 : top.y - f.yPixStart;
}

class ScaleCommandsTest : public ::testing::Test {
protected:
    WorkFolder folder_{"", kIni};
    ModalRecorder ui_;
    ServerPeer peer_{kFlatScenario};
};

TEST_F(ScaleCommandsTest, TheServersScaleCommandsActOnTheLastDisplayOfTheSpectrum)
{
    ASSERT_TRUE(peer_.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    ASSERT_EQ(run.Displays().size(), 1u);
    OpenSpectrumDisplay(0);
    ASSERT_EQ(run.Displays().size(), 2u);
    const HWND first = run.Displays()[0], last = run.Displays()[1];
    // Autoscale off for the spectrum's last display, then its visible range 0 .. 200.
    EXPECT_EQ(peer_.Send("frame 155 100"), 0);
    EXPECT_EQ(peer_.Send("frame 156 0"), 0);
    EXPECT_EQ(peer_.Send("frame 157 200"), 0);
    DisplayRecord* d = RecordOfWindow(last);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->scale.autoscale, 0);
    EXPECT_EQ(d->view.upper, 200);
    EXPECT_EQ(d->view.span, 201);
    EXPECT_EQ(RecordOfWindow(first)->scale.autoscale, 1);
    RefreshStatus();
    PumpFor(100);
    const int H = d->full.yPixels;
    const int half = CurveTop(last);
    // 100 of 0 .. 200: the flat curve at half the plot's height.
    EXPECT_NEAR(half, H / 2, 2);
    EXPECT_EQ(peer_.Send("frame 157 1000"), 0);
    RefreshStatus();
    PumpFor(100);
    EXPECT_NEAR(CurveTop(last), H - H / 10, 2);
    // Autoscale back on for it; a spectrum outside the range changes nothing.
    EXPECT_EQ(peer_.Send("frame 154 100"), 0);
    EXPECT_EQ(d->scale.autoscale, 1);
    EXPECT_EQ(peer_.Send("frame 155 99"), 0);
    EXPECT_EQ(peer_.Send("frame 155 164"), 0);
    EXPECT_EQ(d->scale.autoscale, 1);
    // The target closed: the next commands change nothing and nothing breaks.
    const double firstUpper = RecordOfWindow(first)->view.upper;
    SendMessageA(gFrame.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(last), 0);
    ASSERT_EQ(run.Displays().size(), 1u);
    EXPECT_EQ(peer_.Send("frame 157 77"), 0);
    EXPECT_EQ(peer_.Send("frame 156 5"), 0);
    EXPECT_EQ(RecordOfWindow(first)->view.upper, firstUpper);
    EXPECT_TRUE(IsWindow(gFrame.frame));
    // Open All brings a display for the spectrum back only when it has none: nothing now.
    Command(121);
    EXPECT_EQ(run.Displays().size(), 1u);
    // Command 153 closes the spectrum's displays; Open All opens one again.
    Command(153, 100);
    EXPECT_EQ(run.Displays().size(), 0u);
    Command(121);
    EXPECT_EQ(run.Displays().size(), 1u);
}

class ViewDialogsTest : public ::testing::Test {
protected:
    WorkFolder folder_{"", kIni};
    ModalRecorder ui_;
};

TEST_F(ViewDialogsTest, SwitchingBetweenSingleAndMapPublishesTheViewWord)
{
    ServerPeer peer(kMapScenario);
    ASSERT_TRUE(peer.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    ASSERT_EQ(run.Displays().size(), 1u);
    const HWND window = run.Displays()[0];
    ASSERT_EQ(RecordOfWindow(window)->viewKind, ViewSingle);
    // SINGLVIEW's ">> MAP" with a row length of 32.
    std::thread map([] {
        if (HWND dialog = WaitForDialog("Single Display Options")) {
            SetDlgItemTextA(dialog, 1245, "32");
            Click(dialog, 3);
        }
    });
    Command(1013);
    map.join();
    const DisplayRecord* d = RecordOfWindow(window);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->viewKind, ViewMap);
    EXPECT_EQ(d->rowLength, 32);
    EXPECT_EQ(d->full.yCount, 128);
    EXPECT_EQ(peer.Send("view 0"), 1);
    const std::vector<std::string> log = peer.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "view 0 1 32"), log.end());
    // MAPVIEW's ">> Single".
    std::thread single([] {
        if (HWND dialog = WaitForDialog("MAP View")) Click(dialog, 10);
    });
    Command(1013);
    single.join();
    EXPECT_EQ(RecordOfWindow(window)->viewKind, ViewSingle);
    EXPECT_EQ(peer.Send("view 0"), 0);
    // Back to MAP through MAPVIEW's OK from a single view would need the MAP view first: the
    // switch through SINGLVIEW again.
    std::thread again([] {
        if (HWND dialog = WaitForDialog("Single Display Options")) Click(dialog, 3);
    });
    Command(1013);
    again.join();
    ASSERT_EQ(RecordOfWindow(window)->viewKind, ViewMap);
    // MAP to isometric and back (1052).
    Command(1052);
    EXPECT_EQ(RecordOfWindow(window)->viewKind, ViewIso);
    Command(1052);
    EXPECT_EQ(RecordOfWindow(window)->viewKind, ViewMap);
}

TEST_F(ViewDialogsTest, IsometricValuesAreClampedAndSnapped)
{
    ServerPeer peer(kMapScenario);
    ASSERT_TRUE(peer.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    const HWND window = run.Displays()[0];
    std::thread map([] {
        if (HWND dialog = WaitForDialog("Single Display Options")) Click(dialog, 3);
    });
    Command(1013);
    map.join();
    ASSERT_EQ(RecordOfWindow(window)->viewKind, ViewMap);
    Command(1052);
    ASSERT_EQ(RecordOfWindow(window)->viewKind, ViewIso);
    struct Case {
        const char *precession, *tilt, *height;
        double p, t, h;
    } const cases[] = {{"44.9", "0.5", "150", 0, 1, 0.99}, {"45", "120", "60.5", 90, 89, 0.605}, {"315", "30", "abc", 90, 89, 0.605}};
    for (const Case& c : cases) {
        // A height that is no number is refused with its field named, the dialog stays open and
        // nothing is taken (Cancel closes it).
        const bool refused = std::string(c.height) == "abc";
        bool stayedOpen = false;
        std::thread answer([&c, refused, &stayedOpen] {
            if (HWND dialog = WaitForDialog("Isometric View")) {
                SetDlgItemTextA(dialog, 1248, c.precession);
                SetDlgItemTextA(dialog, 1249, c.tilt);
                SetDlgItemTextA(dialog, 1250, c.height);
                Click(dialog, IDOK);
                if (!refused) return;
                stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog);
                Click(dialog, IDCANCEL);
            }
        });
        Command(1013);
        answer.join();
        if (refused) {
            EXPECT_TRUE(stayedOpen);
            ASSERT_FALSE(ui_.requests.empty());
            EXPECT_NE(ui_.requests.back().find("|Height: \"abc\" is not "), std::string::npos) << ui_.requests.back();
        }
        const DisplayRecord* d = RecordOfWindow(window);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->iso.precession, c.p) << c.precession;
        EXPECT_EQ(d->iso.tilt, c.t) << c.tilt;
        EXPECT_DOUBLE_EQ(d->iso.heightFraction, c.h) << c.height;
        EXPECT_EQ(gOptions.isoTemplate.tilt, c.t);
    }
    // "Hidden" toggles its bit of the defaults at once; Cancel puts the defaults back.
    const uint32_t style = gOptions.isoTemplate.style;
    std::thread cancel([] {
        if (HWND dialog = WaitForDialog("Isometric View")) {
            Click(dialog, 1247);
            Click(dialog, IDCANCEL);
        }
    });
    Command(1013);
    cancel.join();
    EXPECT_EQ(gOptions.isoTemplate.style, style);
}

TEST_F(ViewDialogsTest, ScaleRefusesAMaximumNotAboveTheMinimumAndValuesOutOfRange)
{
    ServerPeer peer(kFlatScenario);
    ASSERT_TRUE(peer.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    const HWND window = run.Displays()[0];
    std::thread answer([] {
        HWND dialog = WaitForDialog("Scale Parameters");
        if (!dialog) return;
        for (auto [max, min] : {std::pair{"100", "200"}, {"-5", "-10"}, {"9e9", "0"}, {"x", "0"}}) {
            SetDlgItemTextA(dialog, 504, max);
            SetDlgItemTextA(dialog, 505, min);
            Click(dialog, IDOK);
        }
        // Minimum autoscale forces the linear scale; the logarithmic one clears it again.
        Click(dialog, 507);
        Click(dialog, 508);
        const bool linear = IsDlgButtonChecked(dialog, 506) == BST_CHECKED;
        Click(dialog, 507);
        const bool cleared = IsDlgButtonChecked(dialog, 508) != BST_CHECKED;
        SetDlgItemTextA(dialog, 505, linear && cleared ? "10" : "11");
        SetDlgItemTextA(dialog, 504, "5000");
        Click(dialog, 506);
        Click(dialog, 509); // autoscale off
        Click(dialog, IDOK);
    });
    Command(1015);
    answer.join();
    // A maximum not above the minimum is refused as such; a maximum below 0, beyond 32 bits or
    // not a whole number is refused with its field named.
    int refusals = 0, fieldRefusals = 0;
    for (const std::string& r : ui_.requests) {
        if (r.find("Maximal scale value must be greater than minimal") != std::string::npos) ++refusals;
        if (r.find("|Maximal: \"") != std::string::npos) ++fieldRefusals;
    }
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(fieldRefusals, 3);
    const DisplayRecord* d = RecordOfWindow(window);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->view.lower, 10);
    EXPECT_EQ(d->view.upper, 5000);
    EXPECT_EQ(d->scale.autoscale, 0);
    EXPECT_EQ(d->scale.scaletype, kScaleLinear);
    EXPECT_EQ(gOptions.autoscale, 0);
    // Lin/log on the display: autoscale off takes the full maximum and 0.
    Command(1017);
    EXPECT_EQ(RecordOfWindow(window)->scale.scaletype, kScaleLog);
    EXPECT_EQ(RecordOfWindow(window)->view.lower, 0);
}

TEST_F(ViewDialogsTest, SingleViewSizesAndPixelModes)
{
    ServerPeer peer(kFlatScenario);
    ASSERT_TRUE(peer.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    const HWND window = run.Displays()[0];
    std::thread answer([] {
        HWND dialog = WaitForDialog("Single Display Options");
        if (!dialog) return;
        SetDlgItemTextA(dialog, 503, "25");
        SendDlgItemMessageA(dialog, 930, CB_SETCURSEL, 2, 0);
        Click(dialog, 789); // All on
        Click(dialog, 789); // All off: the maximum pixel alone
        Click(dialog, IDOK);
    });
    Command(1013);
    answer.join();
    const DisplayRecord* d = RecordOfWindow(window);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->symbolSize, 20u);
    EXPECT_EQ(gOptions.sgraphsize, 20);
    EXPECT_EQ((d->curveStyle >> 4) & 7, 2u);
    EXPECT_EQ(d->pixelModes & 0xF, PixelMode::Max);
    EXPECT_EQ(gOptions.sgraphmnmx, 0);
    // Every pixel box cleared: modes 0 are stored as 0, read back as the maximum pixel.
    std::thread none([] {
        HWND dialog = WaitForDialog("Single Display Options");
        if (!dialog) return;
        SetDlgItemTextA(dialog, 503, "0");
        Click(dialog, 1120);
        Click(dialog, IDOK);
    });
    Command(1013);
    none.join();
    EXPECT_EQ(RecordOfWindow(window)->symbolSize, 1u);
    EXPECT_EQ(gOptions.sgraphmnmx, 0);
    EXPECT_EQ(RecordOfWindow(window)->pixelModes & 0xF, PixelMode::Max);
}

TEST_F(ViewDialogsTest, AxisDialogLimitsAndFontSizes)
{
    ServerPeer peer(kFlatScenario);
    ASSERT_TRUE(peer.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    const HWND window = run.Displays()[0];
    const AxisParams before = RecordOfWindow(window)->axis;
    HFONT oldFont = gFonts.TextFont;
    bool stayedOpen = false;
    std::thread answer([&stayedOpen] {
        HWND dialog = WaitForDialog("Axis Parameters");
        if (!dialog) return;
        SetDlgItemTextA(dialog, 318, "21"); // x tick width above 20
        SendDlgItemMessageA(dialog, 329, CB_SETCURSEL, 1, 0);
        Click(dialog, IDOK);
        stayedOpen = IsWindow(dialog) != FALSE;
        SetDlgItemTextA(dialog, 318, "3");
        SetDlgItemTextA(dialog, 315, "100");
        Click(dialog, 302); // y grid on
        Click(dialog, IDOK);
    });
    Command(1014);
    answer.join();
    EXPECT_TRUE(stayedOpen);
    const DisplayRecord* d = RecordOfWindow(window);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->axis.xTickDepth, 3);
    EXPECT_EQ(d->axis.xTickSize, 100);
    EXPECT_EQ(d->axis.ybGrid, !before.ybGrid);
    EXPECT_EQ(gOptions.axisTemplate.xTickDepth, 3);
    // "Large": font size 20, the text fonts made anew at that height.
    EXPECT_EQ(gOptions.fontsize, 20);
    EXPECT_NE(gFonts.TextFont, oldFont);
    LOGFONTA lf{};
    GetObjectA(gFonts.TextFont, sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, 20);
    // "Small" when the size is 20 sets 8; Cancel changes nothing.
    std::thread small([] {
        if (HWND dialog = WaitForDialog("Axis Parameters")) {
            SendDlgItemMessageA(dialog, 329, CB_SETCURSEL, 0, 0);
            Click(dialog, IDOK);
        }
    });
    Command(1014);
    small.join();
    EXPECT_EQ(gOptions.fontsize, 8);
    // Without an active display only the template changes: displays opened later take it.
    SendMessageA(gFrame.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
    std::thread templ([] {
        if (HWND dialog = WaitForDialog("Axis Parameters")) {
            SetDlgItemTextA(dialog, 321, "9");
            Click(dialog, IDOK);
        }
    });
    Command(1014);
    templ.join();
    EXPECT_EQ(gOptions.axisTemplate.yTickSize, 9);
    Command(121);
    ASSERT_EQ(run.Displays().size(), 1u);
    EXPECT_EQ(RecordOfWindow(run.Displays()[0])->axis.yTickSize, 9);
}

} // namespace

namespace {

// Projections and slices of a map ROI over a spot, as opened from the Region menu and the slice
// dialog: each shows the sum of its own values under "TotalSum:", a count scale above its peak
// (the map's own peak is far lower than a column sum), an unclipped curve and a title with the
// display number in blanks; a re-tile keeps all of it.
TEST_F(ViewDialogsTest, ProjectionsAndSlicesOfAMapRoiShowTheirSumsAndPeaks)
{
    ServerPeer peer(kSpotScenario);
    ASSERT_TRUE(peer.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    ASSERT_EQ(run.Displays().size(), 1u);
    const HWND source = run.Displays()[0];
    DisplayRecord* map = RecordOfWindow(source);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(gServer.settings[0].roicount, 1);
    map->viewKind = ViewMap;
    DisplayAt(map->sourceDisplay)->viewKind = ViewMap;
    map->selectedShapeRoi = 0;
    map->selectedRoi = 0;
    const std::string name = DisplayAt(map->sourceDisplay)->title;
    // The expected values from the counts the frame reads: column and row sums inside the ROI,
    // the column at x = 40 and the row at y = 20.
    const uint32_t* counts = gServer.views[0].countsview;
    ASSERT_NE(counts, nullptr);
    std::vector<double> column(64), row(64), slice40(64), slice20(64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double v = counts[y * 64 + x];
            if (x >= 34 && x <= 46 && y >= 14 && y <= 26) {
                column[x] += v;
                row[y] += v;
            }
            if (x == 40) slice40[y] = v;
            if (y == 20) slice20[x] = v;
        }
    struct Case {
        const char* what;
        const std::vector<double>& values;
        std::string suffix; // after the display number
    };
    std::vector<std::pair<HWND, Case>> opened;
    const auto open = [&](HWND window, Case c) {
        ASSERT_NE(window, nullptr) << c.what;
        opened.emplace_back(window, std::move(c));
    };
    SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(source), 0);
    Command(CmdXProjection);
    open(run.Displays().back(), {"X projection", column, " XPROJ ROI=0001"});
    SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(source), 0);
    Command(CmdYProjection);
    open(run.Displays().back(), {"Y projection", row, " YPROJ ROI=0001"});
    SliceRequest x{source, DerivedKind::XSlice, 40, nullptr};
    ASSERT_EQ(OpenSliceDisplay(x), 1);
    open(x.opened, {"x slice", slice40, " x=40"});
    SliceRequest y{source, DerivedKind::YSlice, 20, nullptr};
    ASSERT_EQ(OpenSliceDisplay(y), 1);
    open(y.opened, {"y slice", slice20, " y=20"});
    ASSERT_EQ(run.Displays().size(), 5u);
    for (const bool tiled : {false, true}) {
        if (tiled) Command(CmdTile);
        RefreshStatus();
        PumpFor(100);
        for (const auto& [window, c] : opened) {
            const DisplayRecord* d = RecordOfWindow(window);
            ASSERT_NE(d, nullptr) << c.what;
            const std::string what = std::string(c.what) + (tiled ? ", tiled" : "");
            double sum = 0, peak = 0;
            for (double v : c.values) {
                sum += v;
                peak = std::max(peak, v);
            }
            ASSERT_GT(peak, 0) << what;
            EXPECT_DOUBLE_EQ(d->visibleSum, sum) << what;
            EXPECT_GT(d->view.upper, peak) << what;
            const int top = CurveTop(window);
            EXPECT_GT(top, 0) << what << ": the curve reaches the plot's top row";
            EXPECT_EQ(std::string(d->title), name + " (" + std::to_string(d->displayIndex) + ")" + c.suffix) << what;
        }
    }
}

// Compare mode from File > Compare: an empty display that compares a spectrum with a peak of
// about 750 counts is scaled to show the whole peak, not clipped on its own 0 .. 4.
TEST_F(ViewDialogsTest, CompareScalesTheDisplayToTheComparedCurves)
{
    ServerPeer peer("[KORV A]\r\nsweepmode=7c3080\r\n[CHN1]\r\nrange=4096\r\ncmline1=Empty\r\n;@fill 0 flat 0\r\n"
                    "[CHN2]\r\ncmline1=Peak\r\n;@fill 1 peaks 0 3000:749:30\r\n");
    ASSERT_TRUE(peer.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    ASSERT_EQ(run.Displays().size(), 2u);
    HWND empty = run.Displays()[0];
    if (RecordOfWindow(empty)->spectrum != 0) empty = run.Displays()[1];
    SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(empty), 0);
    ASSERT_DOUBLE_EQ(RecordOfWindow(empty)->view.upper, 4);
    std::thread answer([] {
        if (HWND dialog = WaitForDialog("Compare")) {
            Click(dialog, 337); // compare on
            Click(dialog, 405); // add all
            Click(dialog, IDOK);
        }
    });
    Command(CmdCompare);
    answer.join();
    const DisplayRecord* d = RecordOfWindow(empty);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->compareOn, 1);
    EXPECT_GT(d->view.upper, 749);
    EXPECT_DOUBLE_EQ(d->visibleSum, 0) << "the sums stay the display's own";
    // The compared curve stands below the plot's top row.
    const Pixels p = ReadClient(empty);
    const DisplayRegion& f = d->full;
    const POINT top = p.Topmost(PixelOf(gColors.RGB[gColors.S[14]]), f.xPixStart, f.yPixStart, f.xPixStart + f.xPixels,
                                f.yPixStart + f.yPixels);
    ASSERT_GE(top.x, 0);
    EXPECT_GT(top.y - f.yPixStart, 0);
}

} // namespace
