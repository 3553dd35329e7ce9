// The MAP view's drawings pixel by pixel on small fixture maps: the colours of every scaling in
// "bitmap dot", the dots of "vector dot", the contour lines of "vector contour", the scale raise,
// and a "bitmap dot" drawing cut by its deadline that resumes and ends complete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Axes.h"
#include "ColorTable.h"
#include "DisplayRecord.h"
#include "DisplayState.h"
#include "DisplayTestSupport.h"
#include "PlotPixelsFixture.h"
#include "MapView.h"
#include "Options.h"
#include "PlotState.h"
#include "Redraw.h"
#include "ServerData.h"
#include "UpdateState.h"

namespace {

using vorlix_test::PixelOf;

class MapPixelsTest : public vorlix_test::PlotPixelsFixture {
protected:
    // Background and four count colours, M[i] = i.
    void SetUp() override { SetUpPlot(vorlix_test::ItemColor, 5); }

    // A MAP display of `rows` rows of `columns` cells (row 0 first in `counts`), all visible, in
    // a W x H plot, with the count scale lower..upper.
    void Make(std::vector<uint32_t> counts, int columns, int rows, int W, int H, int32_t graphType, int32_t colsctype,
              int32_t lower, double upper)
    {
        Release();
        ServeCounts(std::move(counts));
        d_.viewKind = ViewMap;
        d_.channels = static_cast<int32_t>(counts_.size());
        d_.rowLength = columns;
        d_.scale.scaletype = kScaleLinear;
        d_.scale.colsctype = colsctype;
        d_.full = DisplayRegion{0, columns - 1, columns, 0, W - 1, W, 0, rows - 1, rows, 0, H - 1, H,
                                lower, upper - lower + 1, upper};
        d_.view = d_.full;
        d_.mapView.graphType = graphType;
        d_.drawKind = (graphType & 1) ? 1 : 2;
        d_.mapView.width = graphType != MapBitmapDot ? W : columns;
        d_.mapView.height = graphType != MapBitmapDot ? H : rows;
        d_.compareList[0] = 1;
        d_.compareList[1] = -1;
        d_.dataDC = CreateCompatibleDC(nullptr);
        d_.plotDC = CreateCompatibleDC(nullptr);
    }

    // The data bitmap as text: '.' the map background, '1'.. the map colours, '?' anything else.
    std::string Picture()
    {
        const vorlix_test::Pixels p = vorlix_test::ReadBitmap(d_.dataBitmap);
        std::string out;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                char c = '?';
                for (int i = 0; i < gColors.mapcol; ++i)
                    if (p.at(x, y) == PixelOf(gColors.RGB[gColors.M[i]])) {
                        c = i ? static_cast<char>('0' + i) : '.';
                        break;
                    }
                out += c;
            }
            out += '\n';
        }
        return out;
    }

    static std::string Join(const std::vector<std::string>& rows)
    {
        std::string s;
        for (const std::string& r : rows) s += r + "\n";
        return s;
    }
};

// Four cells by three rows; the bitmap's top row is the map's last row.
const std::vector<uint32_t> kGrid = {0, 100, 200, 400,  // row 0
                                     1, 50, 399, 300,   // row 1
                                     9, 10, 1000, 2};   // row 2 (1000 lies above the scale)

TEST_F(MapPixelsTest, BitmapDotColoursOfEveryScaling)
{
    struct Case {
        int32_t colsctype;
        int32_t lower;
        const char* picture;
    } const cases[] = {
        // linear adapted from 0: (c - L) x 4 / 400
        {3, 0, "11.1\n"
               "1144\n"
               ".234\n"},
        // linear adapted from 10: counts below 10 stay background
        {3, 10, ".1..\n"
                ".143\n"
                ".124\n"},
        // linear full (F = 400): c x 4 / 400
        {1, 0, "11.1\n"
               "1144\n"
               ".234\n"},
        // logarithmic full: log c / (log 400 / 4)
        {0, 0, "22.1\n"
               "1344\n"
               ".444\n"},
        // logarithmic adapted from max(L, 1) = 1
        {2, 0, "22.1\n"
               "1344\n"
               ".444\n"},
    };
    for (const Case& c : cases) {
        Make(kGrid, 4, 3, 8, 6, MapBitmapDot, c.colsctype, c.lower, 400);
        RedrawDisplay(d_, 3);
        EXPECT_EQ(Picture(), c.picture) << "colsctype " << c.colsctype << " lower " << c.lower;
        EXPECT_EQ(d_.updatePending, 0);
        EXPECT_EQ(d_.nextRow, 2);
        EXPECT_EQ(d_.view.upper, 400); // autoscale off: 1000 stays undrawn and raises nothing
    }
}

TEST_F(MapPixelsTest, CountAboveTheScaleRaisesItWithAutoscale)
{
    Make(kGrid, 4, 3, 8, 6, MapBitmapDot, 3, 0, 400);
    d_.scale.autoscale = 1;
    RedrawDisplay(d_, 3);
    EXPECT_EQ(d_.view.upper, 1100); // AddLeadingUnit(1000)
    EXPECT_EQ(d_.full.upper, 1100);
    EXPECT_EQ(d_.fullRedraw, 1);
    EXPECT_EQ(Picture()[2], '.');   // the cell itself waits for the next drawing
    RedrawDisplay(d_, 3);
    EXPECT_EQ(Picture(), "1141\n1122\n.112\n"); // (c x 4 / 1100) + 1 on the raised scale
}

TEST_F(MapPixelsTest, VectorDotsAtPlotSize)
{
    // 2 x 2 cells in 10 x 10 pixels: dots of 3 x 3 centred at (5 i, 10 - 5 row).
    Make({100, 0, 200, 400}, 2, 2, 10, 10, MapVectorDot, 3, 0, 400);
    RedrawDisplay(d_, 3);
    EXPECT_EQ(Picture(), Join({"..........", "..........", "..........", "..........", "33..444...",
                               "33..444...", "33..444...", "..........", "..........", "22........"}));
    EXPECT_EQ(d_.nextRow, -1); // complete: the first visible row minus one
}

TEST_F(MapPixelsTest, VectorContourLines)
{
    // Two columns rising from 0 to 10 and falling back: levels 2, 4, 6, 8, 10 (linear adapted,
    // colours 1, 2, 3, 4, 4) cross at x = 2, 4, 6, 8, 10 and back at 12, 14, 16, 18, from the
    // row origin 15 up to 5, half a cell inside the plot.
    Make({0, 10, 0, 10}, 2, 2, 20, 20, MapVectorContour, 3, 0, 10);
    gColors.mapcol = 5;
    RedrawDisplay(d_, 3);
    std::vector<std::string> rows(20, "....................");
    for (int y = 5; y <= 15; ++y) rows[y] = "..1.2.3.4.4.4.3.2.1.";
    EXPECT_EQ(Picture(), Join(rows));
    EXPECT_EQ(d_.nextRow, 0);
}

TEST_F(MapPixelsTest, BitmapDotCutByItsDeadlineResumesAndEndsComplete)
{
    // A map large enough that 0.9 ms never holds all of it.
    const int n = 1024;
    std::vector<uint32_t> counts(static_cast<size_t>(n) * n);
    for (size_t i = 0; i < counts.size(); ++i) counts[i] = static_cast<uint32_t>(1 + (i * 7919) % 400);
    Make(counts, n, n, n, n, MapBitmapDot, 3, 0, 400);
    gOptions.updaterate = 100000;
    RedrawDisplay(d_, 3);
    const std::string complete = Picture();
    ASSERT_EQ(complete.find('.'), std::string::npos);

    Make(counts, n, n, n, n, MapBitmapDot, 3, 0, 400);
    gOptions.updaterate = 1;
    RedrawDisplay(d_, 3);
    ASSERT_GT(d_.updatePending, 0);
    const std::string cut = Picture();
    EXPECT_EQ(cut.substr(0, n), std::string(n, '.')); // the top row waits
    EXPECT_NE(cut.substr(cut.size() - n - 1, n), std::string(n, '.')); // the bottom row is there
    int ticks = 0;
    while (d_.updatePending && ticks < 100000) {
        RedrawDisplay(d_, 1); // the timer's refresh resumes where the drawing stopped
        ++ticks;
    }
    EXPECT_EQ(d_.updatePending, 0);
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(Picture(), complete);
    EXPECT_EQ(d_.nextRow, n - 1);
}

// The drawing cut before each of its rows in turn (a clock that steps 1 ms at each reading, the
// update period from 1 ms up), the last row 0 among them: every resumption ends with the whole
// picture, one row per step once the period is 1 ms.
double gSteppedMs = 0;
double SteppedClock() { return gSteppedMs += 1.0; }

TEST_F(MapPixelsTest, BitmapDotCutBeforeAnyRowResumesThereAndEndsComplete)
{
    const int columns = 6, rows = 7;
    std::vector<uint32_t> counts(static_cast<size_t>(columns) * rows);
    for (size_t i = 0; i < counts.size(); ++i) counts[i] = static_cast<uint32_t>(1 + i % 4);
    Make(counts, columns, rows, columns, rows, MapBitmapDot, 3, 0, 4);
    gOptions.updaterate = 100000;
    RedrawDisplay(d_, 3);
    const std::string complete = Picture();
    ASSERT_EQ(complete.find('.'), std::string::npos);

    SetMapDrawClock(SteppedClock);
    for (int period = 1; period <= rows; ++period) {
        SCOPED_TRACE(period);
        Make(counts, columns, rows, columns, rows, MapBitmapDot, 3, 0, 4);
        gOptions.updaterate = period;
        RedrawDisplay(d_, 3);
        int ticks = 0;
        while (d_.updatePending && ticks < 100) {
            RedrawDisplay(d_, 1);
            ++ticks;
        }
        EXPECT_EQ(d_.updatePending, 0);
        EXPECT_EQ(Picture(), complete);
        if (period == 1) {
            EXPECT_EQ(ticks, rows - 1);
        }
    }
    SetMapDrawClock(nullptr);
}

} // namespace
