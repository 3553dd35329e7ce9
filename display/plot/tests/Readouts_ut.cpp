// The readout texts, the legend labels, the calibrated values of a display and the cursor's
// visibility.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>

#include "CalibMath.h"
#include "PlotFixture.h"
#include "PlotMath.h"
#include "Readouts.h"

namespace {

TEST(ReadoutTexts, CursorLineForms)
{
    CursorLineInput plain;
    plain.count = 1234567;
    // The separators widen the padded text.
    EXPECT_EQ(CursorLineText(plain), "1,234,567               ");
    // A count offset: the value in mV, without separators.
    CursorLineInput scope = plain;
    scope.count = 1500;
    scope.yOffset = 1000;
    scope.calfact3 = 0.5;
    EXPECT_EQ(CursorLineText(scope), "1500       (250.000 mV)       ");
    // A y projection of it shows the plain count.
    scope.yProjection = true;
    EXPECT_EQ(CursorLineText(scope), "1,500                  ");
    // Custom formula 6: count x calfact3, divided by 1000 away from channel 0.
    CursorLineInput f6 = plain;
    f6.count = 2000;
    f6.yOffset = 1;
    f6.formula6 = true;
    f6.calfact3 = 2;
    f6.channel = 3;
    EXPECT_EQ(CursorLineText(f6), "2000       (4.000   mV)       ");
}

TEST(ReadoutTexts, CalibratedCursorLineForms)
{
    struct Case {
        CursorCalibInput in;
        const char* text;
    };
    CursorCalibInput mapBoth;
    mapBoth.twoParameter = true;
    mapBoth.X = 12;
    mapBoth.Y = 34;
    mapBoth.xCal = mapBoth.yCal = true;
    mapBoth.cX = 1.5;
    mapBoth.cY = 2.25;
    mapBoth.xUnit = "keV";
    mapBoth.yUnit = "ns";
    CursorCalibInput mapX = mapBoth;
    mapX.yCal = false;
    CursorCalibInput mapY = mapBoth;
    mapY.xCal = false;
    CursorCalibInput mapNone = mapX;
    mapNone.xCal = false;
    CursorCalibInput single;
    single.X = 7;
    CursorCalibInput big = single;
    big.xCal = true;
    big.cX = 12345678.4;
    big.xUnit = "Hz";
    CursorCalibInput proj = single;
    proj.xCal = true;
    proj.yProjection = true;
    proj.cX = 1100;
    proj.sourceOffset = 1000;
    proj.sourceCalfact3 = 0.5;
    CursorCalibInput projPlain = proj;
    projPlain.sourceOffset = 0;
    projPlain.cX = 3.5;
    projPlain.xUnit = "mm";
    CursorCalibInput f6 = single;
    f6.xCal = true;
    f6.formula6 = true;
    f6.cX = 0.125;
    CursorCalibInput other = projPlain;
    other.yProjection = false;
    const Case cases[] = {
        {mapBoth, "12   34   (1.50    keV 2.25    ns)           "},
        {mapX, "12   34   (1.50    keV none)                "},
        {mapY, "12   34   (none 2.25    ns)                  "},
        {mapNone, "12   34                                     "},
        {single, "7                            "},
        {big, "7    (12,345,678  Hz)           "},
        {proj, "7    (1100.00, 50.00   mV)               "},
        {projPlain, "7    (3.50    mm)           "},
        {f6, "7    (0.125   MHz)           "},
        {other, "7    (3.500   mm)           "},
    };
    for (const Case& c : cases) EXPECT_EQ(CursorCalibText(c.in), c.text);
}

TEST(ReadoutTexts, RegionLineForms)
{
    RegionLineInput none;
    EXPECT_EQ(RegionLineText(none), std::string(185, ' '));
    RegionLineInput r;
    r.shown = true;
    r.x1 = 10;
    r.x2 = 25;
    r.y1 = 100;
    r.y2 = 5000;
    r.firstX = 0;
    r.lastX = 63;
    r.firstRow = 2;
    r.lastRow = 9;
    r.lower = 0;
    r.upper = 4294967295.0;
    r.width = 7.5;
    r.unit = "keV";
    struct Case {
        bool map;
        int shape;
        bool cal;
        const char* text;
    } const cases[] = {
        {false, 1, true, "x1=10      x2=25     dx=15     (7.50    keV)                      "},
        {false, 1, false, "x1=10      x2=25     dx=15                                         "},
        {false, 2, false, "y1=100        y2=5000       dy=4900                                      "},
        {false, 0, false, "x1=10      x2=25     dx=15    , y1=100        y2=5000       dy=4900      "},
        {true, 1, true, "    10      25, dx=15     (7.50    keV)                      "},
        {true, 1, false, "    10      25 ,2       9      , 0          4294967295                   "},
        {true, 2, true, "   100    5000, dy=4900   (7.50    keV)                      "},
        {true, 2, false, "     0      63 ,100     5000   , 0          4294967295                   "},
        {true, 0, false, "    10      25 ,100     5000   , 0          4294967295   "},
    };
    for (const Case& c : cases) {
        r.twoParameter = c.map;
        r.shape = c.shape;
        r.xCal = r.yCal = c.cal;
        EXPECT_EQ(RegionLineText(r), c.text) << c.map << " " << c.shape;
    }
}

TEST(ReadoutTexts, CountsRoiAndHeaderTexts)
{
    EXPECT_EQ(TotalText(1234567), "1,234,567        ");
    EXPECT_EQ(EvenSumText(12), "12          ");
    EXPECT_EQ(RoiNumberText(3), "ROI# 0003  ");
    EXPECT_EQ(GrossText(12345, true), "12,345       ");
    EXPECT_EQ(NetText(-12345, false), "-12,345    ");
    EXPECT_EQ(CentroidXYText(1.5, 2), "<x>= 1.50        <y>= 2.00      ");
    EXPECT_EQ(RoiRangeText(10, 20, false, 0, 0, "").substr(0, 16), "10     -     20 ");
    EXPECT_EQ(RoiRangeText(10, 20, true, 1, 2, "keV").substr(0, 35), "10     -     20  (1.00    -    2.00");
    EXPECT_EQ(RoiCentroidText(15.25, true, 7.5, "keV").substr(0, 26), "15.25      (7.50       keV");
    EXPECT_EQ(StartTimeText("15.12.2026 09:54:16 and more", 60), "Start Time: 15.12.2026 09:54:16     ");
    EXPECT_EQ(StartTimeText("", 60), "");
    const char unterminated[5] = {'1', '2', '3', '4', '5'};
    EXPECT_EQ(StartTimeText(unterminated, sizeof unterminated), "Start Time: 12345     ");
}

TEST(ColorScaleLabels, LinearAndLogarithmicBands)
{
    // mapcol 16, linear, U = 1000, L = 0: 0, 1, 66, 133, 200 .. (i - 1) x 1000 / 15, top 1000.
    LegendLabels l = ColorScaleLabels(1, 1000, 0, 16);
    ASSERT_EQ(l.bands.size(), 16u);
    EXPECT_EQ(l.bands[0], 0u);
    EXPECT_EQ(l.bands[1], 1u);
    EXPECT_EQ(l.bands[2], 66u);
    EXPECT_EQ(l.bands[3], 133u);
    EXPECT_EQ(l.bands[4], 200u);
    EXPECT_EQ(l.bands[15], 933u);
    EXPECT_EQ(l.top, 1000u);
    // Logarithmic from B = 1 towards 1e4 in m - 1 = 5 steps of 10^0.8.
    l = ColorScaleLabels(0, 10000, 0, 6);
    EXPECT_EQ(l.bands, (std::vector<uint32_t>{0, 1, 6, 40, 251, 1585}));
    EXPECT_EQ(l.top, 10000u);
    // Adapted linear from L = 100: band 1 is L.
    l = ColorScaleLabels(3, 1100, 100, 11);
    EXPECT_EQ(l.bands[1], 100u);
    EXPECT_EQ(l.bands[2], 200u);
    // A span of billions does not wrap, and non-finite limits give 0 rather than undefined values.
    l = ColorScaleLabels(1, 4e9, 0, 16);
    EXPECT_EQ(l.bands[15], 3733333333u);
    l = ColorScaleLabels(0, std::numeric_limits<double>::quiet_NaN(), 0, 4);
    EXPECT_EQ(l.top, 0u);
}

TEST(ColorScalePlaces, LabelsStandATextHeightApartAndTheTopOneOnABandEdge)
{
    // A band label stands on its band's lower edge when that is more than h above the last one;
    // the top label on the plot top or on an edge above it, never nearer than h to the last band
    // label (a nearer one overlaps it: 26 rows of 5 bands with h = 16 put it 10 rows away).
    struct Case {
        int32_t height, m, h;
        std::vector<LegendPlace> expected; // empty: check the distances only
    } const cases[] = {
        {26, 5, 16, {{0, 26}, {4, 5}, {-1, -15}}},
        {300, 16, 14, {}},
        {80, 16, 14, {}},
        {34, 5, 16, {}},
        {500, 256, 13, {}},
        {10, 4, 16, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height * 1000 + c.m);
        const double band = static_cast<float>(static_cast<double>(c.height) / c.m);
        const std::vector<LegendPlace> p = ColorScalePlaces(0, c.height, band, c.m, c.h);
        ASSERT_GE(p.size(), 2u);
        EXPECT_EQ(p.front().band, 0);
        EXPECT_EQ(p.front().centre, c.height);
        EXPECT_EQ(p.back().band, -1);
        for (size_t i = 1; i < p.size(); ++i) EXPECT_GE(p[i - 1].centre - p[i].centre, c.h) << i;
        // The top label on the plot top or on a band edge above it.
        const int32_t top = p.back().centre;
        bool onEdge = top == 0;
        for (int k = 1; k < 64 && !onEdge; ++k) onEdge = top == ToInt(c.height - (c.m + k) * band);
        EXPECT_TRUE(onEdge) << top;
        if (c.expected.empty()) continue;
        ASSERT_EQ(p.size(), c.expected.size());
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].band, c.expected[i].band) << i;
            EXPECT_EQ(p[i].centre, c.expected[i].centre) << i;
        }
    }
}

// A map whose largest count is smaller than its colours: every value is labelled once, at the
// band where it starts, bottom to top, and the top only when it is a value of its own.
TEST(ColorScalePlaces, ASmallMaximumLabelsEveryValueOnce)
{
    for (const double upper : {1.0, 2.0, 3.0, 5.0, 7.0, 15.0, 16.0, 100.0}) {
        for (const int32_t colsctype : {1, 0}) {
            SCOPED_TRACE(std::to_string(upper) + (colsctype == 1 ? " linear" : " logarithmic"));
            const int32_t m = 16, height = 800, h = 13;
            const LegendLabels l = ColorScaleLabels(colsctype, upper, 0, m);
            const double band = static_cast<float>(static_cast<double>(height) / m);
            std::vector<uint32_t> shown;
            for (const LegendPlace& p : ColorScalePlaces(0, height, band, m, h, &l))
                shown.push_back(p.band < 0 ? l.top : l.bands[static_cast<size_t>(p.band)]);
            for (size_t i = 1; i < shown.size(); ++i) EXPECT_LT(shown[i - 1], shown[i]) << i;
            // Every value of the bands and the top is there (800 rows leave room for them all).
            std::vector<uint32_t> values(l.bands.begin(), l.bands.end());
            values.push_back(l.top);
            std::sort(values.begin(), values.end());
            values.erase(std::unique(values.begin(), values.end()), values.end());
            EXPECT_EQ(shown, values);
        }
    }
}

class CalibTest : public PlotFixture {
protected:
    void SetUp() override
    {
        PlotFixture::SetUp();
        std::memset(values_, 0, sizeof values_);
        std::memset(&texts_, 0, sizeof texts_);
        SetSpectrum(0, std::vector<uint32_t>(1024));
        gServer.views[0].valueview = values_;
        gServer.bytes[0].values = sizeof values_;
        gServer.views[0].textview = &texts_;
        gServer.bytes[0].text = sizeof texts_;
        std::strcpy(texts_.calunit, "keV");
    }
    void Calibrate(int caluse, double c0, double c1, double c2, double c3)
    {
        gServer.settings[0].caluse = caluse;
        values_[SpectrumValue::caloff] = c0;
        values_[SpectrumValue::calfact] = c1;
        values_[SpectrumValue::calfact2] = c2;
        values_[SpectrumValue::calfact3] = c3;
    }
    double values_[SpectrumValue::Count];
    SpectrumTexts texts_;
};

TEST_F(CalibTest, ChannelToCalibAndSlopeOfEveryKind)
{
    struct Case {
        int caluse;
        double c[4];
        double x, value, slope;
    } const cases[] = {
        {1, {2, 0.5, 0, 0}, 10, 7, 0.5},
        {3, {1, 2, 0.5, 0}, 4, 17, 6},
        {5, {1, 1, 1, 1}, 2, 15, 17},
        {7, {2, 4, 0, 0}, 10, 4, 1},
        {0, {2, 4, 0, 0}, 10, 10, 1},
        {2, {2, 4, 0, 0}, 10, 10, 1},
    };
    for (const Case& c : cases) {
        Calibrate(c.caluse, c.c[0], c.c[1], c.c[2], c.c[3]);
        EXPECT_DOUBLE_EQ(ChannelToCalib(0, c.x), c.value) << c.caluse;
        EXPECT_DOUBLE_EQ(CalibSlope(0, c.x), c.slope) << c.caluse;
    }
}

TEST_F(CalibTest, DisplayValuesByKind)
{
    DisplayRecord& d = Record(1, 0);
    Calibrate(1, 2, 0.5, 0, 0);
    CalibValues c = CalcCalibAndSlope(d, 10, 0);
    EXPECT_TRUE(c.hasX);
    EXPECT_DOUBLE_EQ(c.x, 7);
    EXPECT_DOUBLE_EQ(c.slopeX, 0.5);
    EXPECT_FALSE(c.hasY);
    EXPECT_EQ(SpectrumUnit(0), "keV");
    // The second half: channel + row length.
    d.derivedKind = DerivedKind::SecondHalf;
    d.rowLength = 512;
    EXPECT_DOUBLE_EQ(CalcCalibValues(d, 10, 0).x, 2 + 0.5 * 522);
    // Not calibrated: no value.
    d.derivedKind = DerivedKind::Plain;
    gServer.settings[0].caluse = 0;
    EXPECT_FALSE(CalcCalibValues(d, 10, 0).hasX);
    EXPECT_EQ(GetAxisSpectra(d).xCalibrated, 0);
}

// A map of the x source 1 and the y source 3 (4096 channels each) in 256 x 256 cells, each cell
// 16 source channels wide and high: the x source calibrated 50 + 0.5 x keV, the y source 10 + 2 y.
class MapCalibTest : public CalibTest {
protected:
    static constexpr int kMap = 8;
    void SetUp() override
    {
        CalibTest::SetUp();
        for (int s : {1, 3}) {
            SetSpectrum(s, std::vector<uint32_t>(4096));
            gServer.views[s].valueview = sourceValues_[s / 2];
            gServer.bytes[s].values = sizeof sourceValues_[0];
            gServer.settings[s].caluse = 1;
        }
        sourceValues_[0][SpectrumValue::caloff] = 50;
        sourceValues_[0][SpectrumValue::calfact] = 0.5;
        sourceValues_[1][SpectrumValue::caloff] = 10;
        sourceValues_[1][SpectrumValue::calfact] = 2;
        SetSpectrum(kMap, std::vector<uint32_t>(256 * 256));
        SettingData& map = gServer.settings[kMap];
        map.active = 0x4403;
        map.param = 0x80038001;
        map.xdim = 256;
        map.PlanXShift = map.PlanYShift = 4;
    }
    double sourceValues_[2][SpectrumValue::Count] = {};
};

TEST_F(MapCalibTest, EveryViewOfAMapTakesItsSourceChannelThroughOffsetAndShift)
{
    struct Case {
        uint16_t derived;
        uint16_t xoffset, yoffset;
        double x, y;
        bool hasX, hasY;
        double cx, cy, slopeX;
    } const cases[] = {
        // The map itself: cell 24 is source channel 384, row 3 source channel 48.
        {DerivedKind::Plain, 0, 0, 24, 3, true, true, 242, 106, 8},
        {DerivedKind::Plain, 100, 1000, 24, 3, true, true, 50 + 0.5 * 484, 10 + 2 * 1048.0, 8},
        // A column (x slice) and the sum over the columns (y projection) run over rows.
        {DerivedKind::XSlice, 0, 0, 3, 0, true, false, 106, 0, 32},
        {DerivedKind::YProjection, 0, 1000, 3, 0, true, false, 10 + 2 * 1048.0, 0, 32},
        // A row (y slice) and the sum over the rows (x projection) run over columns.
        {DerivedKind::YSlice, 0, 0, 24, 0, true, false, 242, 0, 8},
        {DerivedKind::XProjection, 100, 0, 24, 0, true, false, 50 + 0.5 * 484, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.derived * 100 + c.xoffset);
        DisplayRecord& d = Record(2, kMap);
        d.derivedKind = c.derived;
        gServer.settings[kMap].xoffset = c.xoffset;
        gServer.settings[kMap].yoffset = c.yoffset;
        const CalibValues v = CalcCalibAndSlope(d, c.x, c.y);
        ASSERT_EQ(v.hasX, c.hasX);
        ASSERT_EQ(v.hasY, c.hasY);
        EXPECT_DOUBLE_EQ(v.x, c.cx);
        EXPECT_DOUBLE_EQ(v.slopeX, c.slopeX);
        if (c.hasY) {
            EXPECT_DOUBLE_EQ(v.y, c.cy);
        }
        // The axis that shows the values is calibrated.
        EXPECT_EQ(GetAxisSpectra(d).xCalibrated, 1);
    }
}

TEST_F(CalibTest, FrequencyAxisOfFormulaSix)
{
    DisplayRecord& d = Record(1, 0);
    d.derivedKind = 0x600;
    d.channels = 1000;
    Calibrate(0, 0, 0.001, 0, 0); // r = 500
    CalibValues c = CalcCalibAndSlope(d, 100, 0);
    ASSERT_TRUE(c.hasX);
    EXPECT_DOUBLE_EQ(c.x, 100.0);
    EXPECT_DOUBLE_EQ(c.slopeX, 1.0);
    EXPECT_DOUBLE_EQ(CalcCalibValues(d, 900, 0).x, -100.0);
    // calfact 0 would divide by zero: no calibrated value.
    values_[SpectrumValue::calfact] = 0;
    EXPECT_FALSE(CalcCalibAndSlope(d, 100, 0).hasX);
}

TEST_F(CalibTest, NonFiniteCalibrationGivesNoValue)
{
    DisplayRecord& d = Record(1, 0);
    Calibrate(1, 0, std::numeric_limits<double>::infinity(), 0, 0);
    EXPECT_FALSE(CalcCalibValues(d, 10, 0).hasX);
    // A square law with calfact 0 gives no finite value either.
    Calibrate(7, 0, 0, 0, 0);
    EXPECT_FALSE(CalcCalibValues(d, 10, 0).hasX);
    values_[SpectrumValue::calfact3] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(SpectrumCalfact3(0), 0.0);
}

TEST_F(CalibTest, YProjectionOfAnOffsetDisplay)
{
    DisplayRecord& source = Record(1, 0);
    source.axis.yOffset = 1000;
    source.axis.yLow = 20;
    source.axis.ycaluse = 1;
    values_[SpectrumValue::calfact3] = 0.5;
    DisplayRecord& proj = Record(2, 0);
    proj.derivedKind = DerivedKind::YProjection;
    proj.sourceDisplay = 1;
    EXPECT_EQ(GetAxisSpectra(proj).xCalibrated, 3);
    // trunc(yLow / f) + o + x, and (x + yLow) x f with slope f.
    EXPECT_DOUBLE_EQ(CalcCalibValues(proj, 5, 0).x, 40 + 1000 + 5);
    const CalibValues c = CalcCalibAndSlope(proj, 5, 0);
    EXPECT_DOUBLE_EQ(c.x, 12.5);
    EXPECT_DOUBLE_EQ(c.slopeX, 0.5);
}

TEST_F(CalibTest, CursorVisibility)
{
    DisplayRecord& d = Record(1, 0);
    ShowRange(d, 100, 200, 0, 1000);
    d.cursorChannel[0] = 150;
    d.cursorValue = 500;
    EXPECT_EQ(IsCursorVisible(d), 1);
    d.cursorValue = 1001; // above the visible count range
    EXPECT_EQ(IsCursorVisible(d), 0);
    d.cursorValue = 500;
    d.cursorChannel[0] = 99;
    EXPECT_EQ(IsCursorVisible(d), 0);
    d.cursorChannel[0] = 300; // first + count is still inside
    EXPECT_EQ(IsCursorVisible(d), 1);
}

} // namespace

namespace {

// The ROI line of a single view names the ROI in the display's own channels: a 128-column map
// with the ROI 18399 .. 19687 (columns 95 .. 103 of rows 143 .. 153).
TEST_F(CalibTest, RoiLineChannelsAreTheDisplaysOwn)
{
    SetSpectrum(0, std::vector<uint32_t>(128 * 256));
    gServer.settings[0].xdim = 128;
    RoiPairs rois{};
    rois.pair[0] = {18399, 19687 + 1};
    gServer.views[0].roiview = &rois;
    gServer.bytes[0].roi = sizeof rois;
    gServer.settings[0].roicount = 1;
    DisplayRecord& source = Record(1, 0);
    source.viewKind = ViewMap;
    source.rowLength = 128;
    struct Case {
        uint16_t kind;
        int32_t param;
        bool shown;
        int32_t first, last;
    };
    const Case cases[] = {
        {DerivedKind::Plain, 0, true, 18399, 19687},
        {DerivedKind::XProjection, 0, true, 95, 103}, // under its x axis of columns
        {DerivedKind::YProjection, 0, true, 143, 153}, // of rows
        {DerivedKind::XSlice, 100, true, 143, 153}, // column 100 runs through the rows
        {DerivedKind::YSlice, 150, true, 95, 103},
        {DerivedKind::YSlice, 160, false, 0, 0}, // row 160 misses the ROI
    };
    for (const Case& c : cases) {
        DisplayRecord& d = Record(2, 0);
        d.derivedKind = c.kind;
        d.derivedParam = c.param;
        d.sourceDisplay = 1;
        d.rowLength = 128;
        d.selectedRoi = 0;
        int32_t first = 0, last = 0;
        EXPECT_EQ(RoiLineChannels(d, &first, &last), c.shown) << c.kind;
        EXPECT_EQ(first, c.first) << c.kind;
        EXPECT_EQ(last, c.last) << c.kind;
    }
    gServer.views[0].roiview = nullptr;
}

} // namespace
