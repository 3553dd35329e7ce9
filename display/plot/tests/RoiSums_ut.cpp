// The sums of a display's selected ROI against a direct computation over the counts, the mask
// sums of shaped ROIs, the mapping of ROIs onto derived displays and the rubber band's channels.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "CustomTransform.h"
#include "Geometry.h"
#include "PlotFixture.h"
#include "RoiSums.h"
#include "SpectrumSections.h"

namespace {

class RoiSumsTest : public PlotFixture {
protected:
    static constexpr int32_t kPairCount = INT32_MIN; // the count of the pairs given
    void SetUp() override
    {
        PlotFixture::SetUp();
        gCustom = CustomFormState{};
    }
    void TearDown() override
    {
        gCustom = CustomFormState{};
        PlotFixture::TearDown();
    }
    // The ROI list and the value section of spectrum s; `count` pairs in use.
    void SetRois(int s, std::vector<RoiPair> pairs, int32_t count = kPairCount)
    {
        rois_[s] = RoiPairs{};
        for (size_t i = 0; i < pairs.size(); ++i) rois_[s].pair[i] = pairs[i];
        gServer.views[s].roiview = &rois_[s];
        gServer.bytes[s].roi = sizeof(RoiPairs);
        gServer.settings[s].roicount = count == kPairCount ? static_cast<int32_t>(pairs.size()) : count;
        values_[s].assign(SpectrumValue::Count, -1.0);
        gServer.views[s].valueview = values_[s].data();
        gServer.bytes[s].values = kValueSectionBytes;
    }
    // A map of w x h cells, cell (x, y) holding f(x, y), shown as a MAP in display 1.
    template <typename F>
    DisplayRecord& Map(int32_t w, int32_t h, F f)
    {
        std::vector<uint32_t> c(static_cast<size_t>(w * h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) c[static_cast<size_t>(y * w + x)] = f(x, y);
        SetSpectrum(0, c);
        gServer.settings[0].xdim = w;
        DisplayRecord& d = Record(1, 0);
        d.viewKind = ViewMap;
        d.rowLength = w;
        return d;
    }
    std::map<int, RoiPairs> rois_;
    std::map<int, std::vector<double>> values_;
};

TEST_F(RoiSumsTest, SingleViewSumsAreExactInDoublesAndWrittenOnlyForActiveSpectra)
{
    // Two edges of 3,000,000 counts over 2,000 channels: a background of 6e9, beyond 32 bits.
    std::vector<uint32_t> c(5000, 7);
    c[1000] = 3000000;
    c[2999] = 3000000;
    c[4000] = 11;
    SetSpectrum(0, c);
    SetRois(0, {{4000, 4001}, {1000, 3000}});
    DisplayRecord& d = Record(1, 0);
    struct Case {
        int32_t roi;
        double gross, net, mean, centroid;
    };
    const double wide = 6000000.0 + 1998 * 7.0;
    const double wideMoment = 3000000.0 * (1000 + 2999) + 7.0 * (1001 + 2998) * 1998 / 2;
    const Case cases[] = {
        {0, 11, 0, 11, 4000},                                         // one channel: net 0, mean = gross
        {1, wide, wide - 6000000.0 * 2000 / 2, wide / 2000, wideMoment / wide},
    };
    for (const Case& k : cases) {
        d.selectedRoi = k.roi;
        ASSERT_EQ(ComputeRoiSums(d), 1) << k.roi;
        EXPECT_DOUBLE_EQ(d.roiSums[0], k.gross) << k.roi;
        EXPECT_DOUBLE_EQ(d.roiSums[1], k.net) << k.roi;
        EXPECT_DOUBLE_EQ(d.roiSums[2], k.mean) << k.roi;
        EXPECT_DOUBLE_EQ(d.roiSums[3], k.centroid) << k.roi;
        EXPECT_DOUBLE_EQ(d.roiSums[5], k.centroid) << "no calibration: the channel itself";
        EXPECT_DOUBLE_EQ(values_[0][192 + 2 * k.roi], k.gross);
        EXPECT_DOUBLE_EQ(values_[0][193 + 2 * k.roi], k.net);
    }
    EXPECT_EQ(values_[0][196], -1.0) << "other slots untouched";
    // An inactive spectrum: the sums are computed, nothing is written.
    values_[0].assign(SpectrumValue::Count, -1.0);
    gServer.settings[0].active = 0;
    d.selectedRoi = 0;
    EXPECT_EQ(ComputeRoiSums(d), 1);
    EXPECT_EQ(values_[0][192], -1.0);
    EXPECT_EQ(values_[0][193], -1.0);
}

TEST_F(RoiSumsTest, UnusablePairsAndSelectionsGiveNoSums)
{
    SetSpectrum(0, std::vector<uint32_t>(100, 1));
    DisplayRecord& d = Record(1, 0);
    struct Case {
        const char* what;
        RoiPair pair;
        int32_t count;
        int32_t selected;
    };
    const Case cases[] = {
        {"end beyond the range", {10, 101}, 1, 0},
        {"first at the end", {20, 20}, 1, 0},
        {"first above the end", {30, 20}, 1, 0},
        {"selection at the count", {10, 20}, 1, 1},
        {"no selection", {10, 20}, 1, -1},
        {"negative count", {10, 20}, -5, 0},
        {"huge end (no wrap of end - 1)", {0, 0xFFFFFFFFu}, 1, 0},
    };
    for (const Case& k : cases) {
        SetRois(0, {k.pair}, k.count);
        d.selectedRoi = k.selected;
        for (double& s : d.roiSums) s = 99;
        EXPECT_EQ(ComputeRoiSums(d), 0) << k.what;
        EXPECT_EQ(d.roiSums[0], 0) << k.what;
        EXPECT_EQ(d.roiSums[1], 0) << k.what;
        EXPECT_EQ(values_[0][192], -1.0) << k.what;
    }
    // A count above 128 is kept to 128: pair 127 is still summed.
    std::vector<RoiPair> many(128, RoiPair{0, 1});
    many[127] = {5, 8};
    SetRois(0, many, 1000);
    d.selectedRoi = 127;
    EXPECT_EQ(ComputeRoiSums(d), 1);
    EXPECT_EQ(d.roiSums[0], 3);
    d.selectedRoi = 128;
    EXPECT_EQ(ComputeRoiSums(d), 0);
}

TEST_F(RoiSumsTest, CalibratedCentroidFollowsEachCalibrationKind)
{
    std::vector<uint32_t> c(100, 0);
    c[10] = 1;
    c[30] = 3; // centroid (10 + 90) / 4 = 25
    SetSpectrum(0, c);
    SetRois(0, {{5, 40}});
    values_[0][SpectrumValue::caloff] = 2;
    values_[0][SpectrumValue::calfact] = 0.5;
    values_[0][SpectrumValue::calfact2] = 0.25;
    values_[0][SpectrumValue::calfact3] = 0.125;
    DisplayRecord& d = Record(1, 0);
    d.selectedRoi = 0;
    const double x = 25;
    const struct {
        int32_t caluse;
        double value;
    } cases[] = {
        {0, x},
        {1, 2 + 0.5 * x},
        {3, 2 + 0.5 * x + 0.25 * x * x},
        {5, 2 + 0.5 * x + 0.25 * x * x + 0.125 * x * x * x},
        {7, ((x - 2) / 0.5) * ((x - 2) / 0.5)},
        {4, x},
    };
    for (const auto& k : cases) {
        gServer.settings[0].caluse = k.caluse;
        ASSERT_EQ(ComputeRoiSums(d), 1);
        EXPECT_DOUBLE_EQ(d.roiSums[3], x);
        EXPECT_DOUBLE_EQ(d.roiSums[5], k.value) << k.caluse;
    }
}

TEST_F(RoiSumsTest, TwoParameterRectangleAgainstADirectSum)
{
    const auto f = [](int32_t x, int32_t y) { return static_cast<uint32_t>(30000000 * (x + 1) + 7 * y * y); };
    DisplayRecord& d = Map(40, 30, f);
    // The linear range from cell (3, 4) to cell (12, 20).
    SetRois(0, {{0, 1}, {4 * 40 + 3, 20 * 40 + 12 + 1}});
    d.selectedRoi = 1;
    double gross = 0, sx = 0, sy = 0, edges = 0;
    for (int y = 4; y <= 20; ++y) {
        for (int x = 3; x <= 12; ++x) {
            gross += f(x, y);
            sx += x * static_cast<double>(f(x, y));
            sy += y * static_cast<double>(f(x, y));
        }
        edges += static_cast<double>(f(3, y)) + f(12, y);
    }
    ASSERT_EQ(ComputeRoiSums(d), 1);
    EXPECT_DOUBLE_EQ(d.roiSums[0], gross);
    EXPECT_DOUBLE_EQ(d.roiSums[1], gross - 10 * 0.5 * edges);
    EXPECT_DOUBLE_EQ(d.roiSums[2], gross / (17 * 10));
    EXPECT_DOUBLE_EQ(d.roiSums[3], sx / gross);
    EXPECT_DOUBLE_EQ(d.roiSums[4], sy / gross);
    EXPECT_DOUBLE_EQ(values_[0][194], gross);
    EXPECT_GT(gross, 4294967296.0) << "the fixture must exceed 32 bits";
}

TEST_F(RoiSumsTest, ShapedRoiMaskSumAgainstADirectSum)
{
    const auto f = [](int32_t x, int32_t y) { return static_cast<uint32_t>(3 * x + 100 * y + 1); };
    DisplayRecord& d = Map(40, 30, f);
    SetRois(0, {});
    // Bounds 18 columns (two 16-bit words a row) by 5 rows from (10, 6); inside: the cells with
    // (x + y) odd or x >= 24, and the whole first word of row y = 8 (a word of 0 in one go).
    const int32_t L = 10, R = 28, B = 6, T = 11, stride = 4;
    SeamFake::ShapedRoi roi{(101 << 16) | 3, L, R, B, T, {}, std::vector<uint8_t>(stride * (T - B), 0)};
    const auto inside = [&](int32_t x, int32_t y) { return (x + y) % 2 == 1 || x >= 24 || (y == 8 && x < L + 16); };
    for (int32_t y = B; y < T; ++y)
        for (int32_t x = L; x < R; ++x)
            if (!inside(x, y)) roi.mask[(T - 1 - y) * stride + (x - L) / 8] |= 0x80 >> ((x - L) % 8);
    gSeamFake.shapedRois.push_back(roi);
    double S = 0, K = 0, B2 = 0, cx = 0, cy = 0;
    for (int32_t y = B; y < T; ++y) {
        double first = -1, last = 0, n = 0;
        for (int32_t x = L; x < R; ++x)
            if (inside(x, y)) {
                if (first < 0) first = f(x, y);
                last = f(x, y);
                n += 1;
                S += f(x, y);
                cx += x * static_cast<double>(f(x, y));
                cy += y * static_cast<double>(f(x, y));
            }
        K += n;
        B2 += (first + last) * n;
    }
    d.selectedShapeRoi = roi.handle;
    ASSERT_EQ(ComputeRoiSums(d), 1);
    EXPECT_DOUBLE_EQ(d.roiSums[0], S);
    EXPECT_DOUBLE_EQ(d.roiSums[1], S - B2 / 2);
    EXPECT_DOUBLE_EQ(d.roiSums[2], S / K);
    EXPECT_DOUBLE_EQ(d.roiSums[3], cx / S);
    EXPECT_DOUBLE_EQ(d.roiSums[4], cy / S);
    EXPECT_DOUBLE_EQ(values_[0][192], S) << "a shaped ROI writes the first pair's values";
    EXPECT_DOUBLE_EQ(values_[0][193], S - B2 / 2);

    // A mask shorter than its bounds, bounds beyond the map, and a handle the library does not
    // know: no sum, the last sums kept.
    struct Case {
        const char* what;
        int32_t right, top;
        size_t maskBytes;
        int32_t handle;
    } cases[] = {
        {"short mask", R, T, stride * (T - B) - 1, roi.handle},
        {"beyond the columns", 41, T, 0, roi.handle},
        {"beyond the rows", R, 31, 0, roi.handle},
    };
    for (const Case& k : cases) {
        SeamFake::ShapedRoi bad = roi;
        bad.right = k.right;
        bad.top = k.top;
        const int64_t need = (static_cast<int64_t>(k.right - L) + 15) / 16 * 2 * (k.top - B);
        bad.mask.assign(k.maskBytes ? k.maskBytes : static_cast<size_t>(need), 0);
        ShapedRoiRef ref{&bad, L, k.right, B, k.top, bad.mask.data(), bad.mask.size()};
        PolygonSums p{1, 1, 1, 1, 1};
        EXPECT_EQ(SumPolygonRoi(d, ref, &p), 0) << k.what;
        EXPECT_EQ(p.gross, 0) << k.what;
        EXPECT_EQ(p.mean, 0) << k.what;
    }
    d.selectedShapeRoi = (101 << 16) | 4;
    EXPECT_EQ(ComputeRoiSums(d), 0);
    EXPECT_DOUBLE_EQ(d.roiSums[0], S) << "a failed look-up leaves the shaped sums as they were";
}

TEST_F(RoiSumsTest, ClipRoiToDerivedDisplays)
{
    SetSpectrum(0, std::vector<uint32_t>(400));
    gServer.settings[0].xdim = 20;
    DisplayRecord& d = Record(1, 0);
    d.rowLength = 20;
    // The ROI from cell (3, 5) to cell (8, 9).
    const int64_t first = 5 * 20 + 3, end = 9 * 20 + 8 + 1;
    struct Case {
        uint16_t kind;
        int32_t param;
        int result;
        int64_t first, end;
    } cases[] = {
        {DerivedKind::XSlice, 3, 0, 5, 10},    {DerivedKind::XSlice, 8, 0, 5, 10},
        {DerivedKind::XSlice, 9, 1, first, end}, {DerivedKind::YSlice, 9, 0, 3, 9},
        {DerivedKind::YSlice, 4, 1, first, end}, {DerivedKind::XProjection, 0, 0, 3, 9},
        {DerivedKind::YProjection, 0, 0, 5, 10}, {DerivedKind::FirstHalf, 0, 0, first, end},
    };
    for (const Case& k : cases) {
        d.derivedKind = k.kind;
        d.derivedParam = k.param;
        int64_t a = first, b = end;
        EXPECT_EQ(ClipRoiToDisplay(d, &a, &b), k.result) << k.kind << " " << k.param;
        if (k.result == 0) {
            EXPECT_EQ(a, k.first) << k.kind;
            EXPECT_EQ(b, k.end) << k.kind;
        }
    }
}

TEST_F(RoiSumsTest, SlicesAndProjectionsSumTheirOwnValues)
{
    const auto f = [](int32_t x, int32_t y) { return static_cast<uint32_t>(x * 10 + y + 1); };
    Map(8, 6, f);
    // ROI 0 the rectangle (2, 1) .. (5, 4) of the map; ROI 1 the source of the projections.
    SetRois(0, {{1 * 8 + 2, 4 * 8 + 5 + 1}, {0 * 8 + 1, 5 * 8 + 6 + 1}});
    struct Case {
        uint16_t kind;
        int32_t param;
        double gross, left, right;
        int64_t first, end;
    };
    // X slice at column 3: rows 1..4. Y slice at row 2: columns 2..5. X projection of ROI 1
    // (columns 1..6, rows 0..5): column sums over columns 2..5; Y projection: row sums, rows 1..4.
    const auto col = [&](int32_t x) { double s = 0; for (int y = 0; y <= 5; ++y) s += f(x, y); return s; };
    const auto row = [&](int32_t y) { double s = 0; for (int x = 1; x <= 6; ++x) s += f(x, y); return s; };
    const Case cases[] = {
        {DerivedKind::XSlice, 3, 32.0 + 33 + 34 + 35, 32, 35, 1, 5},
        {DerivedKind::YSlice, 2, 23.0 + 33 + 43 + 53, 23, 53, 2, 6},
        {DerivedKind::XProjection, 1, col(2) + col(3) + col(4) + col(5), col(2), col(5), 2, 6},
        {DerivedKind::YProjection, 1, row(1) + row(2) + row(3) + row(4), row(1), row(4), 1, 5},
    };
    for (const Case& k : cases) {
        DisplayRecord& d = Record(2, 0);
        d.derivedKind = k.kind;
        d.derivedParam = k.param;
        d.sourceDisplay = 1;
        d.selectedRoi = 0;
        ASSERT_EQ(ComputeRoiSums(d), 1) << k.kind;
        const double n = static_cast<double>(k.end - k.first);
        EXPECT_DOUBLE_EQ(d.roiSums[0], k.gross) << k.kind;
        EXPECT_DOUBLE_EQ(d.roiSums[1], k.gross - (k.left + k.right) * n / 2) << k.kind;
        EXPECT_DOUBLE_EQ(d.roiSums[2], k.gross / n) << k.kind;
    }
    // A projection whose source ROI is gone has nothing to sum.
    DisplayRecord& gone = Record(2, 0);
    gone.derivedKind = DerivedKind::XProjection;
    gone.derivedParam = 7;
    gone.sourceDisplay = 1;
    gone.selectedRoi = 0;
    EXPECT_EQ(ComputeRoiSums(gone), 0);
    // A derived kind without values leaves the sums cleared.
    gone.derivedKind = 3;
    EXPECT_EQ(ComputeRoiSums(gone), 0);
}

TEST_F(RoiSumsTest, CountValueDistributionRunsOverTheSourceAxis)
{
    // A plain single spectrum; the Y projection of ROI 0 counts how often each count occurs.
    std::vector<uint32_t> c = {5, 7, 7, 9, 7, 5, 2, 7, 100, 0};
    SetSpectrum(0, c);
    SetRois(0, {{1, 8}});
    DisplayRecord& source = Record(1, 0);
    source.axis.yLow = 4.7;
    source.axis.yHigh = 9.2;
    DisplayRecord& d = Record(2, 0);
    d.derivedKind = DerivedKind::YProjection;
    d.derivedParam = 0;
    d.sourceDisplay = 1;
    d.selectedRoi = 0;
    // Values 4..9 over channels 1..7: 5 once, 7 four times, 9 once.
    ASSERT_EQ(ComputeRoiSums(d), 1);
    EXPECT_DOUBLE_EQ(d.roiSums[0], 6);
    EXPECT_DOUBLE_EQ(d.roiSums[3], (5 * 1 + 7 * 4 + 9 * 1) / 6.0);
    EXPECT_DOUBLE_EQ(d.roiSums[2], 6.0 / 7) << "n stays the ROI's length";
    EXPECT_DOUBLE_EQ(d.roiSums[1], 6 - (0 + 1) * 7.0 / 2);
    // An axis of 10000 count values or more: no sums.
    source.axis.yHigh = 4.0 + 10000;
    EXPECT_EQ(ComputeRoiSums(d), 0);
    EXPECT_EQ(d.roiSums[0], 0);
    source.axis.yHigh = 4.0 + 9998;
    EXPECT_EQ(ComputeRoiSums(d), 1);
}

int gFormulaCalls = 0;
int DoubleIt(int, const CustomFormParams*, const uint32_t*, int, int32_t* value, int)
{
    ++gFormulaCalls;
    *value = -2 * *value;
    return 1;
}

TEST_F(RoiSumsTest, CustomFormulaBackgroundReachesTheChannelAfterTheRoi)
{
    SetSpectrum(0, {1, 2, 3, 4, 5, 6});
    SetRois(0, {{1, 4}});
    gCustom.CalcForm = DoubleIt;
    DisplayRecord& d = Record(1, 0);
    d.derivedKind = 2 << DerivedKind::FormulaShift;
    d.selectedRoi = 0;
    d.roiSums[5] = 42;
    ASSERT_EQ(ComputeRoiSums(d), 1);
    EXPECT_DOUBLE_EQ(d.roiSums[0], -18);
    // Edges: the value at first (-4) and at end (-10), over n = 3.
    EXPECT_DOUBLE_EQ(d.roiSums[1], -18 - (-4 - 10) * 3 / 2.0);
    EXPECT_DOUBLE_EQ(d.roiSums[3], (1 * -4 + 2 * -6 + 3 * -8) / -18.0);
    EXPECT_EQ(d.roiSums[5], 42) << "no calibrated centroid for a formula";
    EXPECT_GT(gFormulaCalls, 0);
}

TEST_F(RoiSumsTest, RegionBoundsOrderTheBandAndKeepWidthsPositive)
{
    SetSpectrum(0, std::vector<uint32_t>(100));
    gServer.settings[0].caluse = 1;
    DisplayRecord& d = Record(1, 0, 100, 50, 40, 20);
    d.calPerPixelX = -0.5;
    // A band drawn from right to left: pixels 90 .. 60, one channel a pixel.
    d.rubberRect[0] = 90;
    d.rubberRect[2] = 60;
    d.rubberRect[1] = 30;
    d.rubberRect[3] = 50;
    CalcRegionBounds(d);
    int32_t left = 0, right = 0, row = 0;
    double value = 0;
    PixelToChannel(d, 60, 50, &left, &row, &value);
    PixelToChannel(d, 90, 30, &right, &row, &value);
    EXPECT_EQ(right - left, 30);
    EXPECT_EQ(d.rubberChannels[0], left);
    EXPECT_EQ(d.rubberChannels[2], right);
    EXPECT_DOUBLE_EQ(d.rubberCalWidthX, 15.0);
}

} // namespace

namespace {

TEST_F(RoiSumsTest, RoiBarSegmentsAndTheirHitTest)
{
    SetSpectrum(0, std::vector<uint32_t>(1000));
    // 1000 channels in a plot 100 pixels wide at (40, 20), 50 high; the bar from y = 69.
    SetRois(0, {{100, 200}, {500, 501}, {900, 1000}, {0, 1000}, {150, 160}, {990, 20}});
    DisplayRecord& d = Record(1, 0, 100, 50, 40, 20);
    ASSERT_EQ(RoiBarTop(d), 69);
    struct Case {
        const char* what;
        int roi;
        bool shown;
        int32_t from, to;
    } cases[] = {
        {"inside", 0, true, 100 * 101 / 1000, static_cast<int32_t>(199.5 * 101 / 1000)},
        {"one channel: 3 pixels", 1, true, 50, 53},
        {"past the right edge", 2, true, 90, 100},
        {"the whole view", 3, false, 0, 0},
        {"first above end", 5, false, 0, 0},
    };
    for (const Case& k : cases) {
        int32_t from = -1, to = -1;
        EXPECT_EQ(RoiBarSegment(d, k.roi, &from, &to), k.shown) << k.what;
        if (!k.shown) continue;
        EXPECT_EQ(from, k.from) << k.what;
        EXPECT_EQ(to, k.to) << k.what;
    }
    // A view from channel 120: ROI 0 starts before it and is marked from the left edge.
    ShowRange(d, 120, 880, 0, 10);
    int32_t from = -1, to = -1;
    ASSERT_TRUE(RoiBarSegment(d, 0, &from, &to));
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, static_cast<int32_t>((199.5 - 120) * 101 / 880));
    ShowRange(d, 0, 1000, 0, 10);
    // Hits: the first ROI in list order whose segment holds x, only inside the bar and plot.
    struct Hit {
        int32_t x, y;
        int32_t roi; // -1 none
    } hits[] = {
        {40 + 15, 70, 0}, {40 + 15, 78, 0}, {40 + 15, 79, -1}, {40 + 15, 68, -1}, {40 + 52, 72, 1},
        {40 + 99, 72, 2}, {40 + 100, 72, -1}, {40 + 30, 72, -1},
    };
    for (const Hit& h : hits) {
        int32_t index = -1;
        EXPECT_EQ(HitTestRoiBar(d, h.x, h.y, &index), h.roi >= 0) << h.x << " " << h.y;
        if (h.roi >= 0) {
            EXPECT_EQ(index, h.roi) << h.x;
        }
    }
    d.viewKind = ViewMap;
    int32_t index = -1;
    EXPECT_FALSE(HitTestRoiBar(d, 40 + 15, 70, &index)) << "MAP views have no ROI bar";
}

TEST_F(RoiSumsTest, TheSelectedRoiSplitsTheCurveAndTheBarWhereTheBarGeometryPutsIt)
{
    SetSpectrum(0, std::vector<uint32_t>(1000));
    // 1000 channels in a plot 100 pixels wide: ROI 0 inside, 1 one channel, 2 past the right
    // edge, 3 the whole view, 4 with its end beyond the spectrum.
    SetRois(0, {{100, 200}, {500, 501}, {900, 1000}, {0, 1000}, {150, 1001}});
    DisplayRecord& d = Record(1, 0, 100, 50, 40, 20);
    d.selectedShapeRoi = 0;
    struct Case {
        const char* what;
        int roi;
        int mode;
        std::vector<int32_t> pixels, channels;
    } cases[] = {
        {"inside", 0, 3, {0, 10, 20, 100}, {0, 100, 200, 1000}},
        {"one channel: 3 pixels", 1, 3, {0, 50, 53, 100}, {0, 500, 501, 1000}},
        {"past the right edge", 2, 2, {0, 90, 100}, {0, 900, 1000}},
        {"the whole view", 3, 2, {0, 0, 100}, {0, 0, 1000}},
        {"end beyond the spectrum", 4, 1, {0, 100}, {0, 1000}},
        {"none selected", -1, 1, {0, 100}, {0, 1000}},
    };
    for (const Case& k : cases) {
        d.selectedRoi = k.roi;
        EXPECT_EQ(SetRoiSegments(d), k.mode) << k.what;
        ASSERT_EQ(d.segCount + 1, static_cast<int>(k.pixels.size())) << k.what;
        for (int i = 0; i <= d.segCount; ++i) {
            EXPECT_EQ(d.segPixels[i], k.pixels[static_cast<size_t>(i)]) << k.what << " " << i;
            EXPECT_EQ(d.segChannels[i], k.channels[static_cast<size_t>(i)]) << k.what << " " << i;
        }
    }
    // A view from channel 120 to 999: ROI 0 starts before it and is marked from the left edge;
    // channels count from the view's first.
    ShowRange(d, 120, 880, 0, 10);
    d.selectedRoi = 0;
    EXPECT_EQ(SetRoiSegments(d), 3);
    EXPECT_EQ(d.segPixels[1], 0);
    EXPECT_EQ(d.segPixels[2], static_cast<int32_t>((199.5 - 120) * 101 / 880));
    EXPECT_EQ(d.segChannels[2], 80);
    // A ROI that ends before the view, a shaped selection, a custom formula 6 and a MAP view
    // are not marked.
    SetRois(0, {{10, 50}});
    d.selectedRoi = 0;
    EXPECT_EQ(SetRoiSegments(d), 1);
    ShowRange(d, 0, 1000, 0, 10);
    EXPECT_EQ(SetRoiSegments(d), 3);
    for (auto change : {+[](DisplayRecord& r) { r.selectedShapeRoi = 0x650001; },
                        +[](DisplayRecord& r) { r.derivedKind = 0x600; },
                        +[](DisplayRecord& r) { r.viewKind = ViewMap; }}) {
        DisplayRecord saved = d;
        change(d);
        EXPECT_EQ(SetRoiSegments(d), 1);
        EXPECT_EQ(d.segCount, 1);
        d = saved;
    }
}

} // namespace
