// Drawing regions with the right mouse button on a display of the server peer's 64 x 64 map:
// bands and shapes follow the mouse and key protocol, every figure drawn twice leaves the
// picture as it was, and polygons (in two parts), circles, rings and pies become shaped ROIs
// whose masks KORVROI.DLL point-tests inside and outside.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "DisplayRecord.h"
#include "DisplayTestSupport.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "FrameLibraries.h"
#include "InProcessServer.h"
#include "ColorTable.h"
#include "ReadoutLines.h"
#include "Readouts.h"
#include "Redraw.h"
#include "RoiCommands.h"
#include "RoiEdit.h"
#include "RoiSums.h"
#include "RoiList.h"
#include "RoiShapes.h"
#include "ServerData.h"
#include "ServerPeer.h"
#include "ShapeGeometry.h"
#include "UpdateState.h"
#include "UpdateTimer.h"

namespace {

using namespace vorlix_test;

constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=1\r\nreplver=0\r\n";
constexpr char kMapScenario[] =
    "[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=4096\r\nxdim=64\r\ncmline1=Map\r\n;@fill 0 ramp 1\r\n";

struct Cell {
    int32_t x, y;
};

class RoiDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer_.ready);
        run_ = std::make_unique<FrameRun>();
        ASSERT_TRUE(run_->started);
        ASSERT_EQ(run_->Displays().size(), 1u);
        window_ = run_->Displays()[0];
        ASSERT_TRUE(ProiLoaded());
    }
    void TearDown() override
    {
        if (DisplayRecord* d = RecordOfWindow(window_); d && canvasDC_) d->windowDC = savedDC_;
        if (canvasDC_) {
            SelectObject(canvasDC_, oldBitmap_);
            DeleteObject(canvas_);
            DeleteDC(canvasDC_);
        }
    }
    DisplayRecord& D() { return *RecordOfWindow(window_); }
    // The display becomes a MAP of rows of 64 channels (SINGLVIEW's ">> MAP").
    void ToMap()
    {
        std::thread map([] {
            if (HWND dialog = WaitForDialog("Single Display Options")) {
                SetDlgItemTextA(dialog, 1245, "64");
                SendMessageA(GetDlgItem(dialog, 3), BM_CLICK, 0, 0);
            }
        });
        SendMessageA(gFrame.frame, WM_COMMAND, 1013, 0);
        map.join();
        ASSERT_EQ(D().viewKind, ViewMap);
        ASSERT_EQ(D().full.yCount, 64);
    }
    // The display draws into a bitmap of the test (a copy of the plot over a grey client), so
    // that its pixels can be read back exactly.
    void DrawIntoCanvas()
    {
        RECT r{};
        GetClientRect(window_, &r);
        HDC screen = GetDC(nullptr);
        canvasDC_ = CreateCompatibleDC(screen);
        canvas_ = CreateCompatibleBitmap(screen, r.right, r.bottom);
        ReleaseDC(nullptr, screen);
        oldBitmap_ = SelectObject(canvasDC_, canvas_);
        PatBlt(canvasDC_, 0, 0, r.right, r.bottom, WHITENESS);
        DisplayRecord& d = D();
        savedDC_ = d.windowDC;
        d.windowDC = canvasDC_;
        PaintDisplayTo(d, canvasDC_);
        GdiFlush();
    }
    // The plot's pixels of the canvas (the readout lines below it change with every move).
    std::vector<uint32_t> Canvas()
    {
        const Pixels all = ReadBitmap(canvas_);
        const DisplayRegion& f = D().full;
        std::vector<uint32_t> plot;
        for (int y = f.yPixStart; y < f.yPixStart + f.yPixels; ++y)
            for (int x = f.xPixStart; x < f.xPixStart + f.xPixels; ++x) plot.push_back(all.at(x, y));
        return plot;
    }
    // How many pixels differ.
    static int Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        if (a.size() != b.size()) return -1;
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    }
    POINT At(Cell c) { return AtPixel(CellCenter(D(), c.x, c.y)); }
    static POINT AtPixel(PixelPoint p) { return POINT{p.x, p.y}; }
    void Mouse(UINT msg, POINT p) { SendMessageA(window_, msg, msg == WM_MOUSEMOVE ? 0 : MK_RBUTTON, MAKELPARAM(p.x, p.y)); }
    void Key(WPARAM key) { SendMessageA(window_, WM_KEYDOWN, key, 1); }
    // A right click: down (a new point, or the start), then up.
    void Click(Cell c)
    {
        Mouse(WM_MOUSEMOVE, At(c));
        Mouse(WM_RBUTTONDOWN, At(c));
        Mouse(WM_RBUTTONUP, At(c));
    }
    void MoveTo(Cell c) { Mouse(WM_MOUSEMOVE, At(c)); }
    // The shaped ROI made by Region > Create from the finished shape.
    ProiEntry* Create()
    {
        const int before = gFrame.proi.GetRoiCnt(0);
        SendMessageA(gFrame.frame, WM_COMMAND, 1007, 0);
        const int32_t handle = D().selectedShapeRoi;
        if (handle < 0x10000 || gFrame.proi.GetRoiCnt(0) != before + 1) return nullptr;
        ProiEntry* entry = nullptr;
        return gFrame.proi.GetRoi(handle & 0xFFFF, &entry) ? entry : nullptr;
    }
    static void ExpectCells(ProiEntry* entry, std::initializer_list<Cell> inside, std::initializer_list<Cell> outside)
    {
        ASSERT_NE(entry, nullptr);
        for (Cell c : inside) EXPECT_NE(gFrame.proi.PointInProi(entry, c.x, c.y), 0) << c.x << "," << c.y;
        for (Cell c : outside) EXPECT_EQ(gFrame.proi.PointInProi(entry, c.x, c.y), 0) << c.x << "," << c.y;
    }

    WorkFolder folder_{"", kIni};
    ModalRecorder ui_;
    ServerPeer peer_{kMapScenario};
    std::unique_ptr<FrameRun> run_;
    HWND window_ = nullptr;
    HDC canvasDC_ = nullptr, savedDC_ = nullptr;
    HBITMAP canvas_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
};

TEST_F(RoiDrawingTest, ShapesOnASingleViewFallBackToAnXSliceBandAndTabAddsNothing)
{
    DisplayRecord& d = D();
    DrawIntoCanvas();
    const std::vector<uint32_t> before = Canvas();
    d.regShape = 3;
    const POINT a{d.full.xPixStart + 40, d.full.yPixStart + 30}, b{d.full.xPixStart + 90, d.full.yPixStart + 60};
    Mouse(WM_RBUTTONDOWN, a);
    EXPECT_EQ(d.regShape, 1);
    EXPECT_EQ(d.rubberFlags & 6, 6);
    Mouse(WM_MOUSEMOVE, b);
    Key(VK_TAB);
    EXPECT_EQ(d.shape.points, 0);
    Mouse(WM_RBUTTONUP, b);
    EXPECT_EQ(d.rubberFlags & 6, 2);
    // The band spans the plot's height between the two x positions.
    EXPECT_EQ(d.rubberRect[0], a.x);
    EXPECT_EQ(d.rubberRect[2], b.x);
    EXPECT_EQ(d.rubberRect[1], d.full.yPixStart);
    EXPECT_EQ(d.rubberRect[3], d.full.yPixStart + d.full.yPixels - 1);
    const std::vector<uint32_t> shown = Canvas();
    EXPECT_GT(Changed(shown, before), 0) << "the band shows";
    // A right click outside the plot removes it.
    Mouse(WM_RBUTTONDOWN, POINT{1, 1});
    EXPECT_EQ(d.rubberFlags & 2, 0);
    EXPECT_EQ(Changed(Canvas(), before), 0);
}

TEST_F(RoiDrawingTest, BandsAndPreviewsDrawnTwiceLeaveEveryPixel)
{
    ToMap();
    DisplayRecord& d = D();
    DrawIntoCanvas();
    const std::vector<uint32_t> before = Canvas();
    // A rectangle dragged over the map, then removed by a new drag that is ended at once.
    d.regShape = 0;
    Mouse(WM_RBUTTONDOWN, At({10, 10}));
    MoveTo({30, 20});
    MoveTo({20, 40});
    Mouse(WM_RBUTTONUP, At({20, 40}));
    const std::vector<uint32_t> band = Canvas();
    EXPECT_GT(Changed(band, before), 0);
    DrawRubberRect(d);
    EXPECT_EQ(Changed(Canvas(), before), 0);
    DrawRubberRect(d);
    EXPECT_EQ(Changed(Canvas(), band), 0);
    DrawShownRegion(d);
    // Each shape, drawn with the mouse and finished, removed by drawing its preview again.
    for (int32_t shape : {3, 4, 5, 6}) {
        d.regShape = shape;
        d.rubberFlags &= static_cast<uint8_t>(~2u);
        Click({32, 32});
        Click({44, 33});
        Click({35, 46});
        MoveTo({20, 40});
        Key(VK_END);
        EXPECT_EQ(d.rubberFlags & 4, 0) << shape;
        const std::vector<uint32_t> drawn = Canvas();
        EXPECT_GT(Changed(drawn, before), 0) << shape;
        DrawShapePreview(d);
        EXPECT_EQ(Changed(Canvas(), before), 0) << shape;
        DrawShapePreview(d);
        EXPECT_EQ(Changed(Canvas(), drawn), 0) << shape;
        DrawShapePreview(d);
    }
}

TEST_F(RoiDrawingTest, RingsAndPiesAreNotFinishedBeforeTheirThirdPoint)
{
    ToMap();
    DisplayRecord& d = D();
    for (int32_t shape : {5, 6}) {
        d.regShape = shape;
        Click({32, 32});
        MoveTo({40, 32});
        Key(VK_END);
        Key(VK_ESCAPE);
        Mouse(WM_RBUTTONDBLCLK, At({40, 32}));
        EXPECT_EQ(d.rubberFlags & 4, 4) << shape << ": still drawing";
        Click({40, 32});
        EXPECT_EQ(d.shape.points, 3) << shape;
        Key(VK_ESCAPE);
        EXPECT_EQ(d.rubberFlags & 4, 0) << shape;
        EXPECT_NE(d.shape.maskblock, nullptr) << shape;
    }
}

TEST_F(RoiDrawingTest, DrawnShapesBecomeRoisWhoseMasksHoldTheirCells)
{
    ToMap();
    DisplayRecord& d = D();
    // A polygon in two parts: a square, Tab, a triangle.
    d.regShape = 3;
    Click({10, 10});
    Click({30, 10});
    Click({30, 30});
    Click({10, 30});
    // Tab at the pointer's position: the square closes and the triangle begins there.
    POINT screen = At({40, 40});
    ClientToScreen(window_, &screen);
    SetCursorPos(screen.x, screen.y);
    Key(VK_TAB);
    ASSERT_EQ(d.shape.segments, 2);
    Click({56, 40});
    Click({48, 56});
    Key(VK_END);
    EXPECT_EQ(d.shape.points, 5 + 4);
    ExpectCells(Create(), {{20, 20}, {13, 27}, {27, 13}, {48, 44}}, {{35, 20}, {20, 35}, {5, 5}, {48, 60}, {20, 44}});

    // A circle of radius 10 cells around (32, 32).
    d.regShape = 4;
    Click({32, 32});
    MoveTo({42, 32});
    Mouse(WM_RBUTTONDBLCLK, At({42, 32}));
    ExpectCells(Create(), {{39, 32}, {32, 25}, {37, 37}, {32, 40}}, {{45, 32}, {32, 45}, {41, 41}, {22, 22}});

    // A ring between radius 6 and 14.
    d.regShape = 5;
    Click({32, 32});
    Click({38, 32});
    MoveTo({46, 32});
    Key(VK_END);
    ExpectCells(Create(), {{42, 32}, {32, 22}, {24, 32}}, {{33, 32}, {32, 30}, {48, 32}, {32, 48}});

    // A pie from east to a vertical end ray: the quarter above and right of the centre.
    d.regShape = 6;
    Click({32, 32});
    Click({44, 32});
    MoveTo({32, 50});
    Key(VK_END);
    ExpectCells(Create(), {{37, 37}, {40, 34}, {34, 40}}, {{27, 27}, {37, 27}, {27, 37}, {48, 48}});
}

TEST_F(RoiDrawingTest, AShapeMadeARoiIsSummedWithEveryMapDrawingAndItsSelectionTakesItsBounds)
{
    ToMap();
    DisplayRecord& d = D();
    d.regShape = 4;
    Click({32, 32});
    MoveTo({40, 32});
    Key(VK_END);
    ProiEntry* entry = Create();
    ASSERT_NE(entry, nullptr);
    const ProiRect b = entry->desc.bounds;
    // The peer's map holds 64 y + x in cell (x, y).
    const auto direct = [&] {
        double S = 0;
        for (int32_t y = b.bottom; y < b.top; ++y)
            for (int32_t x = b.left; x < b.right; ++x)
                if (gFrame.proi.PointInProi(entry, x, y)) S += gServer.views[0].countsview[64 * y + x];
        return S;
    };
    ASSERT_GT(direct(), 0);
    EXPECT_DOUBLE_EQ(d.roiSums[0], direct());
    // New counts inside the ROI: the next drawing of the map sums them.
    ASSERT_EQ(peer_.Send("set 0 " + std::to_string(64 * 32 + 32) + " 5000000"), 0);
    RedrawDisplay(d, 0);
    EXPECT_DOUBLE_EQ(d.roiSums[0], direct());
    EXPECT_GT(d.roiSums[0], 5000000);
    peer_.Send("rois 0");
    char sums[60];
    std::snprintf(sums, sizeof sums, " sums %.17g ", direct());
    const std::vector<std::string> log = peer_.Log();
    const auto line = std::find_if(log.rbegin(), log.rend(), [](const std::string& l) { return l.rfind("rois 0 ", 0) == 0; });
    ASSERT_NE(line, log.rend());
    EXPECT_NE(line->find(sums), std::string::npos) << *line;
    // Selected by the server: the region channels take the circle's surrounding rectangle, one
    // row above its points.
    std::fill(std::begin(d.rubberChannels), std::end(d.rubberChannels), -7);
    peer_.Send("ask 1302 " + std::to_string(d.selectedShapeRoi));
    EXPECT_EQ(d.rubberChannels[0], b.left);
    EXPECT_EQ(d.rubberChannels[2], b.right - 1);
    EXPECT_EQ(d.rubberChannels[1], b.bottom + 1);
    EXPECT_EQ(d.rubberChannels[3], b.top);
}

TEST_F(RoiDrawingTest, TheRoiBarAndTheCurveMarkTheSelectedRoiWhereItsGeometryPutsIt)
{
    // The single view of the 4096 channels: a ROI of one channel and a wide one.
    DisplayRecord& d = D();
    int32_t index = -1;
    ASSERT_EQ(AddRectRoi(0, 1000, 1001, &index), AddRoiResult::Added);
    ASSERT_EQ(AddRectRoi(0, 2000, 2600, &index), AddRoiResult::Added);
    const uint32_t bar = PixelOf(gColors.RGB[gColors.S[4]]), roi = PixelOf(gColors.RGB[gColors.S[5]]),
                   selected = PixelOf(gColors.RGB[gColors.S[6]]), data = PixelOf(gColors.RGB[gColors.S[15]]);
    ASSERT_EQ((std::set<uint32_t>{bar, roi, selected, data}).size(), 4u);
    DrawIntoCanvas();
    // Selected as the server selects it; the display redrawn and painted into the canvas.
    const auto show = [&](int32_t k) {
        peer_.Send("ask 1302 " + std::to_string(((k + 1) << 16) | 0));
        ASSERT_EQ(d.selectedRoi, k);
        d.fullRedraw = 1;
        RedrawDisplay(d, 3);
        PaintDisplay(d);
        GdiFlush();
    };
    const int L = d.full.xPixStart, W = d.full.xPixels, T = d.full.yPixStart, H = d.full.yPixels;
    const int y = RoiBarTop(d) + 5;
    int32_t from0 = 0, to0 = 0, from1 = 0, to1 = 0;
    ASSERT_TRUE(RoiBarSegment(d, 0, &from0, &to0));
    ASSERT_TRUE(RoiBarSegment(d, 1, &from1, &to1));
    ASSERT_EQ(to0 - from0, 3) << "one channel of 4096 in " << W << " pixels";
    show(0);
    Pixels p = ReadBitmap(canvas_);
    // The narrow ROI's 3-pixel mark in the selected colour; the other ROI's in the ROI colour.
    EXPECT_EQ(p.Count(selected, L, y, L + W, y + 1), 3);
    EXPECT_EQ(p.Count(selected, L + from0, y, L + from0 + 3, y + 1), 3);
    EXPECT_EQ(p.Count(roi, L + from1, y, L + to1, y + 1), to1 - from1);
    EXPECT_EQ(p.Count(roi, L, y, L + from1, y + 1), 0);
    EXPECT_EQ(p.Count(bar, L, y, L + from0, y + 1), from0);
    // The wide ROI selected: the curve inside it in the selected colour, elsewhere in the data
    // colour; the bar's middle segment under it.
    show(1);
    p = ReadBitmap(canvas_);
    EXPECT_EQ(d.segCount, 3);
    EXPECT_EQ(d.segPixels[1], from1);
    EXPECT_GT(p.Count(selected, L + from1, T, L + to1 + 1, T + H), 0);
    EXPECT_EQ(p.Count(selected, L, T, L + from1 - 1, T + H), 0);
    EXPECT_EQ(p.Count(selected, L + to1 + 2, T, L + W, T + H), 0);
    EXPECT_EQ(p.Count(data, L + from1 + 1, T, L + to1 - 1, T + H), 0);
    EXPECT_GT(p.Count(data, L, T, L + from1 - 1, T + H), 0);
    EXPECT_EQ(p.Count(selected, L + from1, y, L + to1, y + 1), to1 - from1);
    EXPECT_EQ(p.Count(roi, L, y, L + W, y + 1), 3) << "the narrow ROI's 3-pixel mark in the ROI colour now";
    EXPECT_EQ(p.Count(roi, L + from0, y + 4, L + to0, y + 5), 3);
    EXPECT_EQ(p.Count(roi, L + from0, RoiBarTop(d), L + to0, RoiBarTop(d) + 10), 30) << "10 pixels high";
}

TEST_F(RoiDrawingTest, TheKeypadsNoSelectionStepMarksNoRoiAndStaysThroughARefresh)
{
    // The single view with two rectangular ROIs, walked round by keypad +: each ROI, then no
    // selection, then the first again; the ring backwards by keypad -.
    DisplayRecord& d = D();
    const uint32_t roi = PixelOf(gColors.RGB[gColors.S[5]]), selected = PixelOf(gColors.RGB[gColors.S[6]]);
    int32_t index = -1;
    ASSERT_EQ(AddRectRoi(0, 1000, 1100, &index), AddRoiResult::Added);
    ASSERT_EQ(AddRectRoi(0, 2000, 2600, &index), AddRoiResult::Added);
    DrawIntoCanvas();
    const int L = d.full.xPixStart, W = d.full.xPixels, T = d.full.yPixStart;
    int32_t from[2] = {}, to[2] = {};
    for (int k = 0; k < 2; ++k) ASSERT_TRUE(RoiBarSegment(d, k, &from[k], &to[k]));
    const int y = RoiBarTop(d) + 5;
    // The ROI number the sums' readout names, or "" when its texts are blank.
    const auto readout = [&]() {
        const HDC saved = d.windowDC;
        std::string named;
        for (const DrawnText& t : TextsDrawn([&](HDC meta) {
                 d.windowDC = meta;
                 DrawRoiSums(d);
             }))
            if (t.text.rfind("ROI#", 0) == 0) named = t.text.substr(0, t.text.find_last_not_of(' ') + 1);
            else if (t.text.find_first_not_of(' ') != std::string::npos && named.empty()) named = "text";
        d.windowDC = saved;
        return named;
    };
    // What the display shows: the ROI marked in the selected colour (bar and curve) and named
    // by the readout, or none.
    const auto shown = [&]() -> std::string {
        d.fullRedraw = 1;
        RedrawDisplay(d, 3);
        PaintDisplay(d);
        GdiFlush();
        const Pixels p = ReadBitmap(canvas_);
        const std::string named = readout();
        if (p.Count(selected, L, T, L + W, y + 1) == 0) {
            if (p.Count(roi, L, y, L + W, y + 1) != (to[0] - from[0]) + (to[1] - from[1])) return "marks missing";
            return named.empty() ? "none" : "none, the readout names " + named;
        }
        for (int k = 0; k < 2; ++k)
            if (p.Count(selected, L + from[k], y, L + to[k], y + 1) == to[k] - from[k] &&
                p.Count(selected, L, y, L + W, y + 1) == to[k] - from[k])
                return named == RoiNumberText(k + 1).substr(0, 9) ? "ROI " + std::to_string(k + 1)
                                                                  : "ROI " + std::to_string(k + 1) + ", the readout names " + named;
        return "mixed";
    };
    d.selectedShapeRoi = -1; // as a display opens: ROI 1 taken up by the first refresh
    d.selectedRoi = 0;
    SelectNextRoi(d, 0);
    EXPECT_EQ(shown(), "ROI 1");
    std::vector<std::string> forward, backward;
    for (int k = 0; k < 3; ++k) {
        Key(VK_ADD);
        forward.push_back(shown());
    }
    EXPECT_EQ(forward, (std::vector<std::string>{"ROI 2", "none", "ROI 1"}));
    for (int k = 0; k < 3; ++k) {
        Key(VK_SUBTRACT);
        backward.push_back(shown());
    }
    EXPECT_EQ(backward, (std::vector<std::string>{"none", "ROI 2", "ROI 1"}));
    // No selection stays so through the refresh a zoom or an edit makes.
    Key(VK_SUBTRACT);
    ASSERT_EQ(shown(), "none");
    SelectNextRoi(d, 0);
    EXPECT_EQ(shown(), "none");
    DeleteAllRoisCmd(&d, 0);
}

TEST_F(RoiDrawingTest, TheRoiLineSplitsTheBarAtARoiInsideASliceAndJoinsItWhenTheRoiLeaves)
{
    // The map's spectrum shown as the x slice at a column: a ROI of columns 10..20 in rows
    // 5..8 covers rows 5..8 of the slices at columns 10 to 20 only.
    DisplayRecord& d = D();
    int32_t index = -1;
    ASSERT_EQ(AddRectRoi(0, 10 + 5 * 64, 20 + 8 * 64 + 1, &index), AddRoiResult::Added);
    d.derivedKind = DerivedKind::XSlice;
    d.derivedParam = 15;
    d.rowLength = 64;
    d.view.xFirst = 0;
    d.view.xCount = 64;
    d.view.xLast = 63;
    d.selectedRoi = 0;
    d.selectedShapeRoi = 0;
    ResetRoiSegments(d);
    DrawIntoCanvas();
    const uint32_t selected = PixelOf(gColors.RGB[gColors.S[6]]);
    const int L = d.full.xPixStart, W = d.full.xPixels, y = RoiBarTop(d) + 5;
    DrawRoiSums(d);
    GdiFlush();
    EXPECT_EQ(d.segCount, 3);
    EXPECT_EQ(d.segChannels[1], 5);
    EXPECT_EQ(d.segChannels[2], 9);
    int32_t from = 0, to = 0;
    ASSERT_TRUE(RoiBarSegment(d, 0, &from, &to));
    EXPECT_EQ(from, 5 * (W + 1) / 64);
    EXPECT_EQ(ReadBitmap(canvas_).Count(selected, L, y, L + W, y + 1), to - from);
    // The slice at column 30 misses the ROI: the bar is whole again, without a mark.
    d.derivedParam = 30;
    DrawRoiSums(d);
    GdiFlush();
    EXPECT_EQ(d.segCount, 1);
    EXPECT_EQ(ReadBitmap(canvas_).Count(selected, L, y, L + W, y + 1), 0);
}

TEST_F(RoiDrawingTest, NamedModeCreateAndDeleteKeepRectangularNamesInTheirSlotsAndShapedOnesFrom128)
{
    ToMap();
    DisplayRecord& d = D();
    ASSERT_NE(gServer.namedRoisPresent, 0);
    auto* names = static_cast<RoiNames*>(gServer.roiNameViews[0]);
    ASSERT_NE(names, nullptr);
    const auto command = [](WPARAM id) { SendMessageA(gFrame.frame, WM_COMMAND, id, 0); };
    // The peer's answer line (its log also takes the posted requests, in their own time).
    const auto rois = [&] {
        peer_.Send("rois 0");
        const std::vector<std::string> log = peer_.Log();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->rfind("rois 0 ", 0) == 0) return it->substr(0, it->find(" sums"));
        return std::string();
    };
    // Two rectangles: each the linear range from its lower left to its upper right cell.
    d.regShape = 0;
    for (auto [a, b] : {std::pair<Cell, Cell>{{10, 10}, {20, 20}}, {{30, 30}, {40, 40}}}) {
        Mouse(WM_RBUTTONDOWN, At(a));
        MoveTo(b);
        Mouse(WM_RBUTTONUP, At(b));
        command(1007);
    }
    EXPECT_EQ(rois(), "rois 0 2 0 650:1301 1950:2601");
    std::snprintf(names->name[0], kRoiNameLen, "low");
    std::snprintf(names->name[1], kRoiNameLen, "high");
    // A circle: the library tells the server (800), then the setting with the shaped count.
    d.regShape = 4;
    Click({32, 32});
    MoveTo({40, 32});
    Key(VK_END);
    const size_t before = peer_.Log().size();
    ASSERT_NE(Create(), nullptr);
    const int32_t handle = d.selectedShapeRoi;
    const int32_t n = (handle >> 16) % 100;
    ASSERT_LT(n, 64);
    // Both requests are posted to the server: wait until it has taken them (at most 10 s).
    std::vector<std::string> log;
    std::ptrdiff_t created = 0, published = 0;
    for (int i = 0; i < 200; ++i) {
        log = peer_.Log();
        const auto at = [&](const std::string& line) {
            return std::find(log.begin() + static_cast<std::ptrdiff_t>(before), log.end(), line) - log.begin();
        };
        created = at("command 800 " + std::to_string(handle & 0xFFFF));
        published = at("command 139 0");
        if (created < static_cast<std::ptrdiff_t>(log.size()) && published < static_cast<std::ptrdiff_t>(log.size()))
            break;
        PumpFor(50);
    }
    ASSERT_LT(created, static_cast<std::ptrdiff_t>(log.size()));
    ASSERT_LT(published, static_cast<std::ptrdiff_t>(log.size()));
    EXPECT_LT(created, published) << "the ROI reaches the server before the setting that counts it";
    EXPECT_EQ(rois(), "rois 0 2 1 650:1301 1950:2601");
    std::snprintf(names->name[kMaxRois + n], kRoiNameLen, "disc");
    // Deleting the shaped ROI clears its name slot 128 + n only.
    command(1008);
    EXPECT_EQ(names->name[kMaxRois + n][0], '\0');
    EXPECT_STREQ(names->name[0], "low");
    EXPECT_STREQ(names->name[1], "high");
    EXPECT_EQ(rois(), "rois 0 2 0 650:1301 1950:2601");
    // Deleting the first rectangle moves the later name down and clears the last slot.
    d.selectedShapeRoi = 0;
    d.selectedRoi = 0;
    command(1008);
    EXPECT_STREQ(names->name[0], "high");
    EXPECT_EQ(names->name[1][0], '\0');
    EXPECT_EQ(rois(), "rois 0 1 0 1950:2601");
}

TEST_F(RoiDrawingTest, TheSelectedRoiOfAMapIsInvertedCellByCell)
{
    ToMap();
    DisplayRecord& d = D();
    // The plot's pixel at the centre of a cell, from the plot bitmap.
    const auto pixel = [&](const Pixels& p, Cell c) {
        const PixelPoint at = CellCenter(d, c.x, c.y);
        return p.at(at.x - d.full.xPixStart, at.y - d.full.yPixStart);
    };
    const auto redraw = [&] {
        RedrawDisplay(d, 3);
        return ReadBitmap(d.plotBitmap);
    };
    d.mapView.invroipix = 0;
    const Pixels plain = redraw();
    d.mapView.invroipix = 1;
    // A rectangle over cells (10..20, 10..20), selected as the server's keys select it.
    int32_t index = -1;
    ASSERT_EQ(AddRectRoi(0, 10 * 64 + 10, 20 * 64 + 20 + 1, &index), AddRoiResult::Added);
    d.selectedShapeRoi = 0;
    d.selectedRoi = index;
    SelectNextRoi(d, 0);
    ASSERT_NE(d.roiMask, nullptr);
    Pixels inverted = ReadBitmap(d.plotBitmap);
    for (Cell c : {Cell{10, 10}, Cell{20, 20}, Cell{15, 12}})
        EXPECT_EQ(pixel(inverted, c), pixel(plain, c) ^ 0xFFFFFFu) << c.x << "," << c.y;
    for (Cell c : {Cell{9, 15}, Cell{21, 15}, Cell{15, 9}, Cell{15, 21}, Cell{40, 40}})
        EXPECT_EQ(pixel(inverted, c), pixel(plain, c)) << c.x << "," << c.y;
    // A shaped ROI selected: the square (30..39, 30..39) of the library's mask.
    const int32_t square[] = {30, 30, 40, 30, 40, 40, 30, 40, 30, 30};
    const int32_t five[] = {5};
    const int handle = gFrame.proi.CreateProi(0, 3, 5, 1, square, five, 4096, 64);
    ASSERT_GE(handle, 0x10000);
    ProiEntry* entry = nullptr;
    ASSERT_TRUE(gFrame.proi.GetRoi(handle & 0xFFFF, &entry));
    d.selectedShapeRoi = handle;
    SelectNextRoi(d, 0);
    // Its outline is the display's shape now: the square's five points, in pixels.
    EXPECT_EQ(d.shape.points, 5);
    EXPECT_NE(d.shape.spareblock, nullptr);
    inverted = ReadBitmap(d.plotBitmap);
    int checked = 0;
    for (int32_t y = 25; y < 45; ++y)
        for (int32_t x = 25; x < 45; ++x) {
            const bool inside = gFrame.proi.PointInProi(entry, x, y) != 0;
            checked += inside;
            EXPECT_EQ(pixel(inverted, {x, y}), inside ? pixel(plain, {x, y}) ^ 0xFFFFFFu : pixel(plain, {x, y}))
                << x << "," << y;
        }
    EXPECT_GT(checked, 50);
}

TEST_F(RoiDrawingTest, ThePlusAndMinusKeysReachEveryRoiOfTheMapBothWays)
{
    ToMap();
    DisplayRecord& d = D();
    struct Case {
        const char* label;
        int rectangles;
        int shapes;
    };
    const Case cases[] = {
        {"one rectangle", 1, 0}, {"three rectangles", 3, 0},        {"one shape", 0, 1},
        {"three shapes", 0, 3},  {"one rectangle, one shape", 1, 1}, {"two rectangles, three shapes", 2, 3},
    };
    for (const Case& c : cases) {
        DeleteAllRoisCmd(&d, 0);
        ASSERT_EQ(gServer.settings[0].roicount, 0) << c.label;
        ASSERT_EQ(gServer.settings[0].proicount, 0u) << c.label;
        // Rectangles over rows 2k .. 2k + 1, squares of 5 x 5 cells side by side.
        for (int k = 0; k < c.rectangles; ++k) {
            int32_t index = -1;
            ASSERT_EQ(AddRectRoi(0, static_cast<uint32_t>(2 * k * 64), static_cast<uint32_t>((2 * k + 2) * 64), &index),
                      AddRoiResult::Added)
                << c.label;
        }
        std::vector<int> shapes;
        for (int k = 0; k < c.shapes; ++k) {
            const int32_t x = 10 + 8 * k;
            const int32_t square[] = {x, 30, x + 5, 30, x + 5, 35, x, 35, x, 30};
            const int32_t five[] = {5};
            const int handle = gFrame.proi.CreateProi(0, 3, 5, 1, square, five, 4096, 64);
            ASSERT_GE(handle, 0x10000) << c.label;
            shapes.push_back(handle);
        }
        ASSERT_EQ(gServer.settings[0].proicount, static_cast<uint32_t>(c.shapes)) << c.label;
        // The library's table order is the order of its slots.
        std::sort(shapes.begin(), shapes.end(), [](int a, int b) { return (a & 0xFFFF) < (b & 0xFFFF); });
        const auto selection = [&]() -> std::string {
            if (d.selectedShapeRoi >= 0x10000) {
                const auto at = std::find(shapes.begin(), shapes.end(), d.selectedShapeRoi);
                return at == shapes.end() ? "unknown shape" : "shape " + std::to_string(at - shapes.begin());
            }
            if (d.selectedShapeRoi >= 0) return "rectangle " + std::to_string(d.selectedRoi);
            return "none";
        };
        // Where the display marks the selection (its region channels x1, y1, x2, y2) and where
        // Region > Edit... lists it: the rectangle editor's line, or the shape's surrounding
        // rectangle as the library keeps it.
        const std::vector<RoiRectEditLine> listed = ReadRoiRectLines(0, false);
        const auto marked = [&]() -> std::string {
            if (!(d.rubberFlags & 2)) return "nothing";
            char text[64];
            std::snprintf(text, sizeof text, "%d,%d..%d,%d", d.rubberChannels[0], d.rubberChannels[1],
                          d.rubberChannels[2], d.rubberChannels[3]);
            // A rectangle is drawn over its own rows, not as a band over the whole height.
            if (d.selectedShapeRoi >= 0 && d.selectedShapeRoi < 0x10000) {
                const PixelPoint a = CellCenter(d, d.rubberChannels[0], d.rubberChannels[1]);
                const PixelPoint b = CellCenter(d, d.rubberChannels[2], d.rubberChannels[3]);
                if (d.rubberRect[1] != std::min(a.y, b.y) || d.rubberRect[3] != std::max(a.y, b.y))
                    return std::string(text) + " drawn over rows " + std::to_string(d.rubberRect[1]) + ".." +
                           std::to_string(d.rubberRect[3]);
            }
            return text;
        };
        const auto edited = [&]() -> std::string {
            char text[64];
            if (d.selectedShapeRoi >= 0x10000) {
                ProiEntry* entry = nullptr;
                if (!gFrame.proi.GetRoi(d.selectedShapeRoi & 0xFFFF, &entry) || !entry) return "no shape";
                const ProiRect& b = entry->desc.bounds;
                std::snprintf(text, sizeof text, "%d,%d..%d,%d", b.left, b.bottom, b.right - 1, b.top - 1);
                return text;
            }
            if (d.selectedShapeRoi < 0) return "nothing";
            if (d.selectedRoi < 0 || d.selectedRoi >= static_cast<int>(listed.size())) return "no line";
            const RoiRectEditLine& l = listed[static_cast<size_t>(d.selectedRoi)];
            std::snprintf(text, sizeof text, "%d,%d..%d,%d", l.x1, l.y1, l.x2, l.y2);
            return text;
        };
        // The ring: every rectangle, every shape, then no selection.
        std::vector<std::string> ring;
        for (int k = 0; k < c.rectangles; ++k) ring.push_back("rectangle " + std::to_string(k));
        for (int k = 0; k < c.shapes; ++k) ring.push_back("shape " + std::to_string(k));
        ring.push_back("none");
        // As made, and after a restart: the server's settings read again hold no shaped-ROI
        // count (its records never count them), while the library has the ROIs back.
        for (const char* when : {"as made", "after a restart"}) {
            SCOPED_TRACE(std::string(c.label) + ", " + when);
            if (std::string(when) != "as made") {
                gServer.settings[0].proicount = 0;
                d.regShape = 1; // the region tool as "/regshape=" starts it: an x band
                d.rubberChannels[0] = d.rubberChannels[1] = 0;
                d.rubberChannels[2] = d.rubberChannels[3] = 63; // a region over the whole map
            }
            d.selectedShapeRoi = -1;
            d.selectedRoi = 0;
            std::vector<std::string> forward, backward;
            for (size_t k = 0; k < ring.size(); ++k) {
                Key(VK_ADD);
                forward.push_back(selection());
                // A selected ROI is marked where the editors list it; a shape by its
                // surrounding rectangle.
                EXPECT_EQ(marked(), edited()) << forward.back();
                if (d.selectedShapeRoi >= 0x10000) {
                    EXPECT_EQ(d.shape.points, 5) << forward.back();
                }
            }
            EXPECT_EQ(forward, ring);
            std::vector<std::string> back(ring.rbegin() + 1, ring.rend());
            back.push_back("none");
            for (size_t k = 0; k < ring.size(); ++k) {
                Key(VK_SUBTRACT);
                backward.push_back(selection());
                EXPECT_EQ(marked(), edited()) << backward.back();
            }
            EXPECT_EQ(backward, back);
        }
    }
    DeleteAllRoisCmd(&d, 0);
}

// Black text in the status bar right of its usual field: a shape's hint, in the longer frame of
// a help line.
int HintPixels()
{
    const Pixels p = ReadClient(gFrame.statusBar);
    return p.Count(0x000000, 140, 3, p.width, p.height - 4);
}

TEST_F(RoiDrawingTest, WhileAShapeIsOpenTheOtherDisplaysGoOnLiveAndTheStatusBarSaysHowToFinishIt)
{
    ToMap();
    DisplayRecord& d = D();
    OpenSpectrumDisplay(0);
    ASSERT_EQ(run_->Displays().size(), 2u);
    const HWND other = run_->Displays()[1] == window_ ? run_->Displays()[0] : run_->Displays()[1];
    // A run is followed live.
    ASSERT_EQ(peer_.Send("status 0 1 5000"), 0);
    gUpdate.liveUpdate = gUpdate.runningAtTick = 1;
    DrawIntoCanvas();
    EXPECT_EQ(HintPixels(), 0);
    d.regShape = 4;
    Mouse(WM_RBUTTONDOWN, At({32, 32}));
    MoveTo({40, 32});
    ASSERT_TRUE(DrawingShape(d));
    const std::vector<uint32_t> drawing = Canvas();
    EXPECT_EQ(gUpdate.liveUpdate, 1) << "the live update goes on";
    EXPECT_GT(HintPixels(), 0) << "the status bar says how to finish";
    // New counts come: the other display follows at the next tick, the one drawn on waits.
    const double before = RecordOfWindow(other)->visibleSum;
    ASSERT_EQ(peer_.Send("fill 0 flat 7"), 0);
    UpdateTimerProc(nullptr, 0, 0, 0);
    EXPECT_EQ(RecordOfWindow(other)->visibleSum, 7.0 * 4096) << before;
    EXPECT_EQ(Changed(Canvas(), drawing), 0);
    // A paint of the window (another one moved away) keeps the outline, so that End finishes it.
    PaintDisplay(d);
    EXPECT_EQ(Changed(Canvas(), drawing), 0);
    Key(VK_END);
    EXPECT_FALSE(DrawingShape(d));
    EXPECT_EQ(HintPixels(), 0);
    ExpectCells(Create(), {{32, 32}, {38, 32}}, {{42, 32}, {32, 42}});
}

TEST_F(RoiDrawingTest, AMenuCommandEndsAnOpenShapeAsEndDoesAndANoticeOfTheServerDoesNot)
{
    ToMap();
    DisplayRecord& d = D();
    DrawIntoCanvas();
    // A circle of radius 8 around (32, 32); the server's notice of a temperature leaves it open.
    d.regShape = 4;
    Mouse(WM_RBUTTONDOWN, At({32, 32}));
    MoveTo({40, 32});
    SendMessageA(gFrame.frame, WM_COMMAND, 145, 0);
    EXPECT_TRUE(DrawingShape(d));
    // Region > Create: the circle ends as with End, then becomes the ROI.
    ExpectCells(Create(), {{32, 32}, {38, 32}, {32, 26}}, {{42, 32}, {32, 42}, {22, 22}});
    EXPECT_EQ(d.rubberFlags & 4, 0);
    EXPECT_NE(GetCapture(), window_);
    // A ring before its third point cannot end: a menu command takes it away.
    d.regShape = 5;
    Mouse(WM_RBUTTONDOWN, At({20, 20}));
    MoveTo({26, 20});
    ASSERT_TRUE(DrawingShape(d));
    const std::vector<uint32_t> ring = Canvas();
    SendMessageA(gFrame.frame, WM_COMMAND, 1009, 0); // Region > Shape > X-slice
    EXPECT_EQ(d.rubberFlags & 4, 0);
    EXPECT_EQ(d.shape.points, 0);
    EXPECT_NE(GetCapture(), window_);
    EXPECT_EQ(HintPixels(), 0);
    // Its outline went with it.
    EXPECT_GT(Changed(Canvas(), ring), 0);
    EXPECT_EQ(d.regShape, 1);
}

} // namespace
