// The region arithmetic of a display's zoom, zoom out and scroll bars, the scroll positions, and
// the thousands separators of number texts. Standard C++: the windows' side (scroll bars shown or
// hidden, redraws) acts on what these report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DisplayRecord.h"

// Scroll-bar codes as the window system numbers them.
enum ScrollCode : int {
    ScrollLineUp = 0,
    ScrollLineDown = 1,
    ScrollPageUp = 2,
    ScrollPageDown = 3,
    ScrollThumbPosition = 4,
};

// What a zoom did to the scroll bars: show or hide them.
struct ZoomResult {
    bool showX = false;   // the x range left the whole range: show xScroll
    bool showY = false;
    bool xHome = false;   // both x ends reached those of the home region: hide xScroll
    bool yHome = false;
    bool becameFull = false; // the region became the home region as a whole
};

// Zoom out: the region grows by half its size on each side, within the home region. Outside
// single views the y range grows likewise, its upper end one row more than the x rule gives.
ZoomResult ZoomOutRegion(const DisplayRecord& d, DisplayRegion& region, const DisplayRegion& home);
// Zoom in around channel x and row y: half the view's size around the point, within full.
ZoomResult ZoomInRegion(DisplayRecord& d, int32_t x, int32_t y);

// The rubber band rectangle (rubberRect: left, top, right, bottom pixels) as a region: the band's
// channels, rows (outside single views) and count values; pixel fields those of full.
void RegionToChannels(const DisplayRecord& d, DisplayRegion& region);

// Positions 0..1000 of the scroll bars for the view within full (each when its flag is set).
void CalcScrollPos(DisplayRecord& d, bool x, bool y, bool scale);

// The x scroll bar: moves view's x range; false for codes other than line, page and thumb.
bool ScrollViewX(DisplayRecord& d, int code, int thumb);
// The y scroll bar of MAP and isometric views (the precession of an isometric view turns the
// direction, and at 90 and 270 degrees the bar moves the x range); false when nothing moves.
bool ScrollViewY(DisplayRecord& d, int code, int thumb);
// The count-scale bar: the new upper count from the scale position; false when it would not be
// above the lower count (the move is refused and scalePos stays).
bool ScrollScale(DisplayRecord& d, int code, int thumb);

// The arrow keys of the cursor.
enum class CursorKey { Left, Up, Right, Down };
// The cursor's channel and row after an arrow key, each first kept within the view; an isometric
// view remaps the keys by its precession (at 90 and 270 degrees the horizontal keys move the row).
// False when the move would leave the view (nothing moves).
bool CursorKeyMove(const DisplayRecord& d, CursorKey key, int32_t* channel, int32_t* row);

// Inserts "," before every group of three digits of a number text in a buffer of `size` bytes
// (not a text with a "."); the result holds at most 79 characters and always fits the buffer.
// Returns text.
char* FormatThousands(char* text, size_t size);
