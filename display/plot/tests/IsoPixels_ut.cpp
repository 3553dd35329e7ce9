// The isometric view's drawings pixel by pixel: the four precessions put a ridge where the
// projection says, the monochrome drawing hides the curves behind a filled one (and not without
// "Hidden"), the colour drawing hides points below the horizon, and a tilt too flat for the
// plot is raised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ColorTable.h"
#include "DisplayRecord.h"
#include "DisplayState.h"
#include "DisplayTestSupport.h"
#include "PlotPixelsFixture.h"
#include "Options.h"
#include "PlotState.h"
#include "Redraw.h"
#include "ServerData.h"

namespace {

using vorlix_test::PixelOf;

class IsoPixelsTest : public vorlix_test::PlotPixelsFixture {
protected:
    void SetUp() override { SetUpPlot(vorlix_test::ItemColor, 5); }

    // An isometric display of 8 x 4 cells in a 64 x 48 plot, height 0.5, tilt 45 (base width 40,
    // curves 6 pixels apart in x and y, 24 pixels of count axis), linear scale 0..99.
    vorlix_test::Pixels Draw(std::vector<uint32_t> counts, uint32_t style, double precession, double tilt = 45)
    {
        Release();
        ServeCounts(std::move(counts));
        d_.viewKind = ViewIso;
        d_.channels = static_cast<int32_t>(counts_.size());
        d_.rowLength = 8;
        d_.scale.scaletype = kScaleLinear;
        d_.scale.colsctype = 3;
        d_.full = DisplayRegion{0, 7, 8, 0, 63, 64, 0, 3, 4, 0, 47, 48, 0, 100, 99};
        d_.view = d_.full;
        d_.iso = IsoParams{style, precession, tilt, 64, 48, 0.5, 1};
        d_.compareList[0] = 1;
        d_.compareList[1] = -1;
        d_.dataDC = CreateCompatibleDC(nullptr);
        d_.plotDC = CreateCompatibleDC(nullptr);
        RedrawDisplay(d_, 3);
        return d_.dataBitmap ? vorlix_test::ReadBitmap(d_.dataBitmap) : vorlix_test::Pixels{};
    }

    // The topmost pixel that is not the map background.
    POINT Topmost(const vorlix_test::Pixels& p) const
    {
        const uint32_t background = PixelOf(gColors.RGB[gColors.M[0]]);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.at(x, y) != background) return POINT{x, y};
        return POINT{-1, -1};
    }
};

TEST_F(IsoPixelsTest, PrecessionsPlaceTheRidgeOfColumnZero)
{
    // Column 0 holds 80 in every row: the curve height is 24 - trunc(80 x 24 / 100) = 4.
    std::vector<uint32_t> counts(32);
    for (int r = 0; r < 4; ++r) counts[static_cast<size_t>(r) * 8] = 80;
    struct Case {
        double precession;
        int y, xMin, xMax;
    } const cases[] = {
        {0, 10, 18, 23},   // rows as curves, the ridge on the left of the back curve (6 + 4)
        {180, 10, 53, 57}, // mirrored: on the right
        {90, 28, 0, 39},   // columns as curves: column 0 is the front curve, all of it high
        {270, 7, 21, 60},  // mirrored columns: column 0 at the back (offset 21 of 8 curves)
    };
    for (const Case& c : cases) {
        const vorlix_test::Pixels p = Draw(counts, 0x41, c.precession);
        ASSERT_EQ(p.width, 64);
        const POINT top = Topmost(p);
        EXPECT_EQ(top.y, c.y) << c.precession;
        EXPECT_GE(top.x, c.xMin) << c.precession;
        EXPECT_LE(top.x, c.xMax) << c.precession;
    }
}

TEST_F(IsoPixelsTest, MonochromeFillsHideTheCurvesBehind)
{
    // The front row at 80 (y 28 on the plot), the rows behind at 40 (y 32, 26, 20).
    std::vector<uint32_t> counts(32, 40);
    for (int x = 0; x < 8; ++x) counts[static_cast<size_t>(x)] = 80;
    const uint32_t pen = PixelOf(gColors.RGB[gColors.S[SItem::FittedFunction]]);
    const uint32_t background = PixelOf(gColors.RGB[gColors.M[0]]);
    const vorlix_test::Pixels hidden = Draw(counts, 0x80 | 0x40 | 1, 0);
    EXPECT_EQ(hidden.at(20, 32), background); // curve 1 lies behind the filled front curve
    EXPECT_EQ(hidden.at(30, 20), pen);        // curve 3 rises above it
    EXPECT_EQ(hidden.at(20, 28), pen);        // the front curve's top
    const vorlix_test::Pixels open = Draw(counts, 0x80 | 1, 0);
    EXPECT_EQ(open.at(20, 32), pen);
    EXPECT_EQ(open.at(30, 20), pen);
}

TEST_F(IsoPixelsTest, ColourDrawingHidesPointsBelowTheHorizon)
{
    std::vector<uint32_t> counts(32, 40);
    for (int x = 0; x < 8; ++x) counts[static_cast<size_t>(x)] = 80;
    const uint32_t background = PixelOf(gColors.RGB[gColors.M[0]]);
    // colsctype 3 over 0..100 with mapcol 5: 40 -> trunc(40 x 6 / 100) + 1 = 3, 80 -> 5 -> 4.
    const uint32_t c40 = PixelOf(gColors.RGB[gColors.M[3]]), c80 = PixelOf(gColors.RGB[gColors.M[4]]);
    const vorlix_test::Pixels hidden = Draw(counts, 0x40 | 1, 0);
    EXPECT_EQ(hidden.at(20, 28), c80);
    EXPECT_EQ(hidden.at(20, 32), background); // below the front curve's horizon
    EXPECT_EQ(hidden.at(30, 20), c40);
    const vorlix_test::Pixels open = Draw(counts, 1, 0);
    EXPECT_EQ(open.at(20, 32), c40);
}

TEST_F(IsoPixelsTest, FlatTiltIsRaisedUntilThePictureFits)
{
    std::vector<uint32_t> counts(32, 50);
    // 24 / tan(10 degrees) = 136 exceeds the width of 64; 25 degrees gives a base of 13.
    const vorlix_test::Pixels p = Draw(counts, 0x41, 0, 10);
    EXPECT_DOUBLE_EQ(d_.iso.tilt, 25);
    EXPECT_NE(Topmost(p).x, -1);
}

} // namespace
