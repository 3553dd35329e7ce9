// What a display of VORLIX drew, for programs that check it from outside: another process
// cannot read a window's pixels under Wine, so the display program answers from its own plot.
#pragma once

#include <cstdint>

// Registered message, sent to the display frame. wParam: the display as for "KORVGetval"; a
// spectrum's base record answers for the first window that shows the spectrum as it is.
// lParam: a column of the plot (0 to its width - 1), answered with the height above the plot's
// bottom edge of the topmost pixel of the curve in that column (1 the bottom row), 0 when the
// column shows none; or one of the codes below. -1 for a display without a plot, and for a
// column of a MAP or isometric view.
inline constexpr const char kDrawnMessageName[] = "VORLIXDrawn";
inline constexpr intptr_t kDrawnPlotWidth = -1;  // the plot's width in pixels
inline constexpr intptr_t kDrawnPlotHeight = -2; // its height in pixels

// Registered message, sent to the display frame: what a display reads out at a channel, as its
// cursor line shows it. wParam: the display as for "KORVGetval"; lParam: the channel. Answered
// with the calibrated x position in thousandths of the spectrum's unit ("calunit"), rounded;
// kReadoutNone when the display shows no calibrated position there (no calibration in use, or
// no such display).
inline constexpr const char kReadoutMessageName[] = "VORLIXReadout";
inline constexpr intptr_t kReadoutNone = INTPTR_MIN;
