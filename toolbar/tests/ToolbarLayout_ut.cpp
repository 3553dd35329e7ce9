#include <gtest/gtest.h>

#include <vector>

#include "ToolbarLayout.h"

namespace {

MbToolbarButton Button(int command, uint8_t style = 0, uint8_t state = MbStateEnabled,
                       int image = 0)
{
    MbToolbarButton b{};
    b.image = image;
    b.command = command;
    b.state = state;
    b.style = style;
    return b;
}

// Row 0: A, separator (8), B, C; row 1: D, hidden E, F.
std::vector<MbToolbarButton> TwoRows()
{
    return {Button(1), Button(0, MbStyleSeparator, 0, 8), Button(2), Button(3, MbStyleCheck),
            Button(0, MbStyleRowBreak, 0), Button(4), Button(5, 0, MbStateHidden), Button(6)};
}

}  // namespace

TEST(ToolbarRows, GapAndRowTopsFollowThePitch)
{
    // One row with a border: client height 27.
    const ToolbarRows one{1, 27};
    EXPECT_EQ(one.Gap(), 2);
    EXPECT_EQ(one.RowTop(0), 2);
    EXPECT_EQ(one.RepaintTop(0), 2);
    // Two rows: client height 56, pitch 28.
    const ToolbarRows two{2, 28};
    EXPECT_EQ(two.Gap(), 3);
    EXPECT_EQ(two.RowTop(0), 3);
    EXPECT_EQ(two.RowTop(1), 29);
    EXPECT_EQ(two.RepaintTop(1), 30);
}

TEST(ToolbarLayout, CellsSkipHiddenButtonsAndBreakRows)
{
    const auto buttons = TwoRows();
    struct Placed { size_t index; int x, row, width; };
    std::vector<Placed> placed;
    ForEachButtonCell(buttons.data(), buttons.size(), [&](size_t i, const ButtonCell& c) {
        placed.push_back({i, c.x, c.row, c.width});
    });
    const std::vector<Placed> expected = {
        {0, 0, 0, 24}, {1, 23, 0, 8}, {2, 31, 0, 24}, {3, 54, 0, 24}, {5, 0, 1, 24},
        {7, 23, 1, 24}};
    ASSERT_EQ(placed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(placed[i].index, expected[i].index);
        EXPECT_EQ(placed[i].x, expected[i].x) << i;
        EXPECT_EQ(placed[i].row, expected[i].row) << i;
        EXPECT_EQ(placed[i].width, expected[i].width) << i;
    }
    ButtonCell cell;
    EXPECT_FALSE(FindButtonCell(buttons.data(), buttons.size(), 6, &cell));  // hidden
    EXPECT_FALSE(FindButtonCell(buttons.data(), buttons.size(), 4, &cell));  // row break
    ASSERT_TRUE(FindButtonCell(buttons.data(), buttons.size(), 7, &cell));
    EXPECT_EQ(cell.x, 23);
    EXPECT_EQ(cell.row, 1);
}

TEST(ToolbarLayout, HitTestFindsButtonsNotSeparatorsGapsOrFrames)
{
    const auto buttons = TwoRows();
    const ToolbarRows rows{2, 28};  // gap 3: row 0 hits y 4..25, row 1 y 30..51
    struct Case { int x, y, expected; };
    const Case cases[] = {
        {0, 10, 0},   {22, 10, 0},  {23, 10, -1}, {30, 10, -1}, {31, 10, 2},  {54, 10, 3},
        {76, 10, 3},  {77, 10, -1},  // past the end of row 0
        {-1, 10, -1}, {5, 3, -1},   {5, 4, 0},    {5, 25, 0},   {5, 26, -1},  {5, 29, -1},
        {5, 30, 5},   {23, 30, 7},  // the hidden button takes no room
        {5, 51, 5},   {5, 52, -1},  {46, 40, -1}, {5, 59, -1},  {5, -4, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitTestButton(buttons.data(), buttons.size(), rows, c.x, c.y), c.expected)
            << c.x << "," << c.y;
    // Without a pitch yet nothing is hit.
    EXPECT_EQ(HitTestButton(buttons.data(), buttons.size(), ToolbarRows{1, 0}, 5, 5), -1);
}

TEST(ToolbarLayout, CommandsAndSeparatorWidths)
{
    auto buttons = TwoRows();
    EXPECT_EQ(FindCommand(buttons.data(), buttons.size(), 3), 3);
    EXPECT_EQ(FindCommand(buttons.data(), buttons.size(), 0), 1);  // first of several
    EXPECT_EQ(FindCommand(buttons.data(), buttons.size(), 99), -1);

    struct Case { uint8_t style; int image, expected; };
    const Case cases[] = {{MbStyleSeparator, 0, 8}, {MbStyleSeparator, -1, 8},
                          {MbStyleSeparator, 5, 5}, {0, 0, 0}, {MbStyleRowBreak, -2, -2}};
    for (const Case& c : cases) {
        MbToolbarButton b = Button(1, c.style, 0, c.image);
        NormaliseButton(&b);
        EXPECT_EQ(b.image, c.expected);
    }
}

TEST(ToolbarClick, GroupsChecksAndPlainButtons)
{
    const uint8_t on = MbStateEnabled | MbStateChecked;
    const uint8_t group = MbStyleCheck | MbStyleGroup;
    // A checked check button stands right before and after the group; a second group
    // member follows after it.
    std::vector<MbToolbarButton> b = {Button(10, MbStyleCheck, on), Button(11, group),
                                      Button(12, group, on), Button(13, group),
                                      Button(14, MbStyleCheck, on), Button(15, group, on),
                                      Button(16)};
    b[1].state |= MbStatePressed;
    ClickResult r = CompleteClick(b.data(), b.size(), 1);
    EXPECT_TRUE(r.sendClick);
    EXPECT_EQ(r.released, 2);
    EXPECT_EQ(b[1].state, on);
    EXPECT_EQ(b[2].state, MbStateEnabled);
    EXPECT_EQ(b[0].state, on);   // neighbours without the group style keep their check
    EXPECT_EQ(b[4].state, on);
    EXPECT_EQ(b[5].state, on);   // another run of the group style

    // The checked radio button stays checked and sends nothing.
    r = CompleteClick(b.data(), b.size(), 1);
    EXPECT_FALSE(r.sendClick);
    EXPECT_EQ(b[1].state, on);

    // A check button without group toggles.
    r = CompleteClick(b.data(), b.size(), 4);
    EXPECT_TRUE(r.sendClick);
    EXPECT_EQ(b[4].state, MbStateEnabled);
    CompleteClick(b.data(), b.size(), 4);
    EXPECT_EQ(b[4].state, on);

    // A plain button only loses its pressed state.
    b[6].state |= MbStatePressed;
    r = CompleteClick(b.data(), b.size(), 6);
    EXPECT_TRUE(r.sendClick);
    EXPECT_EQ(r.released, -1);
    EXPECT_EQ(b[6].state, MbStateEnabled);

    EXPECT_EQ(ReleaseGroup(b.data(), b.size(), 0), -1);  // not a group member
    EXPECT_FALSE(CompleteClick(b.data(), b.size(), b.size()).sendClick);
}
