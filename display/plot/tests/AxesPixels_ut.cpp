// The axes and the cursor marker, pixel by pixel, drawn by GDI in the test's process: the frame
// outside the plot, ticks and grid lines where the layout puts them on linear and logarithmic
// single views and on a MAP view, and the marker's two images combined over the plot.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Axes.h"
#include "ColorTable.h"
#include "DisplayRecord.h"
#include "DisplayState.h"
#include "DisplayTestSupport.h"
#include "PlotPixelsFixture.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "Options.h"
#include "PlotState.h"
#include "ReadoutLines.h"
#include "Redraw.h"
#include "resource.h"
#include "ServerData.h"

namespace {

using vorlix_test::PixelOf;

constexpr COLORREF kFrameColor = RGB(255, 0, 255);
constexpr COLORREF kTickColor = RGB(0, 0, 255);
constexpr COLORREF kGridColor = RGB(0, 160, 0);
constexpr COLORREF kBack = RGB(255, 255, 255);

// Colour items: the background white, the others grey-green.
COLORREF AxesItemColor(int k)
{
    return k == 0 ? kBack : RGB(10 * k, 50, 50);
}

class AxesPixelsTest : public vorlix_test::PlotPixelsFixture {
protected:
    void SetUp() override
    {
        SetUpPlot(AxesItemColor, 0);
        gColors.AxisFrame = kFrameColor;
        gColors.AxisTick = kTickColor;
        gColors.AxisGrid = kGridColor;
        screen_ = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen_);
    }
    void TearDown() override
    {
        if (old_) SelectObject(dc_, old_);
        if (bitmap_) DeleteObject(bitmap_);
        DeleteDC(dc_);
        ReleaseDC(nullptr, screen_);
        DeleteCursorMarker(d_);
        DeleteObject(gFrame.markerImages[0]);
        DeleteObject(gFrame.markerImages[1]);
        gFrame.markerImages[0] = gFrame.markerImages[1] = nullptr;
        TearDownPlot();
    }
    // A W x H surface filled with `fill`, selected into dc_.
    void Surface(int W, int H, COLORREF fill)
    {
        if (old_) SelectObject(dc_, old_);
        if (bitmap_) DeleteObject(bitmap_);
        bitmap_ = CreateCompatibleBitmap(screen_, W, H);
        old_ = SelectObject(dc_, bitmap_);
        HBRUSH brush = CreateSolidBrush(fill);
        RECT all{0, 0, W, H};
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    vorlix_test::Pixels Read()
    {
        SelectObject(dc_, old_);
        vorlix_test::Pixels p = vorlix_test::ReadBitmap(bitmap_);
        SelectObject(dc_, bitmap_);
        return p;
    }
    // A single view of `channels` channels in a plot of W x H at (L, T), counts lower .. upper.
    void Display(int32_t channels, int32_t L, int32_t T, int32_t W, int32_t H, int32_t lower, double upper)
    {
        d_ = DisplayRecord{};
        d_.channels = channels;
        d_.scale.scaletype = kScaleLinear;
        d_.full = DisplayRegion{0, channels - 1, channels, L, L + W - 1, W, 0, 0, 1, T, T + H - 1, H, lower,
                                upper - lower + 1, upper};
        d_.view = d_.full;
        d_.axis = gOptions.axisTemplate;
        d_.iso = kIsoDefaults;
    }

    HDC screen_ = nullptr;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

TEST_F(AxesPixelsTest, FrameLiesOutsideThePlot)
{
    struct Case {
        int style, xDepth, yDepth;
        int top, bottom, left, right; // the lines' centre rows and columns
    } const cases[] = {
        // width 1: hx = hy = 1: top line at T - 1, bottom at T + H, left at L - 1, right at L + W.
        {1, 1, 1, 19, 70, 39, 140},
        // width 3: hx = hy = 2 (odd widths round up): bottom at T + H + hx - 1, right at L + W - 1 + hy.
        // (Even widths are left out: where GDI puts the extra pixel of a 2-pixel pen differs.)
        {1, 3, 3, 18, 71, 38, 141},
        // L-shape: only left and bottom.
        {2, 1, 1, 19, 70, 39, 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style * 100 + c.xDepth * 10 + c.yDepth);
        Surface(200, 100, kBack);
        Display(100, 40, 20, 100, 50, 0, 100);
        d_.axis.FrameStyle = c.style;
        d_.axis.FramexDepth = c.xDepth;
        d_.axis.FrameyDepth = c.yDepth;
        gScreenOutput = 1;
        DrawAxisFrame(dc_, d_);
        const vorlix_test::Pixels p = Read();
        const uint32_t frame = PixelOf(kFrameColor);
        EXPECT_EQ(p.at(90, c.bottom), frame);
        EXPECT_EQ(p.at(c.left, 45), frame);
        EXPECT_EQ(p.at(90, c.top) == frame, c.style == 1);
        EXPECT_EQ(p.at(c.right, 45) == frame, c.style == 1);
        // Nothing of the frame inside the plot.
        EXPECT_EQ(p.Count(frame, 40, 20, 140, 70), 0);
    }
}

TEST_F(AxesPixelsTest, LinearTicksAndGridWhereTheLayoutPutsThem)
{
    // 100 channels in 500 pixels: x ticks every 50 pixels; counts 0 .. 99 in 200 pixels.
    Surface(500, 200, kBack);
    Display(100, 0, 0, 500, 200, 0, 99);
    d_.axis.xbTickTop = 1;
    d_.axis.xbTickBottom = 0;
    d_.axis.ybTickRight = 1;
    d_.axis.xbGrid = 1;
    d_.axis.ybGrid = 1;
    d_.axis.xGridStyle = PS_SOLID;
    d_.axis.yGridStyle = PS_SOLID;
    CalcXAxisLabels(d_, AxisInputs{7, 14});
    CalcYAxisLabels(d_, AxisInputs{7, 14});
    ASSERT_EQ(d_.axis.xStep, 10);
    DrawTicksAndGrid(dc_, d_, true, true, false);
    const vorlix_test::Pixels p = Read();
    const uint32_t tick = PixelOf(kTickColor), grid = PixelOf(kGridColor);
    const int t = d_.axis.xTickSize; // 4
    for (int x = 50; x < 500; x += 50) {
        // Top ticks hang t pixels from the top edge (the y grid's top line crosses row 0); the
        // x grid runs below them.
        EXPECT_EQ(p.at(x, 1), tick) << x;
        EXPECT_EQ(p.at(x, t - 1), tick) << x;
        EXPECT_EQ(p.at(x, 100), grid) << x;
    }
    // No tick or grid line between the steps; no grid line at x = 0 (the range starts there).
    EXPECT_EQ(p.Count(tick, 51, 0, 99, 200), 0);
    EXPECT_EQ(p.Count(grid, 0, 1, 1, 19), 0);
    // Horizontal grid lines and right ticks at H - trunc((v - low) / range x H + 0.5).
    const double range = d_.axis.yHigh - d_.axis.yLow;
    for (int k = 1; k < d_.axis.yCount; ++k) {
        const double v = d_.axis.yFirst + k * d_.axis.yStep;
        if (v > d_.axis.yHigh) break;
        const int y = 200 - static_cast<int>((v - d_.axis.yLow) / range * 200 + 0.5);
        EXPECT_EQ(p.at(250, y), grid) << v;
        EXPECT_EQ(p.at(499, y), tick) << v;
    }
}

TEST_F(AxesPixelsTest, LogarithmicTicksAtDecadesAndTheirMultiples)
{
    // Counts 1 .. 1e5 in 300 pixels: 60 pixels a decade, minor ticks at 2 .. 9 of each.
    Surface(100, 301, kBack);
    Display(100, 0, 0, 100, 300, 1, 1e5);
    d_.scale.scaletype = kScaleLog;
    d_.axis.xbTickTop = 0;
    d_.axis.ybTickRight = 0;
    d_.axis.ybTickLeft = 1;
    d_.axis.yTickSize = 8;
    CalcYAxisLabels(d_, AxisInputs{7, 14});
    ASSERT_EQ(d_.axis.yMinor, 10);
    DrawTicksAndGrid(dc_, d_, false, true, false);
    const vorlix_test::Pixels p = Read();
    const uint32_t tick = PixelOf(kTickColor);
    for (int decade = 0; decade < 5; ++decade) {
        const int major = 300 - 60 * (decade + 1);
        EXPECT_EQ(p.at(7, major), tick) << decade; // major: 8 long
        for (int j = 2; j <= 9; ++j) {
            const int y = 300 - (static_cast<int>(std::log10(static_cast<double>(j)) * 60) + 60 * decade);
            if (j == 10) continue;
            EXPECT_EQ(p.at(0, y), tick) << decade << " " << j;
            EXPECT_NE(p.at(5, y), tick) << decade << " " << j; // minor: 4 long
        }
    }
}

TEST_F(AxesPixelsTest, MapFrameAndTicksOnThePlotBitmap)
{
    // A MAP view's frame in the window and its ticks on the plot: 64 x 64 cells in 256 pixels.
    Surface(400, 400, kBack);
    Display(64 * 64, 60, 40, 256, 256, 0, 100);
    d_.viewKind = ViewMap;
    d_.view.xCount = d_.full.xCount = 64;
    d_.view.xLast = d_.full.xLast = 63;
    d_.view.yCount = d_.full.yCount = 64;
    d_.view.yLast = d_.full.yLast = 63;
    DrawAxisFrame(dc_, d_);
    CalcXAxisLabels(d_, AxisInputs{7, 14});
    CalcYAxisLabels(d_, AxisInputs{7, 14});
    DrawTicksAndGrid(dc_, d_, true, true, false, false);
    const vorlix_test::Pixels p = Read();
    const uint32_t frame = PixelOf(kFrameColor), tick = PixelOf(kTickColor);
    EXPECT_EQ(p.at(100, 39), frame);
    EXPECT_EQ(p.at(100, 296), frame);
    EXPECT_EQ(p.at(59, 100), frame);
    EXPECT_EQ(p.at(316, 100), frame);
    // Rows 0 .. 63 extended to 64 over 256 pixels: x ticks at 4 pixels a cell from the plot's left.
    for (const Tick& k : XTicks(d_.axis, 256)) {
        if (k.major) {
            EXPECT_EQ(p.at(60 + k.pos, 40), tick) << k.pos;
        }
    }
    for (const Tick& k : YTicks(d_.axis, 256, true)) {
        if (k.major && k.pos < 256) {
            EXPECT_EQ(p.at(60 + 255, 40 + k.pos), tick) << k.pos;
        }
    }
}

// Labels drawn where longer ones stood: a y range label (right-aligned), y tick labels at new
// ticks, and a MAP legend whose labels got shorter, each against the same labels drawn alone.
class LabelsPixelsTest : public AxesPixelsTest {
protected:
    void SetUp() override
    {
        AxesPixelsTest::SetUp();
        TearDownPlot();
        SetUpPlot(AxesItemColor, 5);
        gColors.TxtFg = RGB(0, 0, 0);
        gColors.TxtBg = RGB(230, 230, 200);
        gScreenOutput = 1;
    }
    // The labels of a display of counts 0 .. upper (a MAP's legend up to `upper`).
    void Draw(bool map, bool ticks, double upper)
    {
        Display(100, 110, 40, 150, 150, 0, upper);
        d_.axis.ybTickLeft = ticks ? 1 : 0;
        if (map) {
            d_.viewKind = ViewMap;
            d_.scale.colsctype = 1;
            DrawColorScale(dc_, d_);
            return;
        }
        CalcYAxisLabels(d_, AxisInputs{7, 14});
        DrawAxisLabels(dc_, d_, false, true, false);
    }
};

TEST_F(LabelsPixelsTest, ShorterLabelsLeaveNothingOfTheLongerOnesBefore)
{
    struct Case {
        const char* what;
        bool map, ticks;
        double longer, shorter;
    } const cases[] = {
        {"y range labels", false, false, 27289, 7289},
        {"y tick labels", false, true, 275592, 51102},
        {"legend labels", true, false, 4700000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Surface(480, 260, kBack);
        Draw(c.map, c.ticks, c.shorter);
        const vorlix_test::Pixels alone = Read();
        Surface(480, 260, kBack);
        Draw(c.map, c.ticks, c.longer);
        const vorlix_test::Pixels first = Read();
        Draw(c.map, c.ticks, c.shorter);
        const vorlix_test::Pixels over = Read();
        ASSERT_NE(first.data, alone.data) << "the longer labels differ";
        int differing = 0;
        for (size_t i = 0; i < over.data.size(); ++i) differing += over.data[i] != alone.data[i];
        EXPECT_EQ(differing, 0);
    }
}

class CursorMarkerTest : public AxesPixelsTest {
protected:
    void Marker()
    {
        gFrame.markerImages[0] = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_MARKER_OR));
        gFrame.markerImages[1] = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_MARKER_AND));
        ASSERT_TRUE(gFrame.markerImages[0] && gFrame.markerImages[1]);
        CreateCursorMarker(d_);
        d_.windowDC = dc_;
    }
    // The expected pixel of the marker's 16 x 32 cell at (col, row) over `under`.
    static uint32_t Expected(int col, int row, uint32_t under)
    {
        const bool red = (col == 7 || col == 8) && row >= 6 && row <= 30;
        const bool white = (col >= 7 && col <= 9 && row >= 5 && row <= 29) || ((col == 7 || col == 8) && row == 30);
        if (red) return 0xFF0000;
        return white ? 0xFFFFFF : under;
    }
};

TEST_F(CursorMarkerTest, TheTwoImagesCombineOverLightAndDarkPlots)
{
    for (COLORREF under : {RGB(0, 0, 0), RGB(200, 220, 240)}) {
        Surface(200, 120, under);
        Display(100, 0, 0, 200, 120, 0, 100);
        Marker();
        d_.cursorFlags = 1;
        d_.cursorChannel[0] = 50;
        d_.cursorValue = 40;
        d_.cursorPix[0] = 100;
        d_.cursorPix[1] = 80;
        const vorlix_test::Pixels before = Read();
        DrawCursorMarker(d_, 1);
        EXPECT_EQ(d_.cursorFlags & 2, 2);
        const vorlix_test::Pixels p = Read();
        const int x0 = 100 - 6, y0 = 80 - 30; // the hot spot (6, 30) on the cursor point
        for (int row = 0; row < 32; ++row)
            for (int col = 0; col < 16; ++col)
                ASSERT_EQ(p.at(x0 + col, y0 + row), Expected(col, row, PixelOf(under))) << col << "," << row;
        EXPECT_EQ(p.Count(0xFF0000, 0, 0, 200, 120), 2 * 25);
        // Removed, the plot is as it was.
        DrawCursorMarker(d_, 0);
        EXPECT_EQ(Read().data, before.data);
        DeleteCursorMarker(d_);
        DeleteObject(gFrame.markerImages[0]);
        DeleteObject(gFrame.markerImages[1]);
        gFrame.markerImages[0] = gFrame.markerImages[1] = nullptr;
        d_ = DisplayRecord{};
    }
}

TEST_F(CursorMarkerTest, ACursorOutsideTheVisibleRangeDrawsNone)
{
    Surface(200, 120, RGB(0, 0, 0));
    Display(100, 0, 0, 200, 120, 0, 100);
    Marker();
    d_.cursorFlags = 3;
    d_.cursorChannel[0] = 50;
    d_.cursorValue = 150; // above the visible count range
    d_.cursorPix[0] = 100;
    d_.cursorPix[1] = 60;
    const vorlix_test::Pixels before = Read();
    DrawCursorMarker(d_, 1);
    EXPECT_EQ(d_.cursorFlags & 2, 0);
    EXPECT_EQ(Read().data, before.data);
    // The marker is clipped to the plot: a cursor at the plot's top draws nothing above it.
    Surface(200, 120, RGB(0, 0, 0));
    d_.full.yPixStart = d_.view.yPixStart = 40;
    d_.cursorValue = 50;
    d_.cursorPix[1] = 50;
    DrawCursorMarker(d_, 1);
    const vorlix_test::Pixels p = Read();
    EXPECT_EQ(p.Count(0xFF0000, 0, 0, 200, 40), 0);
    EXPECT_GT(p.Count(0xFF0000, 0, 40, 200, 120), 0);
}

TEST(NubisOffsetTest, ThresholdOffsetOfTheInputInvertedByItsPolarityBitAndShiftedByTheResolution)
{
    ResetDisplayState();
    ResetPlotState();
    ParseOptionLine("/device=NUBIS");
    SetOptionDefaults();
    gServer.compact.baseSpectra = 8;
    gServer.cdef.def.nmodules = 2;
    gServer.cdef.def.nbaseslots = 8;
    struct Case {
        int spectrum;      // module = spectrum % 2, input = spectrum / 2
        uint32_t periods;  // polarity bits 16 + input
        int32_t resolution;
        int32_t expected;
    } cases[] = {
        {0, 0, 3, 0x1234},                  // module A, input 0
        {0, 1u << 16, 3, 65535 - 0x1234},   // inverted
        {0, 1u << 17, 3, 0x1234},           // another input's bit
        {2, 1u << 17, 3, 65535 - 0x0567},   // input 1 inverted
        {2, 0, 1, 0x0567 >> 4},             // resolution 1: shifted by 5 - 1
        {8, 0, 3, 0},                       // above the base spectra
    };
    for (const Case& c : cases) {
        gServer.tav[0] = TAVSetting{};
        gServer.tav[0].vdac[1] = 0x1234u << 16;
        gServer.tav[0].vdac[2] = 0x0567u << 16;
        gServer.tav[0].periods = c.periods;
        gServer.cdef.resolution[0] = c.resolution;
        DisplayRecord d{};
        d.spectrum = c.spectrum;
        EXPECT_EQ(NubisCountOffset(d), c.expected) << c.spectrum << " " << c.periods;
    }
    ResetDisplayState();
    ResetPlotState();
}

} // namespace

