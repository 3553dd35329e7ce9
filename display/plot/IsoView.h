// The isometric view of a two-parameter spectrum: the projection geometry (with the tilt raised
// until the base fits), the line offsets and rows, the values, heights and points of one curve,
// and the colour of a point. Standard C++; IsoView_win.cpp draws with them.
#pragma once

#include <cstdint>
#include <vector>

#include "DisplayRecord.h"

struct IsoGeometry {
    int32_t W, H;
    int32_t hH;         // pixels of the count axis
    double D;           // depth (1 - a) x H
    int32_t dp;         // depth in pixels
    int32_t bw;         // base width
    int32_t precession; // 0, 90, 180, 270
    int32_t baseFirst, baseCount;   // visible x channels (rows for 90 and 270)
    int32_t depthFirst, depthCount; // visible rows (x channels for 90 and 270)
    int32_t lines;      // curves drawn: min(dp, depth count)
    bool perPixel;      // one value per base pixel (the base width is below the base count)
    int32_t values;     // values of one curve
};
// The geometry of a drawing; a base width below 0 raises the tilt by 5 degrees at a time, and the
// raised tilt is stored in the display.
IsoGeometry IsoGeometryOf(DisplayRecord& d);

// The offset of curve l (0 the front): its origin lies at (dx, H - hH - dy).
void IsoLineOffset(const IsoGeometry& g, int32_t l, int32_t* dx, int32_t* dy);
// The depth rows first .. end - 1 of curve l.
void IsoLineRows(const IsoGeometry& g, int32_t l, int32_t* first, int32_t* end);
// The map cell of base index i (0 .. base count - 1) on depth row r, by precession.
void IsoCell(const IsoGeometry& g, int32_t i, int32_t r, int32_t* x, int32_t* y);

// The values of curve l: per base pixel or per channel the largest count over its rows and
// channels (a later equal count wins), with the base index where it was found.
struct IsoValue {
    uint32_t count;
    int32_t channel;
};
std::vector<IsoValue> IsoCurveValues(const DisplayRecord& d, const IsoGeometry& g, int32_t l);

// The height (y from the top of the count axis) of a count.
int32_t IsoHeight(const DisplayRecord& d, int32_t hH, double count);

// The points of a curve ("spline" or "histogram") with the count at each point (0 on the base).
struct IsoPoint {
    int32_t x, y;
    double count;
};
std::vector<IsoPoint> IsoCurvePoints(const DisplayRecord& d, const IsoGeometry& g, const std::vector<IsoValue>& values,
                                     bool histogram);

// The map colour of a point of the colour drawing, 0 for a count that is not drawn (above
// U1 = L + R, or not above L). Where a scaling has no positive denominator the point takes the
// last colour.
int32_t IsoColorIndex(double count, int32_t colsctype, int32_t mapcol, double lower, double upper1, double fullMax);
