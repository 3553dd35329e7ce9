/*
 * Works on a plain array of buttons that the caller owns and keeps no state between calls.
 * Geometry follows one walk in array order: hidden entries take no room, a row break starts the
 * next row, and separators use their own width. The click functions change state bits in place and
 * report the index of another button that lost its check, so that the caller can repaint it.
 */
#include "ToolbarLayout.h"

bool FindButtonCell(const MbToolbarButton* buttons, size_t count, size_t index, ButtonCell* cell)
{
    bool found = false;
    ForEachButtonCell(buttons, count, [&](size_t i, const ButtonCell& c) {
        if (i == index) {
            *cell = c;
            found = true;
        }
    });
    return found;
}

int HitTestButton(const MbToolbarButton* buttons, size_t count, const ToolbarRows& rows, int x,
                  int y)
{
    if (x < 0) return -1;
    const int gap = rows.Gap();
    y -= gap;
    if (y < 0 || y >= rows.rows * rows.pitch) return -1;
    // The first and last pixel rows of a cell are its frame and hit nothing.
    int target = -1;
    // Picks the row whose cell spans y. Two rows of pitch 29 give a gap of 4, so y = 40 becomes 36
    // and then 36 - 27 = 9 inside row 1.
    for (int r = 0; r < rows.rows; ++r) {
        const int inRow = y - r * (gap + kCellHeight);
        if (inRow >= 1 && inRow <= kCellHeight - 1) {
            target = r;
            break;
        }
    }
    if (target < 0) return -1;

    int row = 0;
    for (size_t i = 0; i < count; ++i) {
        const MbToolbarButton& b = buttons[i];
        if (b.state & MbStateHidden) continue;
        if (b.style & MbStyleRowBreak) {
            // The target row ended before x was used up, so the point lies right of its last
            // button.
            if (row == target) return -1;
            ++row;
            continue;
        }
        if (row != target) continue;
        // Neighbouring cells share a column, which goes to the right-hand button: x = 23 leaves 0
        // after the first button and hits the second.
        x -= (b.style & MbStyleSeparator) ? b.image : kCellAdvance;
        if (x < 0) return (b.style & MbStyleSeparator) ? -1 : static_cast<int>(i);
    }
    return -1;
}

int FindCommand(const MbToolbarButton* buttons, size_t count, int command)
{
    for (size_t i = 0; i < count; ++i)
        if (buttons[i].command == command) return static_cast<int>(i);
    return -1;
}

int ReleaseGroup(MbToolbarButton* buttons, size_t count, size_t index)
{
    if (index >= count || !(buttons[index].style & MbStyleGroup)) return -1;
    size_t first = index;
    while (first > 0 && (buttons[first - 1].style & MbStyleGroup)) --first;
    for (size_t i = first; i < count && (buttons[i].style & MbStyleGroup); ++i) {
        if (i != index && (buttons[i].state & MbStateChecked)) {
            buttons[i].state &= static_cast<uint8_t>(~MbStateChecked);
            return static_cast<int>(i);
        }
    }
    return -1;
}

ClickResult CompleteClick(MbToolbarButton* buttons, size_t count, size_t index)
{
    ClickResult result{true, -1};
    if (index >= count) return ClickResult{false, -1};
    MbToolbarButton& b = buttons[index];
    b.state &= static_cast<uint8_t>(~MbStatePressed);
    if (!(b.style & MbStyleCheck)) return result;
    if (b.style & MbStyleGroup) {
        // A radio button that is already on stays on and sends nothing.
        if (b.state & MbStateChecked) return ClickResult{false, -1};
        b.state |= MbStateChecked;
        // The clicked button is already checked here; ReleaseGroup skips it and clears the other
        // one it finds.
        result.released = ReleaseGroup(buttons, count, index);
    } else {
        b.state ^= MbStateChecked;
    }
    return result;
}

void NormaliseButton(MbToolbarButton* button)
{
    if ((button->style & MbStyleSeparator) && button->image <= 0)
        button->image = kDefaultSeparatorWidth;
}
