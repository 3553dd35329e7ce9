// The count scale set from the data, and the sums of the visible range.
#include <gtest/gtest.h>

#include "Autoscale.h"
#include "PlotFixture.h"
#include "PlotMath.h"
#include "SpectrumSections.h"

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

// Projections of a ROI of an 8 x 6 map whose cell (x, y) holds 10 x + y + 1: their values are
// the column (X) or row (Y) sums inside the ROI; the scale and the sums follow those values,
// while the whole map's maximum (76 at (7, 5)) sets the full scale.
TEST_F(AutoscaleTest, ProjectionsScaleAndSumTheirRoiBounds)
{
    std::vector<uint32_t> map(48);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) map[static_cast<size_t>(y * 8 + x)] = static_cast<uint32_t>(10 * x + y + 1);
    SetSpectrum(0, map);
    gServer.settings[0].xdim = 8;
    // ROI 1 the rectangle (2, 1) .. (5, 4); ROI 2 the corner (5, 3) .. (7, 5), up to the last channel.
    RoiPairs rois{};
    rois.pair[0] = {1 * 8 + 2, 4 * 8 + 5 + 1};
    rois.pair[1] = {3 * 8 + 5, 5 * 8 + 7 + 1};
    gServer.views[0].roiview = &rois;
    gServer.bytes[0].roi = sizeof rois;
    gServer.settings[0].roicount = 2;
    // A shaped ROI (id 101) over cells (0, 2), (1, 2), (1, 3), (2, 4) of its bounds x 0..2, y 2..4.
    const int32_t shaped = (101 << 16) | 1;
    gSeamFake.shapedRois.push_back({shaped, 0, 3, 2, 5, {{0, 2}, {1, 2}, {1, 3}, {2, 4}}, {}});
    struct Case {
        uint16_t kind;
        int32_t roi;
        int32_t from, count; // the visible channels
        int scaletype;
        double sum, odd, viewUpper, fullUpper;
    };
    const uint16_t X = DerivedKind::XProjection, Y = DerivedKind::YProjection;
    const Case cases[] = {
        // Columns 2..5: 40 x + 14, the largest 214.
        {X, 0, 0, 8, kScaleLinear, 616, 134 + 214, 335, 93}, // AddLeadingUnit(214 + 21)
        {X, 0, 0, 8, kScaleLog, 616, 134 + 214, 1000, 1000},
        {X, 0, 0, 4, kScaleLinear, 94 + 134, 134, 247, 93}, // columns 2 and 3 visible
        // Rows 1..4: 144 + 4 y.
        {Y, 0, 0, 6, kScaleLinear, 616, 148 + 156, 276, 93},
        // The corner ROI: columns 5..7 of 30 x + 15, rows 3..5 of 183 + 3 y.
        {X, 1, 0, 8, kScaleLinear, 585, 165 + 225, 347, 93},
        {Y, 1, 0, 6, kScaleLog, 585, 192 + 198, 1000, 1000},
        // The shaped ROI: columns 3, 27, 25; rows 16, 14, 25.
        {X, shaped, 0, 8, kScaleLinear, 55, 27, 39, 93},
        {Y, shaped, 0, 6, kScaleLinear, 55, 14, 37, 93},
    };
    for (const Case& c : cases) {
        DisplayRecord& source = Record(1, 0);
        source.viewKind = ViewMap;
        source.rowLength = 8;
        DisplayRecord& d = Record(2, 0);
        d.derivedKind = c.kind;
        d.derivedParam = c.roi;
        d.sourceDisplay = 1;
        d.rowLength = 8;
        d.scale.scaletype = c.scaletype;
        ShowRange(d, c.from, c.count, 0, 4);
        AutoscaleDisplays(2, 3);
        const std::string what = std::to_string(c.kind) + " ROI " + std::to_string(c.roi) + " scale " +
                                 std::to_string(c.scaletype) + " count " + std::to_string(c.count);
        EXPECT_DOUBLE_EQ(d.visibleSum, c.sum) << what;
        EXPECT_DOUBLE_EQ(d.visibleOddSum, c.odd) << what;
        EXPECT_DOUBLE_EQ(d.view.upper, c.viewUpper) << what;
        EXPECT_DOUBLE_EQ(d.full.upper, c.fullUpper) << what;
        // The visible-range sums alone agree.
        d.visibleSum = d.visibleOddSum = 0;
        SumVisibleRange(2);
        EXPECT_DOUBLE_EQ(d.visibleSum, c.sum) << what;
        EXPECT_DOUBLE_EQ(d.visibleOddSum, c.odd) << what;
    }
    // A projection whose ROI is gone keeps its scale and shows no sums.
    for (const int32_t gone : {7, (102 << 16) | 1}) {
        DisplayRecord& d = Record(2, 0);
        d.derivedKind = X;
        d.derivedParam = gone;
        d.sourceDisplay = 1;
        ShowRange(d, 0, 8, 0, 123);
        d.full.upper = 456;
        d.visibleSum = d.visibleEvenSum = 9;
        AutoscaleDisplays(2, 3);
        EXPECT_DOUBLE_EQ(d.view.upper, 123) << gone;
        EXPECT_DOUBLE_EQ(d.full.upper, 456) << gone;
        EXPECT_DOUBLE_EQ(d.visibleSum, 0) << gone;
        EXPECT_DOUBLE_EQ(d.visibleEvenSum, 0) << gone;
    }
    gServer.views[0].roiview = nullptr;
}

// The curves drawn over a display share its count scale: an empty display that compares a
// spectrum with a 749-count peak is scaled to show the peak; its sums stay its own.
TEST_F(AutoscaleTest, ComparedCurvesRaiseTheScaleButNotTheSums)
{
    std::vector<uint32_t> peak(200, 1);
    peak[40] = 749;
    peak[140] = 300;
    SetSpectrum(0, std::vector<uint32_t>(100));
    SetSpectrum(1, peak);
    SetSpectrum(2, std::vector<uint32_t>(100, 500));
    struct Case {
        const char* what;
        int spectrum; // of the display; it compares spectrum 1
        int32_t from, count;
        int autoscmin;
        double viewUpper;
        int32_t viewLower;
        double sum;
    };
    const Case cases[] = {
        {"peak visible", 0, 0, 100, 0, 923, 0, 0}, // AddLeadingUnit(749 + 74)
        {"peak outside the view", 0, 50, 50, 0, 4, 0, 0},
        // The compared 1s lower the minimum: 1 + AddLeadingUnit(749 - 1).
        {"minimum autoscale", 2, 30, 20, 1, 849, 1, 20 * 500},
    };
    for (const Case& c : cases) {
        DisplayRecord& d = Record(1, c.spectrum);
        Record(2, 1);
        d.compareList[1] = 2;
        d.compareList[2] = -1;
        d.scale.autoscmin = c.autoscmin;
        ShowRange(d, c.from, c.count, 0, 4);
        AutoscaleDisplays(1, 2);
        EXPECT_DOUBLE_EQ(d.view.upper, c.viewUpper) << c.what;
        EXPECT_EQ(d.view.lower, c.viewLower) << c.what;
        EXPECT_DOUBLE_EQ(d.visibleSum, c.sum) << c.what;
    }
    // A first-half display draws its second half too: channel 140 is the second half's 40.
    DisplayRecord& half = Record(3, 1);
    peak[40] = 1;
    SetSpectrum(1, peak);
    half.derivedKind = DerivedKind::FirstHalf;
    half.rowLength = 100;
    ShowRange(half, 0, 100, 0, 4);
    AutoscaleDisplays(3, 4);
    EXPECT_DOUBLE_EQ(half.view.upper, 430); // AddLeadingUnit(300 + 30)
    EXPECT_DOUBLE_EQ(half.visibleSum, 100);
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
