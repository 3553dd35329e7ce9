// Display windows against the server peer: projections and slices of a two-parameter spectrum
// (rectangular ROIs from the server's settings, shaped ROIs made through KORVROI.DLL), custom
// displays, and the mouse and keys in a display: the cursor, the region band, the held redraw.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DisplayRecord.h"
#include "DisplayTestSupport.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "FrameCommands.h"
#include "FrameLibraries.h"
#include "Geometry.h"
#include "InProcessServer.h"
#include "Options.h"
#include "ServerData.h"
#include "ReadoutLines.h"
#include "ServerPeer.h"
#include "UpdateState.h"

namespace {

using namespace vorlix_test;

constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=4\r\nreplver=0\r\n";
// A 64 x 64 map whose channel i holds i, with a ROI over channels 130 .. 399: columns 2 .. 15 of
// rows 2 .. 6.
constexpr char kMapScenario[] = "[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=4096\r\nxdim=64\r\n"
                                "roi=130 400\r\ncmline1=Map\r\n;@fill 0 ramp 1\r\n";
// 4096 channels, no ROI: a peak of 1000 at channel 2000 (sigma 30) on 10 counts.
constexpr char kPeakScenario[] =
    "[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=4096\r\n;@fill 0 peaks 10 2000:1000:30\r\n";

// The cursor marker of a display where its readout names the cursor: the record's pixel is the
// cursor channel's (and row's) pixel in the region shown, and the window shows the marker's red
// bar there (columns 7 and 8, rows 6 to 30 of the 16 x 32 image, placed by its hot spot and cut
// to the plot).
::testing::AssertionResult MarkerAtCursor(HWND window)
{
    const DisplayRecord* d = RecordOfWindow(window);
    if (!d) return ::testing::AssertionFailure() << "no display";
    if ((d->cursorFlags & 3) != 3) return ::testing::AssertionFailure() << "cursor flags " << int(d->cursorFlags);
    int32_t x = 0, y = d->cursorPix[1];
    ChannelToPixel(*d, d->cursorChannel[0], d->cursorChannel[1], &x, &y, d->cursorValue, 0);
    if (d->viewKind != ViewSingle && y != d->cursorPix[1])
        return ::testing::AssertionFailure() << "marker row " << d->cursorPix[1] << ", cursor row at " << y;
    if (x != d->cursorPix[0])
        return ::testing::AssertionFailure() << "marker at pixel " << d->cursorPix[0] << ", channel "
                                             << d->cursorChannel[0] << " at " << x;
    const DisplayRegion& f = d->full;
    const int left = std::max(x - d->cursorHotspot[0] + 7, f.xPixStart);
    const int right = std::min(x - d->cursorHotspot[0] + 9, f.xPixStart + f.xPixels);
    const int top = std::max(d->cursorPix[1] - d->cursorHotspot[1] + 6, f.yPixStart);
    const int bottom = std::min(d->cursorPix[1] - d->cursorHotspot[1] + 31, f.yPixStart + f.yPixels);
    if (right <= left || bottom <= top) return ::testing::AssertionFailure() << "marker outside the plot";
    const int red = ReadWindowDc(window).Count(0xFF0000u, left, top, right, bottom);
    if (red != (right - left) * (bottom - top))
        return ::testing::AssertionFailure() << red << " red pixels of " << (right - left) * (bottom - top)
                                             << " at x " << left << " to " << right;
    return ::testing::AssertionSuccess();
}

// The readout of the cursor and of the region band where its lines go: the window shows them
// (and their labels) as drawing them again gives them, and the cursor's calibrated line begins
// with its channel.
::testing::AssertionResult CursorReadoutShown(HWND window)
{
    DisplayRecord* d = RecordOfWindow(window);
    if (!d) return ::testing::AssertionFailure() << "no display";
    const Pixels shown = ReadWindowDc(window);
    DrawDisplayHeader(*d);
    DrawCursorLine(*d);
    DrawCursorCalibLine(*d);
    DrawRegionLine(*d);
    const Pixels again = ReadWindowDc(window);
    if (shown.data.size() != again.data.size()) return ::testing::AssertionFailure() << "the window changed size";
    int differ = 0;
    for (size_t i = 0; i < shown.data.size(); ++i) differ += shown.data[i] != again.data[i];
    if (differ != 0) return ::testing::AssertionFailure() << differ << " pixels the readout drew again";
    const HDC saved = d->windowDC;
    const std::vector<DrawnText> texts = TextsDrawn([&](HDC meta) {
        d->windowDC = meta;
        DrawCursorCalibLine(*d);
    });
    d->windowDC = saved;
    const std::string channel = std::to_string(d->cursorChannel[0]) + " ";
    if (texts.size() != 1 || texts[0].text.rfind(channel, 0) != 0)
        return ::testing::AssertionFailure() << "the calibrated line does not name channel " << channel;
    return ::testing::AssertionSuccess();
}

class DisplayWindowsTest : public ::testing::Test {
protected:
    void Command(UINT id, LPARAM lParam = 0) { SendMessageA(gFrame.frame, WM_COMMAND, id, lParam); }
    // The value request of the server for a display's channel.
    LRESULT Value(HWND display, int channel)
    {
        const DisplayRecord* d = RecordOfWindow(display);
        if (!d) return -100;
        return peer_->Send("getval " + std::to_string(d->displayIndex) + " " + std::to_string(channel));
    }
    void Activate(HWND window) { SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0); }
    // The display window opened last.
    HWND Newest(const FrameRun& run) { return run.Displays().back(); }
    // The peer with the scenario and the frame against it; the frame's only display.
    HWND StartMap() { return Start(kMapScenario); }
    HWND StartPeak() { return Start(kPeakScenario); }
    HWND Start(const char* scenario)
    {
        peer_ = std::make_unique<ServerPeer>(scenario);
        if (!peer_->ready) return nullptr;
        run_ = std::make_unique<FrameRun>();
        if (!run_->started || run_->Displays().size() != 1) return nullptr;
        return run_->Displays()[0];
    }

    WorkFolder folder_{"", kIni};
    ModalRecorder ui_;
    std::unique_ptr<ServerPeer> peer_;
    std::unique_ptr<FrameRun> run_;
};

TEST_F(DisplayWindowsTest, ProjectionsOfARectangularRoiShowColumnAndRowSums)
{
    const HWND source = StartMap();
    ASSERT_NE(source, nullptr);
    const FrameRun& run = *run_;
    ASSERT_EQ(gServer.settings[0].xdim, 64);
    ASSERT_EQ(gServer.settings[0].roicount, 1);
    // The spectrum shown as a map, as a two-parameter definition makes its base record and display.
    RecordOfWindow(source)->viewKind = ViewMap;
    DisplayAt(RecordOfWindow(source)->sourceDisplay)->viewKind = ViewMap;
    // Without a selected ROI there is no projection.
    RecordOfWindow(source)->selectedShapeRoi = -1;
    Command(CmdXProjection);
    EXPECT_EQ(run.Displays().size(), 1u);
    // The server's Y projection of spectrum 0: the last display of the spectrum, then tiled.
    RecordOfWindow(source)->selectedShapeRoi = 0;
    RecordOfWindow(source)->selectedRoi = 0;
    EXPECT_EQ(peer_->Send("frame 1081 100"), 0);
    ASSERT_EQ(run.Displays().size(), 2u);
    const HWND y = Newest(run);
    EXPECT_EQ(RecordOfWindow(y)->derivedKind, DerivedKind::YProjection);
    EXPECT_EQ(RecordOfWindow(y)->full.xCount, 64);
    EXPECT_NE(std::string(RecordOfWindow(y)->title).find("YPROJ ROI=0001"), std::string::npos);
    // Row r: the sum of 64 r + x over x = 2 .. 15.
    EXPECT_EQ(Value(y, 3), 896 * 3 + 119);
    EXPECT_EQ(Value(y, 6), 896 * 6 + 119);
    EXPECT_EQ(Value(y, 1), 0);
    EXPECT_EQ(Value(y, 7), 0);
    // The X projection of the source: column c, the sum of 64 y + c over y = 2 .. 6.
    Activate(source);
    Command(CmdXProjection);
    ASSERT_EQ(run.Displays().size(), 3u);
    const HWND x = Newest(run);
    EXPECT_EQ(RecordOfWindow(x)->derivedKind, DerivedKind::XProjection);
    EXPECT_EQ(RecordOfWindow(x)->full.xCount, 64);
    EXPECT_EQ(Value(x, 2), 1280 + 5 * 2);
    EXPECT_EQ(Value(x, 15), 1280 + 5 * 15);
    EXPECT_EQ(Value(x, 16), 0);
    // A ROI number beyond the spectrum's ROIs gives none.
    Activate(source);
    RecordOfWindow(source)->selectedRoi = 1;
    Command(CmdXProjection);
    EXPECT_EQ(run.Displays().size(), 3u);
    // A projection display has no ROI selected: its own projection is refused.
    Activate(x);
    Command(CmdYProjection);
    EXPECT_EQ(run.Displays().size(), 3u);
    // Closing the source: the projections keep their values under their new indices.
    SendMessageA(gFrame.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(source), 0);
    EXPECT_EQ(Value(x, 2), 1290);
    EXPECT_EQ(Value(y, 3), 896 * 3 + 119);
}

TEST_F(DisplayWindowsTest, SlicesShowTheirColumnOrRow)
{
    const HWND source = StartMap();
    ASSERT_NE(source, nullptr);
    const FrameRun& run = *run_;
    SliceRequest column{source, DerivedKind::XSlice, 3, nullptr};
    ASSERT_EQ(OpenSliceDisplay(column), 1);
    ASSERT_NE(column.opened, nullptr);
    const DisplayRecord& c = *RecordOfWindow(column.opened);
    EXPECT_EQ(c.full.xCount, 64);
    EXPECT_NE(std::string(c.title).find(" x=3"), std::string::npos);
    EXPECT_EQ(Value(column.opened, 10), 64 * 10 + 3); // row 10 of column 3
    SliceRequest row{source, DerivedKind::YSlice, 2, nullptr};
    ASSERT_EQ(OpenSliceDisplay(row), 1);
    EXPECT_EQ(Value(row.opened, 5), 128 + 5);          // column 5 of row 2
    EXPECT_EQ(Value(row.opened, 4000), 0);      // beyond the spectrum's channels
    // A request that names no display opens nothing.
    SliceRequest none{nullptr, DerivedKind::XSlice, 3, nullptr};
    EXPECT_EQ(OpenSliceDisplay(none), 0);
    EXPECT_EQ(run.Displays().size(), 3u);
}

TEST_F(DisplayWindowsTest, CustomDisplaysNeedOneChannelAndTitlesStayBounded)
{
    const HWND source = StartMap();
    ASSERT_NE(source, nullptr);
    const FrameRun& run = *run_;
    uint8_t params[20] = {};
    for (int32_t channels : {0, -5}) {
        std::memcpy(params, &channels, sizeof channels);
        EXPECT_EQ(OpenCustomDisplay(source, 2, params, "Zero"), 0) << channels;
    }
    EXPECT_EQ(run.Displays().size(), 1u);
    const int32_t channels = 100;
    std::memcpy(params, &channels, sizeof channels);
    const std::string longName(70, 'n');
    ASSERT_EQ(OpenCustomDisplay(source, 5, params, longName.c_str()), 1);
    const DisplayRecord& d = *RecordOfWindow(Newest(run));
    EXPECT_EQ(d.full.xCount, 50); // halved for transform 5
    EXPECT_EQ(d.derivedKind, 6 << 8);
    EXPECT_EQ(std::memcmp(d.customParams, params, sizeof params), 0);
    EXPECT_LT(strnlen(d.title, sizeof d.title), sizeof d.title);
    EXPECT_EQ(WindowText(Newest(run)), std::string(d.title));
}

TEST_F(DisplayWindowsTest, AShapedRoiMadeThroughTheRoiLibraryIsProjected)
{
    const HWND source = StartMap();
    ASSERT_NE(source, nullptr);
    const FrameRun& run = *run_;
    ASSERT_TRUE(ProiLoaded());
    // A rectangle as a polygon: cells 10 .. 19 of rows 20 .. 29.
    const int32_t points[] = {10, 20, 19, 20, 19, 29, 10, 29, 10, 20};
    const int32_t counts[] = {5};
    const int handle = gFrame.proi.CreateProi(0, 3, 5, 1, points, counts, 4096, 64);
    ASSERT_GE(handle, 0x10000);
    EXPECT_EQ(gServer.settings[0].proicount, 1u); // the frame followed the library's notice
    ProiEntry* entry = nullptr;
    ASSERT_TRUE(gFrame.proi.GetRoi(handle & 0xFFFF, &entry));
    const ProiRect b = entry->desc.bounds;
    RecordOfWindow(source)->selectedShapeRoi = handle;
    Command(CmdXProjection);
    ASSERT_EQ(run.Displays().size(), 2u);
    const HWND x = Newest(run);
    EXPECT_NE(std::string(RecordOfWindow(x)->title).find(std::to_string(handle >> 16)), std::string::npos);
    // Column c inside the bounds: the cells of rows bottom .. top - 1.
    for (int c : {b.left, (b.left + b.right) / 2}) {
        int64_t sum = 0;
        for (int row = b.bottom; row < b.top; ++row)
            if (gFrame.proi.PointInProi(entry, c, row)) sum += 64 * row + c;
        EXPECT_GT(sum, 0);
        EXPECT_EQ(Value(x, c), sum) << c;
    }
    EXPECT_EQ(Value(x, b.right), 0);
    // When the spectrum's shaped ROIs are deleted the frame closes their projections.
    gFrame.proi.DeleteDspProis(0);
    PumpFor(100);
    EXPECT_EQ(run.Displays().size(), 1u);
}

TEST_F(DisplayWindowsTest, TheMouseMovesTheCursorAndDrawsTheRegionBand)
{
    const HWND window = StartPeak();
    ASSERT_NE(window, nullptr);
    DisplayRecord& d = *RecordOfWindow(window);
    const int L = d.full.xPixStart, W = d.full.xPixels, T = d.full.yPixStart, H = d.full.yPixels;
    const auto mouse = [&](UINT msg, int x, int y) { SendMessageA(window, msg, 0, MAKELPARAM(x, y)); };
    const auto key = [&](WPARAM k) { SendMessageA(window, WM_KEYDOWN, k, 1); };
    // A pixel covers several channels and reads its highest: the channel lies within two pixels.
    const int slack = 2 * (4096 / W) + 2;
    // The click that activated the window neither moves nor shows the cursor.
    gDisplayWindows.ignoreNextClick = 1;
    mouse(WM_LBUTTONDOWN, L + W / 2, T + H / 2);
    mouse(WM_LBUTTONUP, L + W / 2, T + H / 2);
    EXPECT_EQ(d.cursorFlags, 0);
    EXPECT_EQ(gDisplayWindows.ignoreNextClick, 0);
    // A click in the plot shows the cursor at its channel; the drag holds the live redraw.
    gUpdate.liveUpdate = gUpdate.runningAtTick = 1;
    mouse(WM_LBUTTONDOWN, L + W / 4, T + H / 2);
    EXPECT_EQ(d.cursorFlags, 7);
    EXPECT_EQ(gUpdate.liveUpdate, 4);
    EXPECT_EQ(GetCapture(), window);
    EXPECT_NEAR(d.cursorChannel[0], 1024, slack);
    mouse(WM_MOUSEMOVE, L + W / 2, T + H / 2);
    EXPECT_NEAR(d.cursorChannel[0], 2048, slack);
    mouse(WM_LBUTTONUP, L + W / 2, T + H / 2);
    EXPECT_EQ(gUpdate.liveUpdate, 1);
    EXPECT_EQ(gUpdate.runningAtTick, 1);
    EXPECT_EQ(d.cursorFlags & 4, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    // The arrow keys step the cursor along the channels; a single view has no rows; Delete hides it.
    const int32_t at = d.cursorChannel[0];
    key(VK_RIGHT);
    EXPECT_EQ(d.cursorChannel[0], at + 1);
    key(VK_LEFT);
    key(VK_LEFT);
    EXPECT_EQ(d.cursorChannel[0], at - 1);
    key(VK_UP);
    EXPECT_EQ(d.cursorChannel[0], at - 1);
    key(VK_DELETE);
    EXPECT_EQ(d.cursorFlags, 0);
    key(VK_RIGHT);
    EXPECT_EQ(d.cursorChannel[0], at - 1);
    // A right drag over the second quarter: an x band over the plot's height, then Zoom.
    Command(CmdShapeXSlice);
    gUpdate.liveUpdate = 1;
    gUpdate.runningAtTick = 0;
    mouse(WM_RBUTTONDOWN, L + W / 4, T + 10);
    EXPECT_NE(d.rubberFlags & 4, 0);
    EXPECT_EQ(gUpdate.liveUpdate, 5);
    mouse(WM_MOUSEMOVE, L + W / 2 + 40, T + H - 5);
    mouse(WM_MOUSEMOVE, L + W / 2, T + H - 5);
    SendMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(L + W / 2, T + H - 5));
    EXPECT_EQ(d.rubberFlags & 6, 2);
    EXPECT_EQ((std::vector<int32_t>{d.rubberRect[0], d.rubberRect[1], d.rubberRect[2], d.rubberRect[3]}),
              (std::vector<int32_t>{L + W / 4, T, L + W / 2, T + H - 1}));
    Command(CmdZoom);
    EXPECT_NEAR(d.view.xFirst, 1024, slack);
    EXPECT_NEAR(d.view.xLast, 2048, slack);
    // Esc ends a drag; a right click outside the plot drops the band.
    mouse(WM_RBUTTONDOWN, L + 5, T + 5);
    key(VK_ESCAPE);
    EXPECT_EQ(d.rubberFlags & 4, 0);
    mouse(WM_RBUTTONDOWN, 1, 1);
    EXPECT_EQ(d.rubberFlags & 2, 0);
}

// A placed cursor's marker stays on the channel the readout names whatever changes the region
// shown: a band zoom, a scroll, back, the middle-button zoom, zoom out, home, a new size.
TEST_F(DisplayWindowsTest, TheCursorMarkerFollowsItsChannelThroughEveryRegionChange)
{
    const HWND window = StartPeak();
    ASSERT_NE(window, nullptr);
    DisplayRecord& d = *RecordOfWindow(window);
    const auto mouse = [&](UINT msg, int x, int y) { SendMessageA(window, msg, 0, MAKELPARAM(x, y)); };
    const int L = d.full.xPixStart, W = d.full.xPixels, T = d.full.yPixStart, H = d.full.yPixels;
    gDisplayWindows.ignoreNextClick = 0;
    mouse(WM_LBUTTONDOWN, L + 3 * W / 8, T + H / 2);
    mouse(WM_LBUTTONUP, L + 3 * W / 8, T + H / 2);
    // A pixel covers several channels and reads its highest: the channel lies within two pixels.
    const int slack = 2 * (4096 / W) + 2;
    const int32_t channel = d.cursorChannel[0];
    ASSERT_NEAR(channel, 1536, slack);
    ASSERT_TRUE(MarkerAtCursor(window));

    const struct {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"a band over the second quarter zoomed",
         [&] {
             Command(CmdShapeXSlice);
             mouse(WM_RBUTTONDOWN, L + W / 4, T + 10);
             mouse(WM_MOUSEMOVE, L + W / 2, T + H - 5);
             mouse(WM_RBUTTONUP, L + W / 2, T + H - 5);
             Command(CmdZoom);
             EXPECT_NEAR(d.view.xFirst, 1024, slack);
             EXPECT_NEAR(d.view.xLast, 2048, slack);
         }},
        {"scrolled right by a line",
         [&] { SendMessageA(window, WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(d.xScroll)); }},
        {"back", [&] { Command(CmdBack); }},
        {"the middle button at the cursor", [&] { mouse(WM_MBUTTONDOWN, d.cursorPix[0], T + H / 2); }},
        {"zoomed out", [&] { Command(CmdZoomOut); }},
        {"the band zoomed again, then home",
         [&] {
             mouse(WM_RBUTTONDOWN, L + W / 4, T + 10);
             mouse(WM_MOUSEMOVE, L + W / 2, T + H - 5);
             mouse(WM_RBUTTONUP, L + W / 2, T + H - 5);
             Command(CmdZoom);
             ASSERT_TRUE(MarkerAtCursor(window));
             Command(CmdHome);
             EXPECT_EQ(d.view.xCount, d.full.xCount);
         }},
        {"zoomed and made smaller",
         [&] {
             mouse(WM_RBUTTONDOWN, L + W / 4, T + 10);
             mouse(WM_MOUSEMOVE, L + W / 2, T + H - 5);
             mouse(WM_RBUTTONUP, L + W / 2, T + H - 5);
             Command(CmdZoom);
             RECT r{};
             GetWindowRect(window, &r);
             SetWindowPos(window, nullptr, 0, 0, (r.right - r.left) * 3 / 4, (r.bottom - r.top) * 3 / 4,
                          SWP_NOMOVE | SWP_NOZORDER);
             UpdateWindow(window);
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const DisplayRegion before = d.view;
        const int32_t plotWidth = d.full.xPixels;
        step.act();
        EXPECT_TRUE(d.view.xFirst != before.xFirst || d.view.xCount != before.xCount || d.full.xPixels != plotWidth);
        EXPECT_LE(d.view.xFirst, channel);
        EXPECT_GE(d.view.xLast, channel);
        EXPECT_EQ(d.cursorChannel[0], channel);
        EXPECT_TRUE(MarkerAtCursor(window));
        EXPECT_TRUE(CursorReadoutShown(window));
    }
}

// The cursor through every region command of the frame (the row from Zoom to Home), on a display
// wide enough for the readout lines side by side and on one so narrow that their right parts
// stand on rows of their own, with the count scale set by the band and by autoscale, the cursor
// inside and outside the region shown: after each command the readout shows the cursor's
// channel and count exactly as drawing them again does, and the marker stands once on the
// cursor's channel when that is shown below the scale's top, else nowhere, and comes back with it.
TEST_F(DisplayWindowsTest, TheCursorReadoutAndMarkerOutliveEveryRegionCommand)
{
    // No ROIs: the ROI line then clears the readout from its line down.
    const HWND window = StartPeak();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(gServer.settings[0].roicount, 0);
    ShowWindow(gFrame.frame, SW_MAXIMIZE);
    DisplayRecord& d = *RecordOfWindow(window);
    const auto mouse = [&](UINT msg, int x, int y) { SendMessageA(window, msg, 0, MAKELPARAM(x, y)); };
    const auto pixelOf = [&](int32_t channel, double count) {
        POINT p{};
        int32_t x = 0, y = 0;
        ChannelToPixel(d, channel, 0, &x, &y, count, 0);
        p.x = std::clamp(x, d.full.xPixStart, d.full.xPixStart + d.full.xPixels - 1);
        p.y = std::clamp(y, d.full.yPixStart, d.full.yPixStart + d.full.yPixels - 1);
        return p;
    };
    // A rectangle band over channels first .. last from the count `top` down to the scale's bottom.
    const auto band = [&](int32_t first, int32_t last, double top) {
        const POINT a = pixelOf(first, top), b = pixelOf(last, d.view.lower);
        mouse(WM_RBUTTONDOWN, a.x, a.y);
        mouse(WM_MOUSEMOVE, b.x, b.y);
        mouse(WM_RBUTTONUP, b.x, b.y);
    };
    std::vector<UINT> ran;
    const auto command = [&](UINT id) {
        ran.push_back(id);
        SendMessageA(gFrame.frame, WM_COMMAND, id, 0);
        // What the command left to paint is painted, as it is before a user sees the display.
        PumpUntil([] { return true; }, 0);
    };
    constexpr uint32_t kRed = 0xFF0000u;
    const auto check = [&] {
        const int32_t channel = d.cursorChannel[0];
        const Pixels shown = ReadWindowDc(window);
        EXPECT_TRUE(CursorReadoutShown(window));
        // The marker: once where the channel is, or nowhere.
        const DisplayRegion& f = d.full;
        const int red = shown.Count(kRed, f.xPixStart, f.yPixStart, f.xPixStart + f.xPixels, f.yPixStart + f.yPixels);
        const bool inView = d.view.xFirst <= channel && channel <= d.view.xLast;
        if (inView && (d.scale.autoscale || d.cursorValue <= d.view.upper)) {
            EXPECT_TRUE(MarkerAtCursor(window));
            const int x = d.cursorPix[0] - d.cursorHotspot[0] + 7;
            const int top = std::max(d.cursorPix[1] - d.cursorHotspot[1] + 6, f.yPixStart);
            const int bottom = std::min(d.cursorPix[1] - d.cursorHotspot[1] + 31, f.yPixStart + f.yPixels);
            EXPECT_EQ(red, shown.Count(kRed, x, top, x + 2, bottom)) << "red outside the marker";
        } else {
            EXPECT_EQ(d.cursorFlags & 2, 0);
            EXPECT_EQ(red, 0) << "a marker with the cursor at " << channel << " out of view " << d.view.xFirst << " .. "
                              << d.view.xLast << ", " << d.view.lower << " .. " << d.view.upper;
        }
    };

    const struct {
        const char* what;
        int width, height;
        bool narrow;
    } layouts[] = {{"wide", 900, 460, false}, {"narrow", 420, 400, true}};
    for (const auto& layout : layouts) {
        SetWindowPos(window, nullptr, 0, 0, layout.width, layout.height, SWP_NOMOVE | SWP_NOZORDER);
        UpdateWindow(window);
        ASSERT_EQ(NarrowReadout(d), layout.narrow) << layout.what;
        // Autoscale ignores the band's top; a scale set by hand takes it.
        const struct {
            int autoscale;
            bool bandAboveCursor;
            const char* what;
        } scales[] = {{1, true, "autoscale"},
                      {0, true, "scale by hand, above the cursor's count"},
                      {0, false, "scale by hand, below the cursor's count"}};
        for (const auto& [autoscale, bandAboveCursor, what] : scales) {
            SCOPED_TRACE(std::string(layout.what) + ", " + what);
            d.scale.autoscale = autoscale;
            command(CmdHome);
            command(CmdShapeRectangle);
            // The cursor on the peak.
            gDisplayWindows.ignoreNextClick = 0;
            const POINT peak = pixelOf(2000, 1000);
            mouse(WM_LBUTTONDOWN, peak.x, peak.y);
            mouse(WM_LBUTTONUP, peak.x, peak.y);
            ASSERT_EQ(d.cursorFlags & 3, 3);
            const int32_t channel = d.cursorChannel[0];
            ASSERT_NEAR(channel, 2000, 2 * 4096 / d.full.xPixels + 2);
            const double top = bandAboveCursor ? d.view.upper : d.cursorValue / 2;
            check();
            // Zoom with the cursor inside, then outside; back twice; out until it is whole.
            band(channel - 500, channel + 500, top);
            command(CmdZoom);
            ASSERT_EQ(d.cursorValue > d.view.upper, !autoscale && !bandAboveCursor);
            SCOPED_TRACE("zoomed in around the cursor");
            check();
            band(channel + 200, channel + 400, d.view.upper);
            ASSERT_NE(d.rubberFlags & 2, 0);
            InvalidateRect(window, nullptr, TRUE);
            UpdateWindow(window);
            {
                SCOPED_TRACE("a band beside the cursor, the window painted again");
                check();
            }
            command(CmdZoom);
            ASSERT_GT(d.view.xFirst, channel);
            SCOPED_TRACE("zoomed in beside the cursor");
            check();
            command(CmdBack);
            ASSERT_LE(d.view.xFirst, channel);
            SCOPED_TRACE("back to around the cursor");
            check();
            command(CmdBack);
            SCOPED_TRACE("back to beside the cursor");
            check();
            for (int out = 0; d.view.xCount < d.full.xCount && out < 20; ++out) {
                command(CmdZoomOut);
                SCOPED_TRACE("zoomed out " + std::to_string(out + 1) + " times");
                check();
            }
            EXPECT_EQ(d.view.xCount, d.full.xCount);
            band(channel + 200, channel + 400, top);
            command(CmdZoom);
            command(CmdHome);
            SCOPED_TRACE("home from beside the cursor");
            check();
            EXPECT_EQ(d.cursorChannel[0], channel);
        }
    }
    // Every command of the frame's region row ran.
    for (UINT id = CmdZoom; id <= CmdHome; ++id) EXPECT_NE(std::count(ran.begin(), ran.end(), id), 0) << id;
}

// The same for a MAP: the marker stays on the cell the readout names through a middle-button
// zoom, home, a band zoom and a scroll.
TEST_F(DisplayWindowsTest, TheCursorMarkerOfAMapFollowsItsCell)
{
    const HWND window = StartMap();
    ASSERT_NE(window, nullptr);
    std::thread map([] {
        if (HWND dialog = WaitForDialog("Single Display Options")) SendMessageA(GetDlgItem(dialog, 3), BM_CLICK, 0, 0);
    });
    Command(1013); // the view dialog's ">> MAP"
    map.join();
    DisplayRecord& d = *RecordOfWindow(window);
    ASSERT_EQ(d.viewKind, ViewMap);
    const auto mouse = [&](UINT msg, int x, int y) { SendMessageA(window, msg, 0, MAKELPARAM(x, y)); };
    const int L = d.full.xPixStart, W = d.full.xPixels, T = d.full.yPixStart, H = d.full.yPixels;
    gDisplayWindows.ignoreNextClick = 0;
    mouse(WM_LBUTTONDOWN, L + 3 * W / 8, T + 3 * H / 8);
    mouse(WM_LBUTTONUP, L + 3 * W / 8, T + 3 * H / 8);
    const int32_t x = d.cursorChannel[0], y = d.cursorChannel[1];
    ASSERT_NEAR(x, 24, 2);
    ASSERT_NEAR(y, 40, 2);
    ASSERT_TRUE(MarkerAtCursor(window));

    const struct {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"the middle button beside the cursor", [&] { mouse(WM_MBUTTONDOWN, d.cursorPix[0] + 10, d.cursorPix[1] - 10); }},
        {"home", [&] { Command(CmdHome); }},
        {"a rectangle zoomed",
         [&] {
             Command(CmdShapeRectangle);
             mouse(WM_RBUTTONDOWN, L + W / 4, T + H / 4);
             mouse(WM_MOUSEMOVE, L + W / 2, T + H / 2);
             mouse(WM_RBUTTONUP, L + W / 2, T + H / 2);
             Command(CmdZoom);
         }},
        {"scrolled right by a line",
         [&] { SendMessageA(window, WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(d.xScroll)); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const DisplayRegion before = d.view;
        step.act();
        EXPECT_TRUE(d.view.xFirst != before.xFirst || d.view.xCount != before.xCount || d.view.yFirst != before.yFirst ||
                    d.view.yCount != before.yCount);
        EXPECT_EQ(d.cursorChannel[0], x);
        EXPECT_EQ(d.cursorChannel[1], y);
        EXPECT_TRUE(MarkerAtCursor(window));
        EXPECT_TRUE(CursorReadoutShown(window));
    }
}

} // namespace
