// Where the buttons of a toolbar stand, which button a point hits, and what a completed click
// does to the check states. Standard C++: the window code asks, these functions answer.
#pragma once

#include <cstddef>

#include "MbToolbarButton.h"

// A button cell is 24 x 23 pixels; neighbouring cells share one pixel column, so a button
// advances x by 23.
inline constexpr int kCellWidth = 24;
inline constexpr int kCellHeight = 23;
inline constexpr int kCellAdvance = 23;
// The toolbar asks its parent for 29 pixels per row.
inline constexpr int kRowHeight = 29;
inline constexpr int kDefaultSeparatorWidth = 8;

// Vertical geometry of a toolbar of `rows` rows whose client height gives the row pitch.
struct ToolbarRows {
    int rows;
    int pitch;
    // Gap above, between and below the rows.
    int Gap() const { return rows * (pitch - kCellHeight) / (rows + 1); }
    int RowTop(int row) const { return Gap() + row * (Gap() + kCellHeight); }
    // Top of the area repainted for one button of that row.
    int RepaintTop(int row) const { return row * pitch + (pitch - kCellHeight) / 2; }
};

// A visible button's place: its left edge, its row and its width (separators: their width).
struct ButtonCell {
    int x;
    int row;
    int width;
};

// Walks the visible buttons in layout order; a hidden button (row breaks included) takes no
// room. f(index, cell) is called for every visible separator and ordinary button.
template <class F>
void ForEachButtonCell(const MbToolbarButton* buttons, size_t count, F&& f)
{
    int x = 0;
    int row = 0;
    for (size_t i = 0; i < count; ++i) {
        const MbToolbarButton& b = buttons[i];
        if (b.state & MbStateHidden) continue;
        if (b.style & MbStyleRowBreak) {
            ++row;
            x = 0;
            continue;
        }
        const int width = (b.style & MbStyleSeparator) ? b.image : kCellWidth;
        f(i, ButtonCell{x, row, width});
        x += (b.style & MbStyleSeparator) ? b.image : kCellAdvance;
    }
}

// The cell of a visible, placed button; false for a hidden button or a row break.
bool FindButtonCell(const MbToolbarButton* buttons, size_t count, size_t index, ButtonCell* cell);

// Index of the button at client point (x, y), -1 for none (also for a separator, the gaps and
// the top and bottom pixel rows of a cell).
int HitTestButton(const MbToolbarButton* buttons, size_t count, const ToolbarRows& rows, int x,
                  int y);

// Index of the first button with that command, -1 when none.
int FindCommand(const MbToolbarButton* buttons, size_t count, int command);

// The run of consecutive group buttons around `index` loses its checked button other than
// `index` (the first one found from the run's start). Answers that button's index, -1 when
// none changed or `index` is no group member.
int ReleaseGroup(MbToolbarButton* buttons, size_t count, size_t index);

// The state change of a completed click (release over the pressed, enabled button).
struct ClickResult {
    bool sendClick;  // the click goes to the parent as WM_COMMAND (command, 0)
    int released;    // group button that lost its check, -1 none
};
ClickResult CompleteClick(MbToolbarButton* buttons, size_t count, size_t index);

// A separator given a width of 0 or less gets the default width.
void NormaliseButton(MbToolbarButton* button);
