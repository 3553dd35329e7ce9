// The data bitmap of a single view, pixel by pixel, for both plotters and every curve type on
// small spectra: GDI draws what the plotters decide, in the colour of each curve, on the
// background item.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ColorTable.h"
#include "DisplayRecord.h"
#include "DisplayState.h"
#include "DisplayTestSupport.h"
#include "PlotPixelsFixture.h"
#include "Layout.h"
#include "Options.h"
#include "PlotState.h"
#include "Redraw.h"
#include "ServerData.h"

namespace {

using vorlix_test::PixelOf;

class CurvePixelsTest : public vorlix_test::PlotPixelsFixture {
protected:

    // Draws `counts` (all visible) into a W x H data bitmap with the count scale 0..upper and
    // compares every pixel with `picture` ('#' the curve's colour item, '.' the background).
    void Expect(std::vector<uint32_t> counts, int W, int H, double upper, uint32_t type, uint32_t modes,
                uint32_t symbolSize, int item, const std::vector<std::string>& picture)
    {
        const vorlix_test::Pixels p = Draw(std::move(counts), W, H, upper, type, modes, symbolSize);
        ASSERT_EQ(p.width, W);
        ASSERT_EQ(p.height, H);
        const uint32_t curve = PixelOf(gColors.RGB[item]);
        const uint32_t background = PixelOf(gColors.RGB[0]);
        std::string drawn;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const uint32_t v = p.at(x, y);
                drawn += v == curve ? '#' : v == background ? '.' : '?';
            }
            drawn += '\n';
        }
        std::string expected;
        for (const std::string& row : picture) expected += row + "\n";
        EXPECT_EQ(drawn, expected);
        // The plot bitmap holds the same picture (single views stretch 1:1).
        EXPECT_EQ(vorlix_test::ReadBitmap(d_.plotBitmap).data, p.data);
    }

    // Draws `counts` (all visible) into a W x H data bitmap with the count scale 0..upper.
    vorlix_test::Pixels Draw(std::vector<uint32_t> counts, int W, int H, double upper, uint32_t type, uint32_t modes,
                             uint32_t symbolSize)
    {
        Release();
        ServeCounts(std::move(counts));
        const int n = static_cast<int>(counts_.size());
        d_.channels = n;
        d_.scale.scaletype = kScaleLinear;
        d_.scale.scalegrow = 1;
        d_.full = DisplayRegion{0, n - 1, n, 0, W - 1, W, 0, 0, 1, 0, H - 1, H, 0, upper + 1, upper};
        d_.view = d_.full;
        d_.curveStyle = type;
        d_.symbolSize = symbolSize;
        d_.pixelModes = modes;
        d_.segCount = 1;
        d_.segPixels[1] = W;
        d_.segChannels[1] = n;
        d_.segColors[0] = d_.segColors[2] = 15;
        d_.segColors[1] = 6;
        d_.compareList[0] = 1;
        d_.compareList[1] = -1;
        d_.dataDC = CreateCompatibleDC(nullptr);
        d_.plotDC = CreateCompatibleDC(nullptr);
        RedrawDisplay(d_, 3);
        return d_.dataBitmap ? vorlix_test::ReadBitmap(d_.dataBitmap) : vorlix_test::Pixels{};
    }
};

// Stretched: four channels in eight pixels, x = 0, 2, 4, 6; scale 0..4 over ten rows,
// y = 9 - trunc(v 10 / 5). Channel 2 (5 counts) lies above the scale.
TEST_F(CurvePixelsTest, StretchedHistogram)
{
    Expect({0, 2, 5, 4}, 8, 10, 4, CurveHistogram, PixelMode::Max, 2, 15,
           {"...###..",
            "...#.##.",
            "...#....",
            "...#....",
            "...#....",
            ".###....",
            ".#......",
            ".#......",
            ".#......",
            ".#......"});
}

TEST_F(CurvePixelsTest, StretchedLines)
{
    Expect({0, 2, 5, 4}, 8, 10, 4, CurveLines, PixelMode::Max, 2, 15,
           {"........",
            "....#...",
            "....#.#.",
            "....#.#.",
            "....#.#.",
            "....#.#.",
            "..#.#.#.",
            "..#.#.#.",
            "..#.#.#.",
            "..#.#.#."});
}

TEST_F(CurvePixelsTest, StretchedDots)
{
    // Squares of the size word 2, centred on a 6 x 6 symbol cell: left x - 2, top y - 2.
    Expect({0, 2, 5, 4}, 8, 10, 4, CurveDot, PixelMode::Max, 2, 15,
           {"....##..",
            "........",
            "........",
            "##......",
            "##......",
            "........",
            "........",
            "........",
            "........",
            "........"});
}

TEST_F(CurvePixelsTest, StretchedSpline)
{
    // One pixel per channel, scale 0..9: y = 9 - v; steps of one row draw single pixels.
    Expect({1, 2, 2, 3, 2, 1, 1, 1}, 8, 10, 9, CurveSpline, PixelMode::Max, 2, 15,
           {"........",
            "........",
            "........",
            "........",
            "........",
            "........",
            "...#....",
            ".##.#...",
            "#....##.",
            "#......."});
}

// Compressed: twenty channels in four pixels; columns 1, 2, 3 hold channels 0-4, 5-9, 10-19 (the
// last column runs to the last channel: maxima 5, 8, 9; minima 1, 4, 2; means 2, 5, 5), column 0
// is empty; scale 0..9, y = 10 - v; column k is drawn at x = k - 1 and the last column once more
// at x = 3.
const std::vector<uint32_t> kTwenty = {1, 5, 2, 1, 3, 8, 4, 6, 4, 7, 2, 3, 2, 3, 2, 9, 9, 9, 9, 9};

TEST_F(CurvePixelsTest, CompressedMaximumHistogram)
{
    Expect(kTwenty, 4, 10, 9, CurveHistogram, PixelMode::Max, 1, 15,
           {"....", "..##", ".##.", ".#..", ".#..", "##..", "#...", "#...", "#...", "#..."});
}

TEST_F(CurvePixelsTest, CompressedMinimumDotsInTheMinimumColour)
{
    Expect(kTwenty, 4, 10, 9, CurveDot, PixelMode::Min, 1, 3,
           {"....", "....", "....", "....", "....", "....", ".#..", "....", "..##", "#..."});
}

TEST_F(CurvePixelsTest, CompressedMeanDotsInTheMeanColour)
{
    Expect(kTwenty, 4, 10, 9, CurveDot, PixelMode::Mean, 1, 2,
           {"....", "....", "....", "....", "....", ".###", "....", "....", "#...", "...."});
}

TEST_F(CurvePixelsTest, CompressedLinesOfTheMaximum)
{
    // Sticks from the row below the plot to each column's value (the end pixel not drawn).
    Expect(kTwenty, 4, 10, 9, CurveLines, PixelMode::Max, 1, 15,
           {"....", "....", "..##", ".###", ".###", ".###", "####", "####", "####", "####"});
}

TEST_F(CurvePixelsTest, EverySymbolFilledAndUnfilled)
{
    // One point of 5 counts in a 40 x 40 plot, scale 0..9: x 13, y 39 - 20 = 19. Size word
    // 0x0110: s = 16, w = 1, a cell of 18 x 18 with its top-left corner at (5, 11).
    const uint32_t curve = PixelOf(gColors.RGB[15]);
    const uint32_t background = PixelOf(gColors.RGB[0]);
    for (uint32_t symbol = 1; symbol <= 6; ++symbol) {
        int inCell[2] = {};
        for (int filled = 0; filled < 2; ++filled) {
            const CurveStyle style = CurveDot | (symbol << kCurveSymbolShift) | (filled ? kCurveFill : 0u);
            const vorlix_test::Pixels p = Draw({0, 5, 0}, 40, 40, 9, style, PixelMode::Max, 0x0110);
            ASSERT_EQ(p.width, 40);
            // Only the symbol's own pixels change: the plot around the cell keeps the background.
            int outside = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x) {
                    const bool cell = x >= 5 && x < 23 && y >= 11 && y < 29;
                    if (cell) inCell[filled] += p.at(x, y) == curve;
                    else outside += p.at(x, y) != background;
                }
            EXPECT_EQ(outside, 0) << symbol << " " << filled;
            EXPECT_EQ(p.at(5, 28), background) << symbol; // the cell's last row lies below every shape
            if (symbol == 1 || symbol == 2 || symbol == 3 || symbol == 6) {
                // The shape's middle: the curve colour when filled, the background item when not.
                const int middleY = symbol == 2 ? 16 : symbol == 3 ? 22 : 19;
                EXPECT_EQ(p.at(14, middleY), filled ? curve : background) << symbol << " " << filled;
            }
        }
        EXPECT_GT(inCell[0], 8) << symbol; // the outline
        EXPECT_GE(inCell[1], inCell[0]) << symbol;
        if (symbol != 4 && symbol != 5) {
            EXPECT_GT(inCell[1], inCell[0] + 20) << symbol;
        }
    }
}

TEST_F(CurvePixelsTest, ASymbolCopiedAgainAtItsPlaceCoversTheLineDrawnSince)
{
    // All channels, 120 in 40 columns: channels 59 and 60 (30 counts) both stand at x 20, y 30
    // (scale 0..59 over 60 rows). Size word 12: a cell of 14 x 14 from (13, 24), the circle's
    // inside around (19, 30). The line of channel 60 runs up column 20 through the first
    // symbol; its own symbol, copied at the same place, covers that line again.
    std::vector<uint32_t> counts(120, 0);
    counts[59] = counts[60] = 30;
    const uint32_t curve = PixelOf(gColors.RGB[15]);
    const uint32_t background = PixelOf(gColors.RGB[0]);
    const vorlix_test::Pixels p =
        Draw(counts, 40, 60, 59, CurveLines | (1u << kCurveSymbolShift), PixelMode::All, 12);
    ASSERT_EQ(p.width, 40);
    for (int y = 27; y <= 33; ++y) EXPECT_EQ(p.at(20, y), background) << y;
    EXPECT_EQ(p.at(20, 45), curve); // the line below the symbol
    EXPECT_EQ(p.at(14, 30), curve); // the circle's outline
}

TEST_F(CurvePixelsTest, ErrorBarsStandOnTheirPoints)
{
    // Stretched dots, three channels in three pixels, scale 0..99 over 100 rows: 16 counts at
    // x 1, y 83 (its square left of x 1), the bar from row 79 to row 88 (the end row excluded).
    const vorlix_test::Pixels p = Draw({0, 16, 0}, 3, 100, 99, CurveDot | kCurveErrorBars, PixelMode::Max, 2);
    const uint32_t curve = PixelOf(gColors.RGB[15]);
    for (int y = 79; y < 88; ++y) EXPECT_EQ(p.at(1, y), curve) << y;
    EXPECT_NE(p.at(1, 78), curve);
    EXPECT_NE(p.at(1, 88), curve);
}

} // namespace

namespace {

class ColorsAndFontsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetDisplayState();
        ResetPlotState();
        ParseOptionLine("/device=KORV");
        SetOptionDefaults();
    }
    void TearDown() override
    {
        DeleteColorObjects();
        DeleteTextFonts();
        ResetDisplayState();
        ResetPlotState();
    }
};

TEST_F(ColorsAndFontsTest, ATrueColourScreenWithoutColourFileDrawsInBlack)
{
    vorlix_test::WorkFolder folder{"", ""};
    std::filesystem::remove(std::filesystem::path(folder.path()) / "VORLIX.COL");
    InitColors();
    EXPECT_EQ(gColorState.ScreenColors, 256);
    EXPECT_EQ(gColorState.PaletteScreen, 0);
    EXPECT_EQ(gColors.colors, 256);
    EXPECT_EQ(gColors.mapcol, 256);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(gColors.RGB[i], 0u) << i;
    EXPECT_EQ(gColors.Desktop, 0xFFFFFFu);
    EXPECT_EQ(gColors.Window & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(gColors.TxtFg & 0xFFFFFF, 0u);
    EXPECT_NE(gColors.Brushes[255], nullptr);
}

TEST_F(ColorsAndFontsTest, TheShippedColourFileGivesEveryItemItsOwnColour)
{
    vorlix_test::WorkFolder folder{"", ""};
    InitColors();
    ASSERT_EQ(gColors.colors, 64);
    EXPECT_EQ(gColors.mapcol, 48);
    std::set<uint32_t> items;
    for (int k = 0; k < 16; ++k) items.insert(gColors.SRGB[k] & 0xFFFFFF);
    EXPECT_EQ(items.size(), 16u);
    EXPECT_EQ(items.count(gColors.Window & 0xFFFFFF), 0u);
    EXPECT_EQ(items.count(gColors.MapRGB[0]), 0u);
    // The map colours run from blue to red.
    EXPECT_EQ(gColors.MapRGB[1], static_cast<uint32_t>(RGB(0, 0, 255)));
    EXPECT_EQ(gColors.MapRGB[47], static_cast<uint32_t>(RGB(255, 0, 0)));
    std::set<uint32_t> map(gColors.MapRGB + 1, gColors.MapRGB + 48);
    EXPECT_EQ(map.size(), 47u);
}

TEST_F(ColorsAndFontsTest, SmallFontSizesAreRaisedToEight)
{
    gOptions.fontsize = 6;
    CreateTextFonts();
    EXPECT_EQ(gOptions.fontsize, 8);
    LOGFONTA lf{};
    GetObjectA(gFonts.TextFont, sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, 8);
    EXPECT_EQ(lf.lfWeight, 400);
    GetObjectA(gFonts.BoldTextFont, sizeof lf, &lf);
    EXPECT_EQ(lf.lfWeight, 700);
    GetObjectA(gFonts.VerticalLabelFont, sizeof lf, &lf);
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_EQ(lf.lfHeight, 15);
    gOptions.fontsize = 20;
    RecreateTextFonts();
    GetObjectA(gFonts.TextFont, sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, 20);
    EXPECT_EQ(gReadout.columns[0], 110);
}

} // namespace
