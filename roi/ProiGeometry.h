// Geometry of shaped ROIs that needs no GDI: validity of a shape's points, its kind and
// bounding rectangle, the mask layout and the point test on mask bits.
//
// Mask layout: the bits of a 1-bit bitmap of the bounding rectangle as GetBitmapBits returns
// them: rows from the top row (largest y) down, each padded to 16 bits; the most significant
// bit of a byte is the leftmost pixel. Row r holds y = top - 1 - r, bit column c holds
// x = left + c. A set bit (white) is outside, a clear bit (black) inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "ProiRecords.h"

// True when the points and counts describe a ROI of the shape that can be bounded and drawn:
// circles need 2 points, annuli and pies 3; polygons (and every other code) need at least one
// polygon, at least 2 points for each (a single point and its closing copy is the smallest),
// and no more points in all than given.
bool ProiGeometryValid(int shape, int segments, std::span<const int32_t> counts,
                       std::span<const ProiPoint> points);

// Kind of a valid ROI (ProiKindRect when its bounding rectangle is exactly the ROI).
int ProiKindOf(int shape, int segments, std::span<const int32_t> counts,
               std::span<const ProiPoint> points);

// Bounding rectangle of a valid ROI, clipped to the limits. Circles, annuli and pies lie one row
// below their points (every y is taken as y - 1).
ProiRect ProiBoundsOf(int shape, std::span<const ProiPoint> points, const ProiRect& limits);

// Radius from a centre to a rim point, truncated.
int64_t ProiRadius(ProiPoint centre, ProiPoint rim);

// Where a point lands in the mask bitmap of the bounds (x right, y down).
ProiPoint ProiToBitmap(int shape, const ProiRect& bounds, ProiPoint p);

inline int64_t ProiBoundsWidth(const ProiRect& b) { return int64_t{b.right} - b.left; }
inline int64_t ProiBoundsHeight(const ProiRect& b) { return int64_t{b.top} - b.bottom; }
// Bytes of one mask row: 16-bit words.
inline int64_t ProiMaskStride(int64_t width) { return width > 0 ? 2 * ((width + 15) / 16) : 0; }
// Bytes of the whole mask, 0 for an empty rectangle.
inline uint64_t ProiMaskBytes(const ProiRect& b)
{
    const int64_t w = ProiBoundsWidth(b), h = ProiBoundsHeight(b);
    return w > 0 && h > 0 ? static_cast<uint64_t>(ProiMaskStride(w) * h) : 0;
}

// The point test: the ROI's id when (x, y) lies inside, else 0. Reads one mask byte and only
// within desc.masksize, so a missing or short mask answers 0. It runs once per event and
// condition on the server's readout threads: no allocation, no lock.
inline int ProiTestPoint(const ProiDesc& d, const uint8_t* mask, int x, int y)
{
    if (d.id == kProiFreeId) return 0;
    const ProiRect& b = d.bounds;
    if (x < b.left || x >= b.right || y >= b.top || y < b.bottom) return 0;
    if (!mask) return 0;
    const int64_t column = int64_t{x} - b.left;
    const uint64_t at = static_cast<uint64_t>(ProiMaskStride(ProiBoundsWidth(b)) * (int64_t{b.top} - y - 1) +
                                              column / 8);
    if (at >= d.masksize) return 0;
    return (mask[at] & (0x80u >> (column % 8))) ? 0 : d.id;
}

// Whether the views that a process mapped for a descriptor hold everything the descriptor
// promises: the recorded sizes fit the views, the mask covers the bounds, the points and counts
// blocks hold the recorded numbers. Descriptors come from any process and are checked before use.
bool ProiDescFitsViews(const ProiDesc& d, uint64_t maskView, uint64_t pointsView, uint64_t countsView);
