// The curve plotters as drawing commands: which plotter draws, the points of each curve type,
// the column values of the compressing plotter and the live autoscale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ColorTable.h"
#include "CurvePlot.h"
#include "DisplayFixture.h"
#include "UpdateState.h"

namespace {

class RecordingCanvas : public CurveCanvas {
public:
    void BeginSegment(uint32_t color) override { ops.push_back("B" + std::to_string(color)); }
    void EndSegment() override { ops.push_back("E"); }
    void MoveTo(int32_t x, int32_t y) override { ops.push_back("M" + Point(x, y)); }
    void LineTo(int32_t x, int32_t y) override { ops.push_back("L" + Point(x, y)); }
    void FillSquare(int32_t l, int32_t t, int32_t side) override
    {
        ops.push_back("S" + Point(l, t) + "/" + std::to_string(side));
    }
    double PixelAspect() const override { return 1.0; }
    std::string Joined() const
    {
        std::string s;
        for (const std::string& op : ops) s += (s.empty() ? "" : " ") + op;
        return s;
    }
    std::vector<std::string> ops;

private:
    static std::string Point(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }
};

class CurvePlotTest : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        for (int k = 0; k < 16; ++k) gColors.S[k] = 100 + k;
    }
    // A display of `counts` in a plot W x H, scale 0..upper, curve type `type`.
    DisplayRecord& Curve(std::vector<uint32_t> counts, int32_t W, int32_t H, double upper, uint32_t type)
    {
        SetSpectrum(0, std::move(counts));
        DisplayRecord& d = Record(1, 0, W, H);
        ShowRange(d, 0, d.channels, 0, upper);
        d.curveStyle = type;
        d.symbolSize = 2;
        d.pixelModes = PixelMode::Max;
        d.segColors[0] = 115;
        return d;
    }
    RecordingCanvas canvas_;
};

TEST_F(CurvePlotTest, EachCurveTypeOfTheStretchedPlotter)
{
    // Four channels in eight pixels: x = 0, 2, 4, 6 (and 8 at the end), half a channel 1;
    // scale 0..4 over 10 rows: y = 9 - trunc(v 10 / 5).
    struct Case {
        uint32_t type;
        const char* ops;
    };
    const Case cases[] = {
        {CurveHistogram, "M0,10 B115 L-1,10 M1,10 L1,5 L3,5 L3,0 L5,0 L5,1 L7,1 E"},
        {CurveSpline, "M0,10 B115 L0,10 L2,5 L4,0 L6,1 E"},
        {CurveLines, "M0,10 B115 M2,10 L2,5 M4,10 L4,0 M6,10 L6,1 M8,10 E"},
        {CurveDot, "B115 S0,3/2 S4,-1/2 E"}, // cell 6 x 6: left x - 2, top y - 2
    };
    for (const Case& c : cases) {
        DisplayRecord& d = Curve({0, 2, 5, 4}, 8, 10, 4, c.type);
        canvas_.ops.clear();
        PaintCurveArea(d, canvas_);
        EXPECT_EQ(canvas_.Joined(), c.ops) << c.type;
    }
}

TEST_F(CurvePlotTest, ThePixelModesChooseTheCompressedCurves)
{
    DisplayRecord& d = Curve(std::vector<uint32_t>(1000, 1), 400, 100, 10, CurveSpline);
    d.pixelModes = PixelMode::Min | PixelMode::Max | PixelMode::Mean;
    PaintCurveArea(d, canvas_);
    std::vector<std::string> colors;
    for (const std::string& op : canvas_.ops)
        if (op[0] == 'B') colors.push_back(op);
    EXPECT_EQ(colors, (std::vector<std::string>{"B103", "B102", "B115"})); // minimum, mean, maximum
    // The same display at 1000 pixels draws one curve with the stretched plotter.
    DisplayRecord& wide = Curve(std::vector<uint32_t>(1000, 1), 1000, 100, 10, CurveSpline);
    wide.pixelModes = 7;
    PaintCurveArea(wide, canvas_);
    canvas_.ops.clear();
    PaintCurveArea(wide, canvas_);
    EXPECT_EQ(std::count(canvas_.ops.begin(), canvas_.ops.end(), "B115"), 1);
    EXPECT_EQ(std::count_if(canvas_.ops.begin(), canvas_.ops.end(), [](auto& s) { return s[0] == 'L'; }), 1000);
}

TEST_F(CurvePlotTest, ColumnValuesOfTheCompressingPlotter)
{
    // Twenty channels in four pixels: columns 1, 2, 3 cover channels 0-4, 5-9, 10-14; column 0 is
    // empty and channels 15-19 are not shown. Scale 0..99 over 100 rows: y = 100 - v.
    const std::vector<uint32_t> counts = {0, 3, 5, 0, 0, 8, 8, 9, 1, 8, 0, 0, 0, 0, 0, 90, 90, 90, 90, 90};
    struct Case {
        int mode;
        const char* ops;
    };
    const Case cases[] = {
        {2, "M0,100 B115 L-1,100 L0,95 L1,91 L2,100 L3,100 E"},
        {1, "M0,100 B102 L-1,100 L0,96 L1,94 L2,100 L3,100 E"},  // means of the values >= 1: 4, 6.8
        {0, "M0,100 B103 L-1,0 L0,100 L1,99 L2,100 L3,100 E"},   // the empty run's minimum lies above
    };
    for (const Case& c : cases) {
        DisplayRecord& d = Curve(counts, 4, 100, 99, CurveSpline);
        canvas_.ops.clear();
        PlotCurveCompressed(d, canvas_, c.mode);
        EXPECT_EQ(canvas_.Joined(), c.ops) << c.mode;
    }
    // A mean over values all below "/threshold=" is 0.
    gOptions.threshold = 10;
    DisplayRecord& d = Curve(counts, 4, 100, 99, CurveSpline);
    canvas_.ops.clear();
    PlotCurveCompressed(d, canvas_, 1);
    EXPECT_EQ(canvas_.Joined(), "M0,100 B102 L-1,100 L0,100 L1,100 L2,100 L3,100 E");
}

TEST_F(CurvePlotTest, LiveAutoscaleRaisesTheVisibleScale)
{
    struct Case {
        int scaletype;
        int autoscmin;
        double upper;
        int32_t lower;
    };
    const Case cases[] = {
        {kScaleLinear, 0, 10134, 0},   // one leading unit above twice the maximum
        {kScaleLog, 0, 10000, 0},
        {kScaleLinear, 1, 5567, 100},  // 100 + AddLeadingUnit(4467)
    };
    std::vector<uint32_t> counts(50, 100);
    counts[20] = 4567;
    for (const Case& c : cases) {
        gUpdate.liveUpdate = 1;
        DisplayRecord& d = Curve(counts, 100, 100, 40, CurveSpline);
        d.scale.scaletype = c.scaletype;
        d.scale.autoscmin = c.autoscmin;
        d.fullRedraw = 0;
        PaintCurveArea(d, canvas_);
        EXPECT_DOUBLE_EQ(d.view.upper, c.upper) << c.scaletype << c.autoscmin;
        EXPECT_EQ(d.view.lower, c.lower);
        EXPECT_DOUBLE_EQ(d.view.span, c.upper - c.lower + 1);
        EXPECT_DOUBLE_EQ(d.full.upper, c.upper);
        EXPECT_EQ(d.fullRedraw, 1);
    }
}

TEST_F(CurvePlotTest, WithoutAcquisitionOnlyTheFullMaximumGrows)
{
    std::vector<uint32_t> counts(50, 10);
    counts[7] = 4567;
    DisplayRecord& d = Curve(counts, 100, 100, 100, CurveSpline);
    d.full.upper = 5000;
    d.scaleScroll = reinterpret_cast<WindowHandle>(uintptr_t{0x77});
    d.fullRedraw = 0;
    PaintCurveArea(d, canvas_);
    EXPECT_DOUBLE_EQ(d.view.upper, 100);
    EXPECT_DOUBLE_EQ(d.full.upper, 10134);
    EXPECT_DOUBLE_EQ(d.full.span, 10135);
    EXPECT_EQ(d.scopeStep, 633);
    EXPECT_EQ(d.scalePos, (10134 - 100) * 1000 / 10135);
    ASSERT_EQ(gSeamFake.scrollPositions.size(), 1u);
    EXPECT_EQ(gSeamFake.scrollPositions[0].second, d.scalePos);
    // A logarithmic scale's position with a lower value of 0.
    DisplayRecord& l = Curve(counts, 100, 100, 100, CurveSpline);
    l.scale.scaletype = kScaleLog;
    l.fullRedraw = 1;
    PaintCurveArea(l, canvas_);
    EXPECT_DOUBLE_EQ(l.full.upper, 10000);
    EXPECT_EQ(l.scalePos, 0); // ln(F / 0) is infinite
}

TEST_F(CurvePlotTest, LogarithmicMappingAndOutOfScaleValues)
{
    // Lower 0: base 0.1, so a count of 1 lies one decade above the bottom row H - 1.
    DisplayRecord& d = Curve({1, 0, 1000}, 3, 100, 999, CurveLines);
    d.scale.scaletype = kScaleLog;
    PaintCurveArea(d, canvas_);
    const int32_t y = static_cast<int32_t>(99 - 100 / std::log10(9990.0));
    EXPECT_EQ(canvas_.Joined(), "M0,100 B115 L0," + std::to_string(y) +
                                    " M1,100 M2,100 L2,0 M3,100 E");
}

TEST_F(CurvePlotTest, NothingIsDrawnWithoutTheServersData)
{
    DisplayRecord& d = Curve({1, 2, 3}, 10, 10, 5, CurveSpline);
    gServer.connected = 0;
    PaintCurveArea(d, canvas_);
    EXPECT_TRUE(canvas_.ops.empty());
}

TEST_F(CurvePlotTest, SymbolCells)
{
    EXPECT_EQ(ComputeSymbolCell(1.0, 0, 2, 400, 300), 6u | 6u << 16);
    EXPECT_EQ(ComputeSymbolCell(1.0, 0, 0x8000 + 10, 400, 300), 32u | 32u << 16);
    EXPECT_EQ(ComputeSymbolCell(1.0, 0, 0x0305, 400, 300), 11u | 11u << 16);
    EXPECT_EQ(ComputeSymbolCell(2.0, 0, 2, 400, 300), 6u | 12u << 16);
}

TEST_F(CurvePlotTest, ComparedDisplaysAndSecondHalvesInTheirItemColours)
{
    // Display 1 (spectrum 0) with displays 2 and 3 on its compare list, each a spectrum of its own.
    DisplayRecord& d = Curve(std::vector<uint32_t>(10, 1), 100, 50, 10, CurveSpline);
    SetSpectrum(1, std::vector<uint32_t>(10, 2));
    SetSpectrum(2, std::vector<uint32_t>(10, 3));
    DisplayRecord& a = Record(2, 1, 100, 50);
    DisplayRecord& b = Record(3, 2, 100, 50);
    a.curveStyle = b.curveStyle = CurveSpline;
    d.compareList[1] = 2;
    d.compareList[2] = 3;
    d.compareList[3] = -1;
    PaintCurveArea(d, canvas_);
    const auto colorsAndFirstPoints = [&] {
        std::vector<std::string> out;
        for (size_t i = 0; i < canvas_.ops.size(); ++i)
            if (canvas_.ops[i][0] == 'B') out.push_back(canvas_.ops[i] + " " + canvas_.ops[i + 1]);
        return out;
    };
    // Own curve in the segment colour, then S[14] and S[13]: counts 1, 2 and 3 at their rows
    // 49 - trunc(v 50 / 11).
    EXPECT_EQ(colorsAndFirstPoints(), (std::vector<std::string>{"B115 L0,45", "B114 L0,40", "B113 L0,36"}));
    // An entry naming no display ends the walk; so does a -1 at once.
    canvas_.ops.clear();
    d.compareList[1] = 9;
    PaintCurveArea(d, canvas_);
    EXPECT_EQ(colorsAndFirstPoints(), (std::vector<std::string>{"B115 L0,45"}));
    // A first-half display draws its second half in S[14] on top of its own curve.
    SetSpectrum(0, {1, 1, 1, 1, 1, 5, 5, 5, 5, 5});
    DisplayRecord& h = Record(4, 0, 100, 50);
    h.derivedKind = DerivedKind::FirstHalf;
    h.rowLength = 5;
    h.channels = 10;
    ShowRange(h, 0, 5, 0, 10);
    h.curveStyle = CurveSpline;
    h.segColors[0] = 115;
    h.compareList[0] = 4;
    canvas_.ops.clear();
    PaintCurveArea(h, canvas_);
    EXPECT_EQ(colorsAndFirstPoints(), (std::vector<std::string>{"B115 L0,45", "B114 L0,27"}));
}

TEST_F(CurvePlotTest, TheCompressedPlotterOverlaysInTheDrawnDisplaysScaleType)
{
    DisplayRecord& d = Curve(std::vector<uint32_t>(1000, 1), 100, 50, 10, CurveSpline);
    SetSpectrum(1, std::vector<uint32_t>(1000, 4));
    DisplayRecord& a = Record(2, 1, 100, 50);
    a.curveStyle = CurveSpline;
    d.compareList[1] = 2;
    d.compareList[2] = -1;
    d.pixelModes = PixelMode::Min | PixelMode::Max;
    PaintCurveArea(d, canvas_);
    std::vector<std::string> colors;
    for (const std::string& op : canvas_.ops)
        if (op[0] == 'B') colors.push_back(op);
    // Minimum: own curve in S[3], the compared one in S[14]; maximum: segment colour, S[14].
    EXPECT_EQ(colors, (std::vector<std::string>{"B103", "B114", "B115", "B114"}));
}

} // namespace
