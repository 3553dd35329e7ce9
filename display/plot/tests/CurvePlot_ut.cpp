// The curve plotters as drawing commands: which plotter draws, the points of each curve type,
// the column values of the compressing plotter and the live autoscale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AnalysisState.h"
#include "ColorTable.h"
#include "CurvePlot.h"
#include "CustomTransform.h"
#include "DeviceFamily.h"
#include "PlotFixture.h"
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
    void ErrorBar(int32_t x, int32_t top, int32_t bottom) override
    {
        ops.push_back("R" + Point(x, top) + "," + std::to_string(bottom));
    }
    void BeginSymbols(CurveStyle style, uint32_t, int32_t, int32_t) override
    {
        symbols_ = (style & kCurveSymbolMask) != 0;
        if (symbols_) ops.push_back("Y");
    }
    void Symbol(int32_t left, int32_t top) override { ops.push_back("P" + Point(left, top)); }
    void EndSymbols() override
    {
        if (symbols_) ops.push_back("Z");
        symbols_ = false;
    }
    double PixelAspect() const override { return 1.0; }
    // The ops that start with one of the letters.
    std::string Only(const std::string& letters) const
    {
        std::string s;
        for (const std::string& op : ops)
            if (letters.find(op[0]) != std::string::npos) s += (s.empty() ? "" : " ") + op;
        return s;
    }
    std::string Joined() const
    {
        std::string s;
        for (const std::string& op : ops) s += (s.empty() ? "" : " ") + op;
        return s;
    }
    std::vector<std::string> ops;

private:
    static std::string Point(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }
    bool symbols_ = false;
};

class CurvePlotTest : public PlotFixture {
protected:
    void SetUp() override
    {
        PlotFixture::SetUp();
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
    // Twenty channels in four pixels: columns 1, 2, 3 cover channels 0-4, 5-9, 10-19 (the last
    // column runs to the last visible channel); column 0 is empty. Scale 0..99 over 100 rows:
    // y = 100 - v.
    const std::vector<uint32_t> counts = {0, 3, 5, 0, 0, 8, 8, 9, 1, 8, 0, 0, 0, 0, 0, 90, 90, 90, 90, 90};
    struct Case {
        int mode;
        const char* ops;
    };
    const Case cases[] = {
        {2, "M0,100 B115 L-1,100 L0,95 L1,91 L2,10 L3,10 E"},
        {1, "M0,100 B102 L-1,100 L0,96 L1,94 L2,10 L3,10 E"},    // means of the values >= 1: 4, 6.8, 90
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
    EXPECT_EQ(canvas_.Joined(), "M0,100 B102 L-1,100 L0,100 L1,100 L2,10 L3,10 E");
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

TEST_F(CurvePlotTest, EachCurveTypeOfTheAllChannelsPlotter)
{
    // Eight channels in four pixels, channel i at column min(trunc(i / 2 + 0.5), 3); channels up
    // to the one before the spectrum's last are drawn. Scale 0..9 over 10 rows: y = 10 - v.
    const std::vector<uint32_t> counts = {0, 2, 5, 4, 1, 12, 3, 2};
    struct Case {
        uint32_t type;
        const char* ops;
    };
    const Case cases[] = {
        {CurveSpline, "M0,10 B115 L-1,10 L0,8 L0,5 L1,6 L1,9 L3,0 L2,7 E"},
        {CurveHistogram,
         "M0,10 B115 L-1,10 L0,10 L0,8 L1,8 L1,5 L2,5 L1,5 L1,6 L2,6 L2,9 L3,9 L2,9 L2,0 L3,0 L3,7 L4,7 L3,7 E"},
        {CurveLines, "M0,10 B115 M0,10 M1,10 L1,8 M1,10 L1,5 M2,10 L2,6 M2,10 L2,9 M3,10 L3,0 M3,10 L3,7 E"},
        {CurveDot, "B115 S-1,8/2 S-1,5/2 S0,6/2 S0,9/2 S1,7/2 E"},
    };
    for (const Case& c : cases) {
        DisplayRecord& d = Curve(counts, 4, 10, 9, c.type);
        d.pixelModes = PixelMode::All;
        canvas_.ops.clear();
        PaintCurveArea(d, canvas_);
        EXPECT_EQ(canvas_.Joined(), c.ops) << c.type;
    }
    // Error bars at x - 1 from v + e to v - e, e the whole part of the root: before each point.
    DisplayRecord& d = Curve(counts, 4, 10, 9, CurveSpline | kCurveErrorBars);
    d.pixelModes = PixelMode::All;
    canvas_.ops.clear();
    PaintCurveArea(d, canvas_);
    EXPECT_EQ(canvas_.Only("R"), "R0,7,9 R0,3,7 R1,4,8 R1,8,10 R2,6,8");
    EXPECT_EQ(canvas_.ops[3], "R0,7,9");
    EXPECT_EQ(canvas_.ops[4], "L0,8");
}

TEST_F(CurvePlotTest, AllChannelsAutoscaleOnceForTheNextRedraw)
{
    gUpdate.liveUpdate = 1;
    std::vector<uint32_t> counts(100, 10);
    counts[30] = 4567;
    DisplayRecord& d = Curve(counts, 10, 100, 50, CurveSpline);
    d.pixelModes = PixelMode::All;
    PaintCurveArea(d, canvas_);
    // The curve is drawn in the old scale (the peak on the top row), the scale raised afterwards.
    EXPECT_NE(canvas_.Joined().find("L3,0"), std::string::npos);
    EXPECT_DOUBLE_EQ(d.view.upper, 10134);
    EXPECT_EQ(d.fullRedraw, 1);
}

TEST_F(CurvePlotTest, ErrorBarsOfTheStretchedAndCompressedPlotters)
{
    // Stretched: three channels in three pixels, scale 0..99 over 100 rows; the bar ends
    // H - 1 - trunc((v +- e) H / span +- 0.5).
    DisplayRecord& d = Curve({0, 16, 4}, 3, 100, 99, CurveSpline | kCurveErrorBars);
    PaintCurveArea(d, canvas_);
    EXPECT_EQ(canvas_.Joined(), "M0,100 B115 L0,100 R1,79,88 L1,83 R2,93,98 L2,95 E");
    // Compressed: six channels in three pixels (columns of channels 0-1, 2-5), truncation only.
    DisplayRecord& c = Curve({0, 0, 16, 0, 0, 0}, 3, 100, 99, CurveSpline | kCurveErrorBars);
    canvas_.ops.clear();
    PlotCurveCompressed(c, canvas_, 2);
    EXPECT_EQ(canvas_.Only("R"), "R1,80,88 R2,80,88");
}

// A formula library of the test: every value 50, the error of channel x is x + 0.9.
int FiftyEverywhere(int, const CustomFormParams*, const uint32_t*, int, int32_t* value, int)
{
    *value = 50;
    return 1;
}

int ChannelPlusNine(int, const CustomFormParams*, const uint32_t*, int channel, int32_t, double* error, int)
{
    *error = channel + 0.9;
    return 1;
}

TEST_F(CurvePlotTest, CustomCurvesTakeValuesAndErrorBarsFromTheFormula)
{
    gCustom.CalcForm = FiftyEverywhere;
    gCustom.CalcErr = ChannelPlusNine;
    DisplayRecord& d = Curve({0, 16, 4}, 3, 100, 99, CurveSpline | kCurveErrorBars);
    d.derivedKind = 1 << DerivedKind::FormulaShift;
    PaintCurveArea(d, canvas_);
    // v = 50 everywhere; e = 0, 1, 2 (the whole part of the library's error).
    EXPECT_EQ(canvas_.Only("R"), "R0,49,50 R1,48,51 R2,47,52");
    // Without the library the value is 0 and no bar stands.
    gCustom = CustomFormState{};
    canvas_.ops.clear();
    PaintCurveArea(d, canvas_);
    EXPECT_EQ(canvas_.Only("R"), "");
}

TEST_F(CurvePlotTest, SymbolsStandOnTheirCellsInEachPlotter)
{
    const CurveStyle circle = CurveHistogram | (1u << kCurveSymbolShift);
    // Stretched, cell 6 x 6: left x - 2, top y - 2; the symbol after the point's lines.
    DisplayRecord& d = Curve({0, 2, 5, 4}, 8, 10, 4, circle);
    PaintCurveArea(d, canvas_);
    EXPECT_EQ(canvas_.Only("YPZ"), "Y P0,3 P4,-1 Z");
    EXPECT_EQ(canvas_.ops[canvas_.ops.size() - 4], "L7,1");
    // All channels: left x - 3.
    DisplayRecord& a = Curve({0, 2, 5, 4, 1, 12, 3, 2}, 4, 10, 9, CurveLines | (3u << kCurveSymbolShift));
    a.pixelModes = PixelMode::All;
    canvas_.ops.clear();
    PaintCurveArea(a, canvas_);
    EXPECT_EQ(canvas_.Only("YPZ"), "Y P-2,6 P-2,3 P-1,4 P-1,7 P0,5 Z");
    // A "Dot" curve with a symbol draws the symbol, not the square.
    DisplayRecord& dot = Curve({0, 2, 5, 4}, 8, 10, 4, CurveDot | (6u << kCurveSymbolShift));
    canvas_.ops.clear();
    PaintCurveArea(dot, canvas_);
    EXPECT_EQ(canvas_.Only("SP"), "P0,3 P4,-1");
}

TEST_F(CurvePlotTest, SymbolShapesInPixels)
{
    std::vector<int32_t> points;
    std::vector<int> counts;
    // Size word 0x0305: s = 5, w = 3; the vertices are offset by trunc(1.5).
    SymbolPolygons(3, 5, 3, 1.0, points, counts);
    EXPECT_EQ(counts, std::vector<int>{4});
    EXPECT_EQ(points, (std::vector<int32_t>{4, 1, 6, 6, 1, 6, 4, 1}));
    SymbolPolygons(5, 4, 1, 2.0, points, counts);
    EXPECT_EQ(counts, (std::vector<int>{3, 3, 3, 3}));
    EXPECT_EQ((std::vector<int32_t>(points.begin() + 12, points.begin() + 14)), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ((std::vector<int32_t>(points.begin() + 14, points.begin() + 16)), (std::vector<int32_t>{4, 9}));
    SymbolPolygons(6, 4, 1, 1.0, points, counts);
    EXPECT_EQ(counts, std::vector<int>{5});
    for (int symbol : {0, 1, 7}) {
        SymbolPolygons(symbol, 4, 1, 1.0, points, counts);
        EXPECT_TRUE(points.empty() && counts.empty()) << symbol;
    }
}

TEST_F(CurvePlotTest, ScopeCurvesAreReadUnderTheirSemaphore)
{
    gOptions.family = FamilyNubis;
    gSeamFake.scopes = {0};
    DisplayRecord& d = Curve(std::vector<uint32_t>(10, 1), 100, 50, 10, CurveSpline);
    d.derivedKind = 0x600;
    SetSpectrum(1, std::vector<uint32_t>(10, 2));
    DisplayRecord& other = Record(2, 1, 100, 50);
    other.curveStyle = CurveSpline;
    d.compareList[1] = 2;
    d.compareList[2] = -1;
    PaintCurveArea(d, canvas_);
    EXPECT_EQ(gSeamFake.scopeLog, (std::vector<std::string>{"acquire 0", "release 0"}));
    // Not obtained: never released; the stretched plotter goes on with the next curve.
    gSeamFake.scopeFree = false;
    gSeamFake.scopeLog.clear();
    canvas_.ops.clear();
    PaintCurveArea(d, canvas_);
    EXPECT_EQ(gSeamFake.scopeLog, std::vector<std::string>{"acquire 0"});
    EXPECT_EQ(canvas_.Only("B"), "B114");
    // The all-channels plotter ends the whole plot.
    ShowRange(d, 0, 10, 0, 10);
    d.view.xPixels = 5;
    d.pixelModes = PixelMode::All;
    d.full.xPixels = 5;
    canvas_.ops.clear();
    PaintCurveArea(d, canvas_);
    EXPECT_EQ(canvas_.Only("B"), "");
}

TEST_F(CurvePlotTest, FittedCurveAndEvaluationMarksOverTheEvaluatedSpectrum)
{
    // 100 channels on 100 pixels, scale 0..99 (y = 100 - m); a peak of 50 over a background of
    // 10 at channel 50, sigma 3, in the region 40 .. 59.
    DisplayRecord& d = Curve(std::vector<uint32_t>(100, 10), 100, 100, 99, CurveSpline);
    PeakEvalState e{};
    e.spectrum = 0;
    e.firstChannel = 40;
    e.endChannel = 60;
    e.background = 10;
    e.height = 50;
    e.position = 50;
    e.width = 3;
    DrawFittedCurve(d, canvas_, e);
    const std::vector<std::string>& ops = canvas_.ops;
    ASSERT_GE(ops.size(), 8u);
    EXPECT_EQ((std::vector<std::string>(ops.begin(), ops.begin() + 3)), (std::vector<std::string>{"B101", "M0,100", "M40,89"}));
    EXPECT_NE(std::find(ops.begin(), ops.end(), "L50,40"), ops.end());
    // The background line from where the curve started to the region's last pixel.
    EXPECT_EQ((std::vector<std::string>(ops.end() - 3, ops.end())), (std::vector<std::string>{"M40,90", "L59,90", "E"}));
    EXPECT_EQ(std::count_if(ops.begin(), ops.end(), [](const std::string& op) { return op[0] == 'L'; }), 19 + 1);
    // A peak above the scale is broken where it leaves it and goes on from the top row.
    canvas_.ops.clear();
    ShowRange(d, 0, 100, 0, 39);
    DrawFittedCurve(d, canvas_, e);
    EXPECT_NE(std::find(ops.begin(), ops.end(), "M50,0"), ops.end());
    // No display of the compare list shows the spectrum: nothing.
    canvas_.ops.clear();
    e.spectrum = 3;
    DrawFittedCurve(d, canvas_, e);
    EXPECT_TRUE(ops.empty());
    // The evaluation: the background line, the peak and the half-maximum bracket from count 0.
    ShowRange(d, 0, 100, 0, 99);
    e.spectrum = 0;
    e.halfMax = 25;
    e.halfLeft = 7;
    e.halfRight = 13;
    DrawEvalMarks(d, canvas_, e);
    EXPECT_EQ(canvas_.Only("B"), "B101 B101");
    EXPECT_EQ(ops[2], "M40,90");
    EXPECT_EQ((std::vector<std::string>(ops.end() - 8, ops.end())),
              (std::vector<std::string>{"B101", "M50,100", "L50,40", "M47,100", "L47,65", "L53,65", "L53,100", "E"}));
    // The overlays are drawn by the paint when their pixel-mode bits ask for them.
    gPeakEval = e;
    d.pixelModes = PixelMode::Max | PixelMode::FittedPeak;
    canvas_.ops.clear();
    PaintCurveArea(d, canvas_);
    EXPECT_EQ(canvas_.Only("B"), "B115 B101");
}

} // namespace

// The page plotter, chosen by PaintCurveArea while print pages are recorded.
class PrintCurveTest : public CurvePlotTest {
protected:
    void SetUp() override
    {
        CurvePlotTest::SetUp();
        gScreenOutput = 0;
    }
    void TearDown() override
    {
        gScreenOutput = 1;
        CurvePlotTest::TearDown();
    }
};

TEST_F(PrintCurveTest, EachCurveTypeAtTheChannelsOwnX)
{
    // Four channels in eight pixels: x = trunc(2 i), x- and x+ half a channel aside; scale 0..4
    // over 10 rows: y = 10 - trunc(v 10 / 5); 0 is below the scale, 5 above it.
    struct Case {
        uint32_t type;
        const char* ops;
    };
    const Case cases[] = {
        {CurveHistogram, "M0,10 B115 L-1,10 M1,10 L1,6 L3,6 L3,0 L5,0 L5,2 L7,2 E"},
        {CurveSpline, "M0,10 B115 L0,10 L2,6 L4,0 L6,2 E"},
        {CurveLines, "M0,10 B115 M2,10 L2,6 M4,10 L4,0 M6,10 L6,2 M8,10 E"},
        {CurveDot, "B115 S1,5/2 S5,1/2 E"}, // a dot of 2 x 2 at x - 1, y - 1
    };
    for (const Case& c : cases) {
        DisplayRecord& d = Curve({0, 2, 5, 4}, 8, 10, 4, c.type);
        canvas_.ops.clear();
        PaintCurveArea(d, canvas_);
        EXPECT_EQ(canvas_.Joined(), c.ops) << c.type;
        // No autoscale on paper.
        EXPECT_DOUBLE_EQ(d.view.upper, 4);
        EXPECT_DOUBLE_EQ(d.full.upper, 4);
    }
}

TEST_F(PrintCurveTest, EveryVisibleChannelIsDrawnWhateverThePlotWidth)
{
    // 4096 channels on 2000 pixels: 4096 points, several per column (the screen draws 2000).
    DisplayRecord& d = Curve(std::vector<uint32_t>(4096, 1), 2000, 100, 10, CurveSpline);
    PaintCurveArea(d, canvas_);
    EXPECT_EQ(std::count_if(canvas_.ops.begin(), canvas_.ops.end(), [](auto& s) { return s[0] == 'L'; }), 4096);
    EXPECT_EQ(canvas_.ops[canvas_.ops.size() - 2], "L1999,91"); // trunc(4095 x 2000 / 4096)
    // 10 channels on 1000 pixels as a histogram: steps 100 wide centred on 0, 100, .., 900.
    DisplayRecord& h = Curve(std::vector<uint32_t>(10, 5), 1000, 100, 10, CurveHistogram);
    canvas_.ops.clear();
    PaintCurveArea(h, canvas_);
    EXPECT_EQ(canvas_.Only("L").substr(0, 23), "L-50,55 L50,55 L50,55 L");
    EXPECT_EQ(canvas_.ops[canvas_.ops.size() - 2], "L950,55");
}

TEST_F(PrintCurveTest, ComparedCurvesInTheirItemColoursAndTheWalksEnd)
{
    DisplayRecord& d = Curve({1, 1}, 4, 10, 4, CurveSpline);
    DisplayRecord& other = Record(2, 0, 4, 10);
    other.curveStyle = CurveSpline;
    d.compareList[1] = 2;
    d.compareList[2] = 9; // no display there: the walk ends
    PaintCurveArea(d, canvas_);
    EXPECT_EQ(canvas_.Only("B"), "B115 B114");
    // A first entry that is not positive draws nothing.
    d.compareList[0] = 0;
    canvas_.ops.clear();
    PaintCurveArea(d, canvas_);
    EXPECT_TRUE(canvas_.ops.empty());
}
