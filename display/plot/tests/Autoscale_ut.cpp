// The count scale set from the data, and the sums of the visible range.
#include <gtest/gtest.h>

#include "Autoscale.h"
#include "PlotFixture.h"
#include "PlotMath.h"

namespace {

class AutoscaleTest : public PlotFixture {
protected:
    DisplayRecord& Spectrum(std::vector<uint32_t> counts)
    {
        SetSpectrum(0, std::move(counts));
        return Record(1, 0);
    }
};

TEST_F(AutoscaleTest, EmptySpectrumKeepsTheSmallestScale)
{
    DisplayRecord& d = Spectrum(std::vector<uint32_t>(100));
    AutoscaleDisplays(1, 2);
    EXPECT_DOUBLE_EQ(d.full.upper, 4);
    EXPECT_DOUBLE_EQ(d.view.upper, 4);
    EXPECT_DOUBLE_EQ(d.view.span, 5);
    EXPECT_DOUBLE_EQ(d.full.span, 5);
    EXPECT_EQ(d.scopeStep, 1);
}

TEST_F(AutoscaleTest, LinearLogarithmicAndMinimumScales)
{
    std::vector<uint32_t> counts(100, 200);
    counts[40] = 1234;
    struct Case {
        int scaletype;
        int autoscmin;
        int32_t from;   // visible channels from..from+9
        double viewUpper;
        int32_t viewLower;
        double fullUpper;
    };
    const Case cases[] = {
        {kScaleLinear, 0, 35, 2357, 0, 2357},  // AddLeadingUnit(1234 + 123)
        {kScaleLog, 0, 35, 10000, 0, 10000},   // the decade raises the full maximum too
        {kScaleLinear, 0, 0, 320, 0, 2357},    // visible 200: AddLeadingUnit(220)
        {kScaleLinear, 1, 35, 2234, 200, 2357}, // 200 + AddLeadingUnit(1034)
    };
    for (const Case& c : cases) {
        DisplayRecord& d = Spectrum(counts);
        d.scale.scaletype = c.scaletype;
        d.scale.autoscmin = c.autoscmin;
        ShowRange(d, c.from, 10, 0, 4);
        AutoscaleDisplays(0, 5);
        EXPECT_DOUBLE_EQ(d.view.upper, c.viewUpper) << c.from;
        EXPECT_EQ(d.view.lower, c.viewLower);
        EXPECT_DOUBLE_EQ(d.view.span, d.view.upper - d.view.lower + 1);
        EXPECT_DOUBLE_EQ(d.full.upper, c.fullUpper);
        EXPECT_EQ(d.scopeStep, (2357 + 1) / 16); // from the whole spectrum, before the decade
    }
}

TEST_F(AutoscaleTest, MinimumAutoscaleOfVisibleCountsBetween200And950)
{
    std::vector<uint32_t> counts(10);
    for (int i = 0; i < 10; ++i) counts[i] = 200 + i * 750 / 9;
    DisplayRecord& d = Spectrum(counts);
    d.scale.autoscmin = 1;
    ShowRange(d, 0, 10, 0, 4);
    AutoscaleDisplays(1, 2);
    EXPECT_EQ(d.view.lower, 200);
    EXPECT_DOUBLE_EQ(d.view.upper, 1050);
}

TEST_F(AutoscaleTest, WithoutAutoscaleTheVisibleScaleStays)
{
    DisplayRecord& d = Spectrum(std::vector<uint32_t>(10, 500));
    d.scale.autoscale = 0;
    ShowRange(d, 0, 10, 3, 77);
    AutoscaleDisplays(1, 2);
    EXPECT_DOUBLE_EQ(d.view.upper, 77);
    EXPECT_EQ(d.view.lower, 3);
    EXPECT_DOUBLE_EQ(d.full.upper, 650);
}

TEST_F(AutoscaleTest, OddAndEvenSumsReferToTheChannel)
{
    DisplayRecord& d = Spectrum({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    AutoscaleDisplays(1, 2);
    EXPECT_DOUBLE_EQ(d.visibleOddSum, 30);
    EXPECT_DOUBLE_EQ(d.visibleEvenSum, 25);
    EXPECT_DOUBLE_EQ(d.visibleSum, 55);
    ShowRange(d, 3, 3, 0, 4); // channels 3, 4, 5
    SumVisibleRange(1);
    EXPECT_DOUBLE_EQ(d.visibleOddSum, 4 + 6);
    EXPECT_DOUBLE_EQ(d.visibleEvenSum, 5);
}

TEST_F(AutoscaleTest, AnXSliceTakesTheWholeMapForFullAndTheSliceForTheView)
{
    std::vector<uint32_t> counts(64, 1);
    counts[63] = 999; // in column 7, not in the slice
    counts[2 + 8 * 5] = 50;
    gServer.settings[0].xdim = 8;
    DisplayRecord& d = Spectrum(counts);
    d.derivedKind = DerivedKind::XSlice;
    d.derivedParam = 2;
    ShowRange(d, 0, 8, 0, 4);
    AutoscaleDisplays(1, 2);
    EXPECT_DOUBLE_EQ(d.full.upper, 2098); // AddLeadingUnit(999 + 99)
    EXPECT_DOUBLE_EQ(d.view.upper, 65);  // AddLeadingUnit(50 + 5)
    EXPECT_DOUBLE_EQ(d.visibleSum, 7 + 50);
}

TEST_F(AutoscaleTest, DisplaysWithoutCountsAreSkippedAndRangesKeptToTheTable)
{
    DisplayRecord& d = Spectrum(std::vector<uint32_t>(10, 9));
    gServer.views[0].countsview = nullptr;
    d.view.upper = 123;
    AutoscaleDisplays(-5, 500);
    EXPECT_DOUBLE_EQ(d.view.upper, 123);
    AutoscaleDisplays(2, 1);
}

} // namespace
