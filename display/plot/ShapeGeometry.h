// The pixel geometry of the shapes drawn on a display: points snapped to the centres of their
// channel cells, circles that are true circles in channel space (ellipses on the screen when
// the axes' pixel sizes differ), and the end point of a pie moved onto its circle. Standard C++:
// the window side draws what these give.
#pragma once

#include <cstdint>

#include "DisplayRecord.h"

struct PixelPoint {
    int32_t x;
    int32_t y;
};

// The centre of the channel cell under the pixel: the midpoint of the pixels of the cell's
// corner and of the next cell's corner (integer halves).
PixelPoint SnapToChannelCenter(const DisplayRecord& d, PixelPoint p);

// The box of the circle around `centre` through `rim`: r = trunc(sqrt(dx^2 + dy^2)) in
// channels, the box from (cx - r, cy - r) to (cx + r, cy + r) in channels, in pixels.
struct CircleBox {
    int32_t left, top, right, bottom;
    int32_t radius; // in channels
};
CircleBox ShapeCircleBox(const DisplayRecord& d, PixelPoint centre, PixelPoint rim);

// The end point of a pie (centre p0, start p1, end p2) moved onto the ellipse of its circle
// along the ray from the centre. An end point in the centre's pixel column goes straight up or
// down to the ellipse; one on the centre itself stays.
PixelPoint FitPieEndToCircle(const DisplayRecord& d, PixelPoint p0, PixelPoint p1, PixelPoint p2);

// The centre of channel cell (x, y) in pixels: the midpoint of the pixels of its corner and of
// the next cell's corner.
PixelPoint CellCenter(const DisplayRecord& d, int32_t x, int32_t y);

// The calibrated width of one pixel on each axis, set when a band starts at channel (x, y):
// visible channels / plot pixels x the calibration's slope there. An axis without calibration
// keeps its value.
void SetBandPixelSizes(DisplayRecord& d, int32_t x, int32_t y);
