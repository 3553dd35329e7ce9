// Channel and pixel conversions of single views and bounded reads of counts.
#include <gtest/gtest.h>

#include <cmath>

#include "DisplayFixture.h"
#include "Geometry.h"

namespace {

class GeometryTest : public DisplayFixture {
protected:
    // A 4 x 3 map, cell (x, y) holding 10 y + x, shown as a MAP in display 1, with an X projection
    // (display 2) and a Y projection (display 3) of ROI `param`.
    struct Projections {
        DisplayRecord* source;
        DisplayRecord* x;
        DisplayRecord* y;
    };
    Projections MapWithProjections(int32_t param)
    {
        std::vector<uint32_t> c(12);
        for (int i = 0; i < 12; ++i) c[i] = static_cast<uint32_t>(10 * (i / 4) + i % 4);
        SetSpectrum(0, c);
        gServer.settings[0].xdim = 4;
        DisplayRecord& source = Record(1, 0);
        source.viewKind = ViewMap;
        source.rowLength = 4;
        Projections p{&source, &Record(2, 0), &Record(3, 0)};
        p.x->derivedKind = DerivedKind::XProjection;
        p.y->derivedKind = DerivedKind::YProjection;
        for (DisplayRecord* d : {p.x, p.y}) {
            d->sourceDisplay = 1;
            d->derivedParam = param;
        }
        return p;
    }
};

TEST_F(GeometryTest, ChannelToPixelOfLinearAndLogarithmicScales)
{
    SetSpectrum(0, std::vector<uint32_t>(1000));
    DisplayRecord& d = Record(1, 0, 100, 50, 40, 20);
    ShowRange(d, 0, 1000, 0, 99);
    struct Case {
        int32_t channel;
        double value;
        int scaletype;
        int32_t x;
        int32_t y;
    };
    // W = 100 pixels for 1000 channels: x = trunc(c 100 / 1000) + 40; bottom B = 20 + 50 - 1.
    const Case cases[] = {
        {0, 0, kScaleLinear, 40, 69},   {999, 99, kScaleLinear, 139, 69 - 49},
        {500, 50, kScaleLinear, 90, 44}, {10, 1, kScaleLog, 41, 69 - 16},
        {10, 0, kScaleLog, 41, 69},      {10, 99, kScaleLog, 41, 69 - 50},
    };
    for (const Case& c : cases) {
        d.scale.scaletype = c.scaletype;
        int32_t x = -1, y = -1;
        ChannelToPixel(d, c.channel, 0, &x, &y, c.value, 0);
        EXPECT_EQ(x, c.x) << c.channel << " " << c.value;
        EXPECT_EQ(y, c.y) << c.channel << " " << c.value;
    }
    // More pixels than channels: integer arithmetic.
    ShowRange(d, 10, 30, 0, 99);
    int32_t x = 0, y = 0;
    ChannelToPixel(d, 25, 0, &x, &y, 0, 0);
    EXPECT_EQ(x, 40 + 15 * 100 / 30);
}

TEST_F(GeometryTest, APixelCoveringSeveralChannelsReadsItsHighestChannel)
{
    // 1000 channels in a 100-pixel plot: each pixel covers about ten channels.
    std::vector<uint32_t> counts(1000, 5);
    counts[13] = 40;
    counts[17] = 40; // a tie: the higher channel wins
    counts[250] = 7;
    SetSpectrum(0, counts);
    DisplayRecord& d = Record(1, 0, 100, 50, 40, 20);
    ShowRange(d, 0, 1000, 0, 99);
    double value = 0;
    int32_t channel = -1, row = 0;
    PixelToChannel(d, 41, 30, &channel, &row, &value);
    EXPECT_EQ(channel, 17);
    PixelToChannel(d, 64, 30, &channel, &row, &value);
    EXPECT_EQ(channel, 250);
    // All equal: the highest channel of the pixel (channels 101 .. 111).
    PixelToChannel(d, 50, 30, &channel, &row, &value);
    EXPECT_EQ(channel, 111);
    // The last pixel stops at the last channel.
    PixelToChannel(d, 139, 30, &channel, &row, &value);
    EXPECT_EQ(channel, 999);
}

TEST_F(GeometryTest, PixelValuesInvertTheScale)
{
    SetSpectrum(0, std::vector<uint32_t>(10));
    DisplayRecord& d = Record(1, 0, 100, 50, 40, 20);
    ShowRange(d, 0, 10, 0, 999);
    struct Case {
        int scaletype;
        int32_t lower;
        double upper;
        int32_t y;
        double value;
    };
    const Case cases[] = {
        {kScaleLinear, 0, 999, 70, 0},   // the row below the plot
        {kScaleLinear, 0, 999, 45, 500}, // (20 - 45 + 50) x 1000 / 50
        {kScaleLinear, 0, 9, 45, 5},     // span below H: integer steps
        {kScaleLinear, 0, 9, 20, 10},
        {kScaleLog, 0, 1000, 69, 0},     // base 0.1 at the bottom row
        {kScaleLog, 0, 1000, 20, 831},   // 0.1 x 10000^(49/50) at the top row
    };
    for (const Case& c : cases) {
        d.scale.scaletype = c.scaletype;
        ShowRange(d, 0, 10, c.lower, c.upper);
        double value = -1;
        int32_t channel = 0, row = 0;
        PixelToChannel(d, 50, c.y, &channel, &row, &value);
        EXPECT_NEAR(value, c.value, 1.0) << c.y;
    }
    // A count of 0 on a logarithmic scale stays on the bottom row; the readout inverts it.
    d.scale.scaletype = kScaleLog;
    ShowRange(d, 0, 10, 0, 1000);
    int32_t x = 0, y = 0;
    ChannelToPixel(d, 5, 0, &x, &y, 0, 0);
    EXPECT_EQ(y, 69);
    ChannelToPixel(d, 5, 0, &x, &y, 100, 0);
    double value = 0;
    int32_t channel = 0, row = 0;
    PixelToChannel(d, x, y, &channel, &row, &value);
    EXPECT_NEAR(value, 100, 15);
}

TEST_F(GeometryTest, ChannelRunsAndReadsStayInsideTheRecordAndTheView)
{
    std::vector<uint32_t> counts(100);
    for (int i = 0; i < 100; ++i) counts[i] = 10 + i;
    SetSpectrum(0, counts, 100);
    DisplayRecord& d = Record(1, 0);
    uint32_t mn = 2147483647;
    double mx = 0;
    ChannelRunMinMax(d, 0, 20, 0, 0, &mn, &mx); // n = 0: exactly one channel
    EXPECT_EQ(mn, 30u);
    EXPECT_EQ(mx, 30.0);
    mn = 2147483647;
    mx = 0;
    ChannelRunMinMax(d, 10, 20, 0, 9, &mn, &mx); // channels 30 .. 39, unrolled
    EXPECT_EQ(mn, 40u);
    EXPECT_EQ(mx, 49.0);
    mn = 2147483647;
    mx = 0;
    ChannelRunMinMax(d, 0, 95, 0, 10, &mn, &mx); // runs past the last channel: those read 0
    EXPECT_EQ(mn, 0u);
    EXPECT_EQ(mx, 109.0);
    mn = 7;
    ChannelRunMinMax(d, 0, 5, 0, -1, &mn, &mx);
    EXPECT_EQ(mn, 7u);

    // The record claims more channels than the section holds: reads past the view give 0.
    d.channels = 4096;
    EXPECT_EQ(GetChannelValue(d, 0, 99), 109u);
    EXPECT_EQ(GetChannelValue(d, 50, 50), 0u);
    EXPECT_EQ(GetChannelValue(d, 0, -1), 0u);
    mn = 2147483647;
    mx = 0;
    ChannelRunMinMax(d, 0, 90, 0, 4000, &mn, &mx);
    EXPECT_EQ(mn, 0u);
    EXPECT_EQ(mx, 109.0);
    d.channels = 50;
    EXPECT_EQ(GetChannelValue(d, 0, 60), 0u);
}

TEST_F(GeometryTest, DisplayValuesByDerivedKind)
{
    std::vector<uint32_t> counts(40);
    for (int i = 0; i < 40; ++i) counts[i] = i;
    SetSpectrum(0, counts);
    gServer.settings[0].xdim = 8; // five rows of eight
    DisplayRecord& d = Record(1, 0);
    d.derivedParam = 2;
    d.rowLength = 20;
    struct Case {
        uint16_t kind;
        int64_t channel;
        double value;
    };
    const Case cases[] = {
        {DerivedKind::Plain, 7, 7},        {DerivedKind::FirstHalf, 7, 7},
        {DerivedKind::XSlice, 3, 3 * 8 + 2}, {DerivedKind::YSlice, 3, 3 + 2 * 8},
        {DerivedKind::SecondHalf, 3, 23},  {DerivedKind::Plain, 40, 0},
        {DerivedKind::XSlice, 5, 0},       {DerivedKind::YProjection, 3, 0},
    };
    for (const Case& c : cases) {
        d.derivedKind = c.kind;
        EXPECT_EQ(GetDisplayValue(d, c.channel), c.value) << c.kind << " " << c.channel;
    }
    int32_t x = 0, y = 0;
    d.rowLength = 0;
    EXPECT_EQ(SplitChannel(d, 19, &x, &y), 16);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(d.rowLength, 8);
    EXPECT_EQ(RowOffset(d, 3), 24);
}

TEST_F(GeometryTest, LogAxisParameters)
{
    double o = 0, f = 0;
    LogAxisParams(&o, &f, 0, 1000, 100);
    EXPECT_DOUBLE_EQ(f, 100 / std::log10(10000.0));
    EXPECT_DOUBLE_EQ(o, -f + 99);
    LogAxisParams(&o, &f, 10, 10, 100);
    EXPECT_EQ(f, 0);
    EXPECT_EQ(o, 99);
}

TEST_F(GeometryTest, MapViewsMapCellsToPixelsAndBack)
{
    SetSpectrum(0, std::vector<uint32_t>(100 * 100, 1));
    gServer.settings[0].xdim = 100;
    DisplayRecord& d = Record(1, 0, 200, 100, 10, 20);
    d.viewKind = ViewMap;
    d.full.xLast = d.full.yLast = 99;
    d.full.xCount = d.full.yCount = 100;
    d.view = d.full;
    int32_t x = 0, y = 0;
    ChannelToPixel(d, 50, 25, &x, &y, 0, 0);
    EXPECT_EQ(x, 50 * 200 / 100 + 10);
    EXPECT_EQ(y, 20 - 25 * 100 / 100 + 100);
    d.view.xFirst = 3;
    d.view.xCount = 7; // 200 / 7 pixels per column: mode 1 truncates the double
    ChannelToPixel(d, 4, 0, &x, &y, 0, 1);
    EXPECT_EQ(x, static_cast<int>(1 * 200.0 / 7 + 10));
    d.view = d.full;
    // Back: the column of the pixel and the row counted from the bottom.
    int32_t c = 0, r = 0;
    double v = 0;
    PixelToChannel(d, 10 + 100, 20 + 100 - 50, &c, &r, &v);
    EXPECT_EQ(c, static_cast<int>(100 * 100.0 / 199));
    EXPECT_EQ(r, 50);
    PixelToChannel(d, 10, 20, &c, &r, &v);
    EXPECT_EQ(r, 99); // the top pixel row: at most the last row of the view
    // Isometric views have no pixel-to-channel mapping.
    d.viewKind = ViewIso;
    c = r = -7;
    PixelToChannel(d, 50, 50, &c, &r, &v);
    EXPECT_EQ(c, -7);
}

TEST_F(GeometryTest, IsometricProjectionByPrecession)
{
    SetSpectrum(0, std::vector<uint32_t>(10 * 10, 0));
    gServer.settings[0].xdim = 10;
    DisplayRecord& d = Record(1, 0, 200, 100, 0, 0);
    d.viewKind = ViewIso;
    d.full.xLast = d.full.yLast = 9;
    d.full.xCount = d.full.yCount = 10;
    d.view = d.full;
    d.view.lower = 0;
    d.view.upper = 100;
    d.view.span = 101;
    d.iso.heightFraction = 0.5;
    d.iso.tilt = 45;
    counts_[0][10 * 9 + 9] = 100; // the far corner at the top of the scale
    // vH = 50, D = 200 - trunc(50 / tan 45) = 150 (tan 45 a hair below 1 gives 49 or 50).
    struct Case {
        double precession;
        int x, y;
        int px, py;
    };
    int32_t px = 0, py = 0;
    d.iso.precession = 0;
    IsoProject(d, &px, &py, 0, 0); // front left corner, count 0 below lower? 0 is not below 0
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 100); // z = vH: on the base plane at the bottom
    IsoProject(d, &px, &py, 9, 9); // back right, at the top of the scale
    const int D = 200 - static_cast<int>(50 / std::tan(45 * 0.0174532925));
    EXPECT_EQ(px, (200 - D) * 9 / 10 + 9 * D / 10);
    EXPECT_EQ(py, 0 - 9 * 50 / 10 - 50 + 100);
    d.iso.precession = 180; // the far corner comes to the front
    IsoProject(d, &px, &py, 9, 9);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 50);
    d.iso.precession = 90; // across runs along y, reversed
    IsoProject(d, &px, &py, 0, 9);
    EXPECT_EQ(px, 0);
}

TEST_F(GeometryTest, RowAndColumnSumsWrapIn32Bits)
{
    std::vector<uint32_t> c(4 * 3);
    for (size_t i = 0; i < c.size(); ++i) c[i] = static_cast<uint32_t>(i);
    c[5] = 0xFFFFFFFFu;
    SetSpectrum(0, c);
    gServer.settings[0].xdim = 4;
    DisplayRecord& d = Record(1, 0);
    EXPECT_EQ(SumColumnInRect(d, 2, 0, 3, 0, 2), 2u + 6 + 10);
    EXPECT_EQ(SumColumnInRect(d, 1, 0, 3, 0, 2), 1u + 0xFFFFFFFFu + 9); // wraps
    EXPECT_EQ(SumColumnInRect(d, 4, 0, 3, 0, 2), 0u);                   // outside x1..x2
    EXPECT_EQ(SumColumnInRect(d, 1, 0, 3, 2, 1), 0u);                   // y1 > y2
    EXPECT_EQ(SumRowInRect(d, 2, 1, 3, 0, 2), 9u + 10 + 11);
    EXPECT_EQ(SumRowInRect(d, 3, 1, 3, 0, 2), 0u);
    EXPECT_EQ(SumRowInRect(d, 2, 0, 9, 0, 2), 8u + 9 + 10 + 11); // beyond the channels: 0
    EXPECT_EQ(CountEqualValues(d, 7, 0, 11), 1u);
    EXPECT_EQ(CountEqualValues(d, 0, 0, 20), 1u + 9); // channel 0 and the nine beyond the range
    EXPECT_EQ(CountEqualValues(d, 0, 5, 4), 0u);
}

TEST_F(GeometryTest, ProjectionsOfARectangularRoi)
{
    // ROI 0 over columns 1..2 of rows 0..1 of the map.
    const Projections p = MapWithProjections(0);
    DisplayRecord& x = *p.x;
    DisplayRecord& y = *p.y;
    RoiPairs rois{};
    rois.pair[0] = {1, 7}; // first channel (1, 0), last (2, 1)
    rois.pair[1] = {4, 14}; // its last channel, 13, passes the range of 12
    gServer.views[0].roiview = &rois;
    gServer.bytes[0].roi = sizeof rois;
    gServer.settings[0].roicount = 2;
    int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0, roi = -1;
    EXPECT_EQ(GetDisplayRoiBounds(x, &x1, &x2, &y1, &y2, &roi), 1);
    EXPECT_EQ((std::vector<int32_t>{x1, x2, y1, y2}), (std::vector<int32_t>{1, 2, 0, 1}));
    const struct {
        const DisplayRecord* d;
        int64_t channel;
        double value;
    } cases[] = {
        {&x, 1, 1 + 11}, {&x, 2, 2 + 12}, {&x, 0, 0}, {&x, 3, 0},   // column sums inside the rectangle
        {&y, 0, 1 + 2},  {&y, 1, 11 + 12}, {&y, 2, 0}, {&y, -1, 0}, // row sums
    };
    for (const auto& k : cases) EXPECT_EQ(GetDisplayValue(*k.d, k.channel), k.value) << k.channel;
    // A ROI whose end passes the range, a number beyond the count, no ROI: 0.
    for (int32_t param : {1, 2, -1}) {
        x.derivedParam = param;
        EXPECT_EQ(GetDisplayValue(x, 1), 0) << param;
        EXPECT_EQ(GetDisplayRoiBounds(x, &x1, &x2, &y1, &y2, &roi), 0);
    }
    // A Y projection of a plain single view counts how often each value occurs in the ROI.
    SetSpectrum(1, {5, 7, 5, 5, 9, 7});
    DisplayRecord& line = Record(4, 1);
    line.rowLength = 1;
    RoiPairs lineRois{};
    lineRois.pair[0] = {1, 5}; // channels 1..4: 7, 5, 5, 9
    gServer.views[1].roiview = &lineRois;
    gServer.bytes[1].roi = sizeof lineRois;
    gServer.settings[1].roicount = 1;
    line.axis.yLow = 5.9;
    DisplayRecord& dist = Record(5, 1);
    dist.derivedKind = DerivedKind::YProjection;
    dist.sourceDisplay = 4;
    dist.derivedParam = 0;
    EXPECT_EQ(GetDisplayRoiBounds(dist, &x1, &x2, &y1, &y2, &roi), 3);
    EXPECT_EQ(GetDisplayValue(dist, 0), 2); // value 5 (the origin trunc(5.9)), twice in channels 1..4
    EXPECT_EQ(GetDisplayValue(dist, 2), 1); // 7: channel 0 lies outside the ROI
    EXPECT_EQ(GetDisplayValue(dist, 4), 1); // 9
    EXPECT_EQ(GetDisplayValue(dist, 1), 0); // 6
}

TEST_F(GeometryTest, ProjectionsOfAShapedRoi)
{
    // A triangle of cells (1, 0), (2, 0), (2, 1) of the map in the bounds x 1..2, y 0..1
    // (half-open: right 3, top 2).
    const int32_t handle = (100 << 16) | 7;
    gSeamFake.shapedRois.push_back({handle, 1, 3, 0, 2, {{1, 0}, {2, 0}, {2, 1}}, {}});
    const Projections p = MapWithProjections(handle);
    DisplayRecord& source = *p.source;
    DisplayRecord& x = *p.x;
    DisplayRecord& y = *p.y;
    int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0, roi = -1;
    EXPECT_EQ(GetDisplayRoiBounds(x, &x1, &x2, &y1, &y2, &roi), 2);
    EXPECT_EQ((std::vector<int32_t>{x1, x2, y1, y2, roi}), (std::vector<int32_t>{1, 3, 0, 2, handle}));
    const struct {
        const DisplayRecord* d;
        int64_t channel;
        double value;
    } cases[] = {
        {&x, 1, 1}, {&x, 2, 2 + 12}, {&x, 0, 0}, {&x, 3, 0}, // only the cells inside, x2 excluded
        {&y, 0, 1 + 2}, {&y, 1, 12}, {&y, 2, 0},           // y2 excluded
    };
    for (const auto& k : cases) EXPECT_EQ(GetDisplayValue(*k.d, k.channel), k.value) << k.channel;
    EXPECT_EQ(SumColumnInPoly(source, 2, 1, 3, 1, 1, handle), 0u); // y1 = y2: an empty range
    EXPECT_EQ(SumRowInPoly(source, 0, 2, 2, 0, 2, handle), 0u);
    // A ROI that is gone (or a handle naming another ROI in its slot): 0, no bounds.
    x.derivedParam = (101 << 16) | 7;
    EXPECT_EQ(GetDisplayRoiBounds(x, &x1, &x2, &y1, &y2, &roi), 0);
    EXPECT_EQ(GetDisplayValue(x, 2), 0);
    EXPECT_EQ(SumColumnInPoly(source, 2, 1, 3, 0, 2, x.derivedParam), 0u);
}

} // namespace
