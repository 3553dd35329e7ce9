// The region arithmetic of zoom, zoom out and the scroll bars, and the thousands separators.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "DisplayFixture.h"
#include "Regions.h"
#include "UpdateState.h"

namespace {

class RegionsTest : public DisplayFixture {
protected:
    // A MAP record of 100 x 100 cells.
    DisplayRecord& Map()
    {
        SetSpectrum(0, std::vector<uint32_t>(10000, 1));
        gServer.settings[0].xdim = 100;
        DisplayRecord& d = Record(2, 0, 200, 200);
        d.viewKind = ViewMap;
        d.full.xLast = 99;
        d.full.xCount = 100;
        d.full.yLast = 99;
        d.full.yCount = 100;
        d.view = d.full;
        return d;
    }
    static void ShowCells(DisplayRecord& d, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
    {
        d.view.xFirst = x0;
        d.view.xLast = x1;
        d.view.xCount = x1 - x0 + 1;
        d.view.yFirst = y0;
        d.view.yLast = y1;
        d.view.yCount = y1 - y0 + 1;
    }
};

TEST_F(RegionsTest, ZoomOutGrowsByHalfEachSideAndTheYRangeOneRowMore)
{
    DisplayRecord& m = Map();
    ShowCells(m, 10, 19, 10, 19);
    ZoomResult z = ZoomOutRegion(m, m.view, m.full);
    EXPECT_EQ((std::vector<int32_t>{m.view.xFirst, m.view.xLast, m.view.xCount}), (std::vector<int32_t>{5, 24, 20}));
    EXPECT_EQ((std::vector<int32_t>{m.view.yFirst, m.view.yLast, m.view.yCount}), (std::vector<int32_t>{5, 25, 21}));
    EXPECT_FALSE(z.xHome || z.yHome || z.becameFull);
    // Both ranges at home: the whole home region, scroll bars hidden.
    ShowCells(m, 0, 80, 10, 99);
    m.view.upper = 77;
    z = ZoomOutRegion(m, m.view, m.full);
    EXPECT_TRUE(z.xHome && z.yHome && z.becameFull);
    EXPECT_EQ(m.view.upper, m.full.upper);
    // A single view already at home stays there.
    SetSpectrum(1, std::vector<uint32_t>(1000));
    DisplayRecord& s = Record(3, 1);
    z = ZoomOutRegion(s, s.view, s.full);
    EXPECT_TRUE(z.xHome);
    EXPECT_EQ((std::vector<int32_t>{s.view.xFirst, s.view.xLast, s.view.xCount}), (std::vector<int32_t>{0, 999, 1000}));
    // One channel grows by one on each side.
    ShowRange(s, 500, 1, 0, 4);
    ZoomOutRegion(s, s.view, s.full);
    EXPECT_EQ((std::vector<int32_t>{s.view.xFirst, s.view.xLast}), (std::vector<int32_t>{499, 501}));
}

TEST_F(RegionsTest, ZoomInTakesHalfTheViewAroundThePoint)
{
    SetSpectrum(1, std::vector<uint32_t>(1000));
    DisplayRecord& s = Record(3, 1);
    ZoomResult z = ZoomInRegion(s, 100, 0);
    EXPECT_TRUE(z.showX);
    EXPECT_EQ((std::vector<int32_t>{s.view.xFirst, s.view.xLast, s.view.xCount}), (std::vector<int32_t>{0, 350, 351}));
    z = ZoomInRegion(s, 300, 0);
    EXPECT_FALSE(z.showX);
    EXPECT_EQ((std::vector<int32_t>{s.view.xFirst, s.view.xLast}), (std::vector<int32_t>{213, 387}));
    // Otherwise MAP views shrink the y range around the row too.
    DisplayRecord& m = Map();
    z = ZoomInRegion(m, 50, 50);
    EXPECT_TRUE(z.showX && z.showY && !z.becameFull);
    EXPECT_EQ((std::vector<int32_t>{m.view.xFirst, m.view.xLast, m.view.yFirst, m.view.yLast}),
              (std::vector<int32_t>{25, 75, 25, 75}));
    // A MAP view whose whole y range is shown and whose x range becomes whole returns to full.
    m.full.xLast = 2;
    m.full.xCount = 3;
    m.view = m.full;
    m.view.upper = 99;
    z = ZoomInRegion(m, 1, 50);
    EXPECT_TRUE(z.becameFull);
    EXPECT_EQ(m.view.yCount, 100);
    EXPECT_EQ(m.view.upper, m.full.upper);
}

TEST_F(RegionsTest, TheRubberBandGivesChannelsAndCounts)
{
    SetSpectrum(1, std::vector<uint32_t>(100));
    DisplayRecord& s = Record(3, 1, 200, 50, 40, 20); // two pixels per channel
    ShowRange(s, 0, 100, 0, 49);
    s.rubberRect[0] = 60;
    s.rubberRect[1] = 30;
    s.rubberRect[2] = 99;
    s.rubberRect[3] = 60;
    RegionToChannels(s, s.view);
    EXPECT_EQ((std::vector<int32_t>{s.view.xFirst, s.view.xLast, s.view.xCount}), (std::vector<int32_t>{10, 29, 20}));
    EXPECT_EQ(s.view.lower, 10);
    EXPECT_EQ(s.view.upper, 40);
    EXPECT_EQ(s.view.span, 31);
    EXPECT_EQ(s.view.xPixels, 200);
}

TEST_F(RegionsTest, ScrollPositionsOfTheViewWithinTheHomeRegion)
{
    SetSpectrum(1, std::vector<uint32_t>(1000));
    DisplayRecord& s = Record(3, 1);
    ShowRange(s, 450, 100, 0, 100);
    s.full.upper = 10000;
    CalcScrollPos(s, true, true, true);
    EXPECT_EQ(s.xPos, 451 * 1000 / 901);
    // log10(10000 / 100) / log10(10000 / 4)
    EXPECT_EQ(s.scalePos, static_cast<int>(1000 * 2 / std::log10(2500.0)));
    // The whole range: no division by zero. The upper count equal to the lowest scale: 1000.
    ShowRange(s, 0, 1000, 0, 4);
    s.full.upper = 4;
    CalcScrollPos(s, true, false, true);
    EXPECT_EQ(s.xPos, 1000);
    EXPECT_EQ(s.scalePos, 0);
    // MAP rows: the top of the bar shows the highest rows; an isometric view at 180 degrees
    // turns x round and not y.
    DisplayRecord& m = Map();
    ShowCells(m, 0, 9, 90, 99);
    CalcScrollPos(m, true, true, false);
    EXPECT_EQ(m.yPos, 1000 - 91 * 1000 / 91);
    EXPECT_EQ(m.xPos, 1000 / 91);
    m.viewKind = ViewIso;
    m.iso.precession = 180;
    CalcScrollPos(m, true, true, false);
    EXPECT_EQ(m.xPos, 1000 - 1000 / 91);
    EXPECT_EQ(m.yPos, 1000);
}

TEST_F(RegionsTest, TheXBarMovesTheViewWithinTheHomeRange)
{
    SetSpectrum(1, std::vector<uint32_t>(1000));
    DisplayRecord& s = Record(3, 1);
    struct Case {
        int code, thumb, first;
    };
    const Case cases[] = {
        {ScrollLineDown, 0, 506}, {ScrollLineUp, 0, 494}, {ScrollPageDown, 0, 550}, {ScrollPageUp, 0, 450},
        {ScrollThumbPosition, 500, 450}, {ScrollThumbPosition, 2000, 900}, {8 /* end of a drag */, 0, 500},
    };
    for (const Case& c : cases) {
        ShowRange(s, 500, 100, 0, 4);
        EXPECT_EQ(ScrollViewX(s, c.code, c.thumb), c.code != 8) << c.code;
        EXPECT_EQ(s.view.xFirst, c.first) << c.code << " " << c.thumb;
        EXPECT_EQ(s.view.xLast, c.first + 99);
    }
    // At the ends the range stays inside.
    ShowRange(s, 950, 100, 0, 4);
    ScrollViewX(s, ScrollPageDown, 0);
    EXPECT_EQ((std::vector<int32_t>{s.view.xFirst, s.view.xLast}), (std::vector<int32_t>{900, 999}));
    ShowRange(s, 3, 100, 0, 4);
    ScrollViewX(s, ScrollPageUp, 0);
    EXPECT_EQ(s.view.xFirst, 0);
}

TEST_F(RegionsTest, TheYBarMovesRowsAndFollowsThePrecession)
{
    DisplayRecord& m = Map();
    ShowCells(m, 0, 9, 40, 59);
    EXPECT_TRUE(ScrollViewY(m, ScrollLineUp, 0));
    EXPECT_EQ(m.view.yFirst, 41);
    EXPECT_TRUE(ScrollViewY(m, ScrollThumbPosition, 0)); // the top: the highest rows
    EXPECT_EQ((std::vector<int32_t>{m.view.yFirst, m.view.yLast}), (std::vector<int32_t>{80, 99}));
    EXPECT_FALSE(ScrollViewY(m, 8, 0));
    m.viewKind = ViewIso;
    m.iso.precession = 180;
    ShowCells(m, 0, 9, 40, 59);
    ScrollViewY(m, ScrollPageUp, 0);
    EXPECT_EQ(m.view.yFirst, 30);
    m.iso.precession = 90; // the bar moves the x range
    ShowCells(m, 40, 59, 0, 9);
    ScrollViewY(m, ScrollThumbPosition, 250);
    EXPECT_EQ(m.xPos, 250);
    EXPECT_EQ(m.view.xFirst, 60);
    EXPECT_EQ(m.view.yFirst, 0);
    // Single views have no y bar.
    SetSpectrum(1, std::vector<uint32_t>(1000));
    EXPECT_FALSE(ScrollViewY(Record(3, 1), ScrollLineUp, 0));
}

TEST_F(RegionsTest, TheScaleBarSetsTheUpperCountLogarithmically)
{
    SetSpectrum(1, std::vector<uint32_t>(1000));
    DisplayRecord& s = Record(3, 1);
    s.full.upper = 10000.7;
    ShowRange(s, 0, 1000, 0, 500);
    EXPECT_TRUE(ScrollScale(s, ScrollThumbPosition, 0));
    EXPECT_EQ(s.view.upper, 10000);
    EXPECT_EQ(s.view.span, 10000);
    EXPECT_TRUE(ScrollScale(s, ScrollThumbPosition, 1000));
    EXPECT_GE(s.view.upper, 3);
    EXPECT_LE(s.view.upper, 4);
    EXPECT_TRUE(ScrollScale(s, ScrollPageUp, 0));
    EXPECT_EQ(s.scalePos, 950);
    // At or below the lower count the move is refused.
    s.full.upper = 1;
    ShowRange(s, 0, 1000, 5, 9000);
    s.scalePos = 10;
    EXPECT_FALSE(ScrollScale(s, ScrollThumbPosition, 0));
    EXPECT_EQ(s.view.upper, 9000);
    EXPECT_EQ(s.scalePos, 10);
}

TEST_F(RegionsTest, CursorKeysFollowTheIsometricPrecession)
{
    DisplayRecord& m = Map();
    ShowCells(m, 10, 19, 20, 29);
    const struct {
        uint16_t view;
        double precession;
        CursorKey key;
        int32_t x, y;         // the cursor before
        bool moved;
        int32_t nx, ny;       // after
    } cases[] = {
        {ViewMap, 0, CursorKey::Left, 15, 25, true, 14, 25},
        {ViewMap, 0, CursorKey::Up, 15, 25, true, 15, 26},
        {ViewMap, 0, CursorKey::Down, 15, 20, false, 0, 0},  // the bottom row of the view
        {ViewMap, 0, CursorKey::Right, 50, 25, false, 0, 0}, // kept at 19 first, then past the view
        {ViewMap, 0, CursorKey::Left, 50, 25, true, 18, 25},
        {ViewIso, 90, CursorKey::Left, 15, 25, true, 15, 26}, // Left raises the row
        {ViewIso, 90, CursorKey::Left, 15, 29, false, 0, 0},  // at the top of the visible rows
        {ViewIso, 90, CursorKey::Up, 15, 25, true, 16, 25},
        {ViewIso, 180, CursorKey::Left, 15, 25, true, 16, 25},
        {ViewIso, 180, CursorKey::Up, 15, 25, true, 15, 24},
        {ViewIso, 270, CursorKey::Right, 15, 25, true, 15, 26},
        {ViewIso, 270, CursorKey::Up, 15, 25, true, 14, 25},
    };
    for (const auto& c : cases) {
        m.viewKind = c.view;
        m.iso.precession = c.precession;
        m.cursorChannel[0] = c.x;
        m.cursorChannel[1] = c.y;
        int32_t x = 0, y = 0;
        EXPECT_EQ(CursorKeyMove(m, c.key, &x, &y), c.moved) << c.precession << " " << static_cast<int>(c.key);
        if (c.moved) {
            EXPECT_EQ((std::vector<int32_t>{x, y}), (std::vector<int32_t>{c.nx, c.ny})) << c.precession;
        }
    }
    // A single view moves along its channels only.
    SetSpectrum(1, std::vector<uint32_t>(1000));
    DisplayRecord& single = Record(3, 1);
    single.cursorChannel[0] = 500;
    int32_t x = 0, y = 0;
    EXPECT_FALSE(CursorKeyMove(single, CursorKey::Up, &x, &y));
    EXPECT_TRUE(CursorKeyMove(single, CursorKey::Right, &x, &y));
    EXPECT_EQ(x, 501);
}

TEST(DragUpdateStateTest, DragsHoldAndResumeTheLiveRedraw)
{
    // {live, running} before -> after the pause -> after the resume.
    const struct {
        bool cursor;
        int32_t live, running, pausedLive, pausedRunning, resumedLive, resumedRunning;
    } cases[] = {
        {true, 1, 1, 4, 4, 1, 1},  {true, 1, 0, 4, 4, 1, 1},  {true, 0, 1, 4, 4, 1, 1},
        {true, 0, 0, 0, 0, 0, 0},  {false, 1, 1, 4, 1, 1, 1}, {false, 1, 0, 5, 0, 5, 0},
        {false, 0, 1, 4, 4, 1, 1}, {false, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        UpdateState u{c.live, c.running, 0, 0, 0};
        if (c.cursor) PauseForCursorDrag(u);
        else PauseForRegionDrag(u);
        EXPECT_EQ((std::vector<int32_t>{u.liveUpdate, u.runningAtTick}),
                  (std::vector<int32_t>{c.pausedLive, c.pausedRunning})) << c.cursor << c.live << c.running;
        if (c.cursor) ResumeAfterCursorDrag(u);
        else ResumeAfterRegionDrag(u);
        EXPECT_EQ((std::vector<int32_t>{u.liveUpdate, u.runningAtTick}),
                  (std::vector<int32_t>{c.resumedLive, c.resumedRunning})) << c.cursor << c.live << c.running;
    }
    // A left-button release after a region pause of an idle acquisition resumes it as idle.
    UpdateState u{5, 0, 0, 0, 0};
    ResumeAfterCursorDrag(u);
    EXPECT_EQ((std::vector<int32_t>{u.liveUpdate, u.runningAtTick}), (std::vector<int32_t>{1, 0}));
}

TEST(FormatThousandsTest, GroupsOfThreeDigits)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1234", "1,234"}, {"-1234567", "-1,234,567"}, {"12345  ", "12,345  "}, {"  123456", "  123,456"},
        {"12.5", "12.5"},  {"999", "999"},             {"", ""},                 {"-100", "-100"},
    };
    for (const auto& [in, out] : cases) {
        char text[80];
        std::snprintf(text, sizeof text, "%s", in);
        EXPECT_STREQ(FormatThousands(text, sizeof text), out) << in;
    }
    // A grouped form that would not fit the buffer (or 79 characters) leaves the number whole.
    char small[8] = "1234567";
    EXPECT_STREQ(FormatThousands(small, sizeof small), "1234567");
    char fits[10] = "1234567";
    EXPECT_STREQ(FormatThousands(fits, sizeof fits), "1,234,567");
    const std::string longText(70, '9');
    char big[100];
    std::snprintf(big, sizeof big, "%s", longText.c_str());
    EXPECT_EQ(std::string(FormatThousands(big, sizeof big)), longText);
}

} // namespace
