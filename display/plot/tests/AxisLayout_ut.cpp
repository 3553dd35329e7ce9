// The tick layout of the axes: tick steps, number formats, the x, y and depth layouts, tick and
// grid positions and the label texts.
#include <gtest/gtest.h>

#include <cmath>

#include "AxisLayout.h"
#include "PlotFixture.h"

namespace {

TEST(ChooseTickStep, StepsFirstLastCountDigitsAndMinor)
{
    struct Case {
        int linear;
        double a, b;
        int n;
        double first, last, step;
        int count, digits, exponent, minor;
    };
    const Case cases[] = {
        // lo = hi: hi becomes lo + 1; d = 0.111 gives e = -2, r = 11.1: step 0.1.
        {1, 5, 5, 10, 5, 6.1, 0.1, 11, 0, -1, 1},
        // d = 0.125: r = 12.5 gives 0.1, not 0.2.
        {1, 0, 0.5, 5, 0, 0.6, 0.1, 6, -1, -1, 1},
        // 8191 channels, n = 9: step 2000 (f = 2), minor 2.
        {1, 0, 8192, 9, 0, 10000, 2000, 5, 4, 3, 2},
        // a negative start lies one step below the exact multiple.
        {1, -1000, 0, 6, -1200, 200, 200, 7, -3, 2, 2},
        // 2.5 steps only from e > 1 on a linear axis: d = 240 gives 250 with minor 5.
        {1, 0, 2400, 11, 0, 2500, 250, 10, 3, 2, 5},
        // d = 2.4 with e = 0: no 2.5 step, 5 instead.
        {1, 0, 24, 11, 0, 25, 5, 5, 1, 0, 5},
        // Logarithmic: decades 0 .. 5 (digits of the last exponent), n = 6 gives 1 decade with minor
    // 10; n = 5 two decades.
        {0, 1, 1e5, 6, 1, 1e6, 1, 6, 0, 0, 10},
        {0, 1, 1e5, 5, 1, 1e6, 2, 3, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ".." << c.b << " n " << c.n);
        const TickStep t = ChooseTickStep(c.linear, c.a, c.b, c.n, 0);
        EXPECT_NEAR(t.first, c.first, 1e-9);
        EXPECT_NEAR(t.last, c.last, 1e-9);
        EXPECT_NEAR(t.step, c.step, 1e-12);
        EXPECT_EQ(t.count, c.count);
        EXPECT_EQ(t.digits, c.digits);
        EXPECT_EQ(t.exponent, c.exponent);
        EXPECT_EQ(t.minor, c.minor);
    }
}

TEST(ChooseTickStep, GivenStepAndSingleTick)
{
    // n = -1 keeps a given step and stops after the first and last ticks.
    TickStep t = ChooseTickStep(1, 0, 95, -1, 10);
    EXPECT_EQ(t.step, 10);
    EXPECT_EQ(t.first, 0);
    EXPECT_EQ(t.last, 100);
    EXPECT_EQ(t.count, 10);
    // n = 1 with more than one step: one doubled step, first and last kept.
    t = ChooseTickStep(1, 15, 30, 1, 0);
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(t.step, 40);
    EXPECT_EQ(t.last, 40);
}

TEST(NumberFormat, WidthAndDecimalsFromDigitsAndExponent)
{
    struct Case {
        int digits, exponent;
        const char* format;
    } const cases[] = {
        {4, 3, "%5.0f"}, {2, 1, "%3.0f"}, {-1, -1, "%2.1f"}, {-3, 2, "%3.2f"}, {1, -2, "%4.2f"}, {0, 0, "%1.0f"},
    };
    for (const Case& c : cases) {
        char f[8];
        MakeNumberFormat(c.digits, c.exponent, f);
        EXPECT_STREQ(f, c.format) << c.digits << " " << c.exponent;
    }
}

class AxisLayoutTest : public PlotFixture {
protected:
    DisplayRecord& Display(int32_t channels, int32_t W, int32_t H)
    {
        SetSpectrum(0, std::vector<uint32_t>(channels));
        DisplayRecord& d = Record(1, 0, W, H);
        d.axis = gOptions.axisTemplate; // top and right ticks on
        return d;
    }
};

TEST_F(AxisLayoutTest, XLayoutShrinksUntilTheLabelsFit)
{
    struct Case {
        int32_t channels, W;
        double low, high, first, step;
        int count, minor;
        const char* format;
    } const cases[] = {
        // 8192 channels in 500 pixels, "0" 7 wide: n from 23 down to 9.
        {8192, 500, 0, 8191, 0, 2000, 5, 2, "%5.0f"},
        // 100 channels in 500 pixels: the axis reaches 100, n from 100 down to 20.
        {100, 500, 0, 100, 0, 10, 11, 1, "%3.0f"},
    };
    for (const Case& c : cases) {
        DisplayRecord& d = Display(c.channels, c.W, 300);
        CalcXAxisLabels(d, AxisInputs{});
        EXPECT_DOUBLE_EQ(d.axis.xLow, c.low);
        EXPECT_NEAR(d.axis.xHigh, c.high, 1e-9);
        EXPECT_EQ(d.axis.xFirst, c.first);
        EXPECT_EQ(d.axis.xStep, c.step);
        EXPECT_EQ(d.axis.xCount, c.count);
        EXPECT_EQ(d.axis.xMinor, c.minor);
        EXPECT_STREQ(d.axis.xFormat, c.format);
    }
    // Labels of the first case: 0 .. 8000; 10000 lies beyond the axis.
    DisplayRecord& d = Display(8192, 500, 300);
    CalcXAxisLabels(d, AxisInputs{});
    std::vector<std::string> texts;
    for (const TickLabel& l : XTickLabels(d.axis, 500)) texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"0", "2000", "4000", "6000", "8000"}));
}

TEST_F(AxisLayoutTest, CalibratedXAxisAndNoLayoutWithoutTicksOrGrid)
{
    DisplayRecord& d = Display(1001, 500, 300);
    AxisInputs in;
    in.xCalibrated = true;
    in.xCalLow = -1000;
    in.xCalHigh = 0;
    CalcXAxisLabels(d, in);
    EXPECT_EQ(d.axis.xFirst, -1200);
    EXPECT_EQ(d.axis.xStep, 200);
    EXPECT_STREQ(d.axis.xFormat, "%3.2f");

    DisplayRecord& none = Display(100, 500, 300);
    none.axis.xbTickTop = none.axis.xbTickBottom = none.axis.xbGrid = 0;
    CalcXAxisLabels(none, AxisInputs{});
    EXPECT_EQ(none.axis.xCount, 0);
}

TEST_F(AxisLayoutTest, LogarithmicYAxisFallsToWholeDecades)
{
    DisplayRecord& d = Display(100, 500, 300);
    ShowRange(d, 0, 100, 1, 1e5);
    d.scale.scaletype = kScaleLog;
    CalcYAxisLabels(d, AxisInputs{7, 14});
    EXPECT_EQ(d.axis.yStep, 1);
    EXPECT_EQ(d.axis.yFirst, 1);
    EXPECT_EQ(d.axis.yCount, 6);
    EXPECT_EQ(d.axis.yMinor, 10);
    // Minor ticks at 2 .. 9 times each decade, majors at the decades (60 pixels a decade).
    const std::vector<Tick> ticks = YTicks(d.axis, 300, false);
    ASSERT_GE(ticks.size(), 9u);
    EXPECT_EQ(ticks[0].pos, 300 - static_cast<int>(std::log10(2.0) * 60));
    EXPECT_FALSE(ticks[0].major);
    EXPECT_EQ(ticks[8].pos, 240);
    EXPECT_TRUE(ticks[8].major);
    // Labels "10" with the raised decade exponent.
    const std::vector<TickLabel> labels = YTickLabels(d.axis, 300, false);
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_EQ(labels[0].text, "10");
    EXPECT_EQ(labels[0].raised, "0");
    EXPECT_EQ(labels[5].raised, "5");
    EXPECT_EQ(labels[5].pos, 0);
}

TEST_F(AxisLayoutTest, LinearYLabelsWithSeparatorsAndMillions)
{
    DisplayRecord& d = Display(100, 500, 300);
    d.axis.ybTickLeft = 1;
    ShowRange(d, 0, 100, 0, 4e7);
    CalcYAxisLabels(d, AxisInputs{7, 14});
    const std::vector<TickLabel> labels = YTickLabels(d.axis, 300, true);
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(labels[0].text, "0");
    EXPECT_TRUE(labels[0].raised.empty());
    bool sawMillions = false;
    for (const TickLabel& l : labels) {
        if (l.value == 5e6) {
            EXPECT_EQ(l.text, "5,000,000");
        }
        if (l.value == 2e7) {
            EXPECT_EQ(l.text, "20*10");
            EXPECT_EQ(l.raised, "6");
            sawMillions = true;
        }
    }
    EXPECT_TRUE(sawMillions);
}

TEST_F(AxisLayoutTest, TickAndGridPositionsOfALinearAxis)
{
    DisplayRecord& d = Display(100, 500, 300);
    CalcXAxisLabels(d, AxisInputs{});
    // Step 10 over 0 .. 100 in 500 pixels: every 50 pixels, no minor ticks.
    const std::vector<Tick> ticks = XTicks(d.axis, 500);
    ASSERT_EQ(ticks.size(), 11u);
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i].pos, static_cast<int>(i) * 50);
        EXPECT_TRUE(ticks[i].major);
    }
    // The grid skips the line at 0 when the range starts there.
    const std::vector<int32_t> grid = XGridLines(d.axis, 500);
    ASSERT_EQ(grid.size(), 10u);
    EXPECT_EQ(grid.front(), 50);
}

TEST_F(AxisLayoutTest, DepthAxisOfAnIsometricView)
{
    DisplayRecord& d = Display(64 * 64, 400, 300);
    d.viewKind = ViewIso;
    d.iso = kIsoDefaults;
    d.view.yFirst = 0;
    d.view.yCount = 64;
    CalcDepthAxisLabels(d, AxisInputs{7, 14});
    // 120 pixels of depth for 64 rows: extended to 64 + a fraction; labels fit 14 high.
    EXPECT_EQ(d.axis.depthLow, 0);
    EXPECT_GT(d.axis.depthHigh, 63);
    EXPECT_LE(d.axis.depthCount * 14, 120);
    EXPECT_GE(d.axis.depthCount, 2);
}

TEST(AxisTitle, CommentLineTwoRules)
{
    EXPECT_EQ(AxisTitle("Energy keV", 60, false), "Energy keV");
    EXPECT_EQ(AxisTitle("Rows x Time", 60, true), "Rows ");
    EXPECT_EQ(AxisTitle("Time x Energy", 60, true), "Energy");
    EXPECT_EQ(AxisTitle("A very long comment line", 60, true), "A very long com");
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(AxisTitle(unterminated, sizeof unterminated, false), "abcd");
}

} // namespace
