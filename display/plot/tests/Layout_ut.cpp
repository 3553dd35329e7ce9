// The plot rectangle, the readout columns, the visible part of a data bitmap and the isometric
// outline.
#include <gtest/gtest.h>

#include "Layout.h"
#include "PlotFixture.h"

namespace {

class LayoutTest : public PlotFixture {
protected:
    DisplayRecord& Display(uint16_t viewKind)
    {
        SetSpectrum(0, std::vector<uint32_t>(256));
        DisplayRecord& d = Record(1, 0);
        d.viewKind = viewKind;
        for (int i = 0; i < 4; ++i) d.metrics[i] = gOptions.metrics[i];
        return d;
    }
};

TEST_F(LayoutTest, PlotRectangleFromTheWindowAndTheFont)
{
    struct Case {
        uint16_t view;
        LayoutMeasures m;
        int32_t left, top, width, height;
    };
    const Case cases[] = {
        // 600 x 400 client, text 13 high, labels 60 wide: PW = 420, P = 280 (limit 400 - 14 - 64 - 24).
        {ViewSingle, {600, 400, 13, 60, true}, 85, 14, 420, 280},
        {ViewMap, {600, 400, 13, 60, true}, 85, 14, 360, 280},      // 60 narrower for the legend
        {ViewSingle, {600, 400, 13, 60, false}, 63, 14, 420, 280},  // no window DC: px of PW
        // A narrow window: 0.95 W - (labels + 25) < 5: left falls back, the width stays PW.
        {ViewSingle, {100, 400, 13, 80, true}, 10, 14, 70, 280},
        // A very low window: the plot keeps 40 % of the height, at least 40 wide, top 14.
        {ViewSingle, {40, 100, 20, 10, true}, 4, 14, 40, 40},
        {ViewSingle, {1000, 800, 13, 60, true}, 85, 28, 700, 560},
        // Eight readout rows (a narrow display): limit 400 - 14 - 116 - 24; in a low window the
        // plot gives up its 40 % for the rows, down to 40 rows.
        {ViewSingle, {600, 400, 13, 60, true, 8}, 85, 14, 420, 246},
        {ViewSingle, {600, 200, 13, 60, true, 8}, 85, 14, 420, 53},
        {ViewSingle, {600, 200, 13, 60, true, 4}, 85, 14, 420, 105},
        {ViewSingle, {600, 150, 13, 60, true, 8}, 85, 14, 420, 40},
    };
    for (const Case& c : cases) {
        DisplayRecord& d = Display(c.view);
        LayoutPlotRect(d, c.m);
        SCOPED_TRACE(c.m.clientWidth * 1000 + c.m.clientHeight);
        EXPECT_EQ(d.full.xPixStart, c.left);
        EXPECT_EQ(d.full.yPixStart, c.top);
        EXPECT_EQ(d.full.xPixels, c.width);
        EXPECT_EQ(d.full.yPixels, c.height);
        EXPECT_EQ(d.full.xPixEnd, c.left + c.width - 1);
        EXPECT_EQ(d.view.xPixels, c.width);
        EXPECT_EQ(d.back.yPixStart, c.top);
        EXPECT_EQ(d.segCount, 1);
        EXPECT_EQ(d.segPixels[1], c.width);
        EXPECT_EQ(d.segChannels[1], d.view.xCount);
    }
    EXPECT_EQ(gReadout.lineOffset[0], 13 + 12);
    EXPECT_EQ(gReadout.lineOffset[3], 4 * 13 + 12);
}

TEST_F(LayoutTest, TextColumnsBySize)
{
    gOptions.fontsize = 12;
    SetTextColumns();
    EXPECT_EQ(gReadout.columns[0], 65);
    EXPECT_EQ(gReadout.columns[9], 350);
    gOptions.fontsize = 20;
    SetTextColumns();
    EXPECT_EQ(gReadout.columns[0], 110);
    EXPECT_EQ(gReadout.columns[6], 328);
}

TEST_F(LayoutTest, SourceRectangleOfTheVisiblePart)
{
    DisplayRecord& d = Display(ViewMap);
    d.full.xCount = 256;
    d.full.yCount = 256;
    d.mapView.width = 512;
    d.mapView.height = 512;
    d.view.xFirst = 64;
    d.view.xCount = 64;
    d.view.yFirst = 192;
    d.view.yCount = 64;
    SourceRect r = GetMapSourceRect(d);
    EXPECT_EQ(r.x, 128);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 128);
    EXPECT_EQ(r.height, 128);
    d.mapView.graphType = MapVectorContour;
    r = GetMapSourceRect(d);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, 512);
    d.viewKind = ViewSingle;
    d.full.xPixels = 300;
    d.full.yPixels = 200;
    r = GetMapSourceRect(d);
    EXPECT_EQ(r.width, 300);
    EXPECT_EQ(r.height, 200);
}

TEST_F(LayoutTest, IsometricOutline)
{
    OutlinePoint p[7];
    IsoOutline(200, 100, 0.5, 45, p);
    const OutlinePoint expected[7] = {{0, 50}, {0, 100}, {150, 100}, {200, 50}, {200, 0}, {50, 0}, {0, 50}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(p[i].x, expected[i].x) << i;
        EXPECT_EQ(p[i].y, expected[i].y) << i;
    }
}

} // namespace
