// The MAP view of a two-parameter spectrum: the colour of a count by the colour scaling, the
// contour levels, the scale raise of a drawing, the resume row, the step sizes of the drawings
// and the contour tracing of one cell. Standard C++; MapView_win.cpp draws with them.
#pragma once

#include <cstdint>

#include "DisplayRecord.h"

// The numbers of the colour scaling of one drawing.
struct MapScale {
    int32_t colsctype; // ColorScaling word, taken whole
    int32_t mapcol;    // map colours, counting the background
    double lower;      // visible lower value L
    double upper;      // visible upper value U
    double fullMax;    // full maximum F
};
MapScale MapScaleOf(const DisplayRecord& d, int32_t mapcol);

// The map colour 1 .. mapcol - 1 of a value by the scaling, without the drawing's filters.
// Where a scaling has no positive denominator every value takes the last colour.
int32_t MapColorOf(double value, const MapScale& s);
// The map colour of a drawn count, or 0 for a count that is not drawn (0, below L, above U).
int32_t MapColorIndex(double count, const MapScale& s);

// Contour level k (1 .. mapcol) by the scaling, and the map colour its lines take.
int64_t ContourLevel(int32_t k, const MapScale& s);
int32_t ContourLevelColor(int32_t k, const MapScale& s);

// The scale raise of one drawing: counts above the visible upper value, with autoscale on,
// raise the new maximum to AddLeadingUnit (linear) or NextDecade (logarithmic) of the count.
struct MapRaise {
    bool autoscale = false;
    bool linear = false;
    double newFull = 0;
    double newVisible = 0;
    bool raised = false;
    void Count(double c);
};
MapRaise MapRaiseOf(const DisplayRecord& d);
// RaiseScaleMax with the drawing's new maxima; sets the full-redraw flag when one was raised.
void ApplyMapRaise(DisplayRecord& d, const MapRaise& r);

// The row (dots) or column (contours) at which a fresh drawing starts, by view and graph type.
void ResetMapStart(DisplayRecord& d);

// Steps of the "bitmap dot" drawing: cells per bitmap pixel, merge factors and dot size.
struct MapBitmapSteps {
    int32_t sx, sy, mx, my, dx, dy;
};
MapBitmapSteps BitmapDotSteps(const DisplayRecord& d);
// The clock (milliseconds) by which the "bitmap dot" drawing keeps to its share of the update
// period; nullptr puts back the performance counter. Tests step it to cut the drawing anywhere.
using MapDrawClock = double (*)();
void SetMapDrawClock(MapDrawClock clock);

// Fixed-point scales (12 fractional bits) of a contour drawing of W x H pixels over the cells
// x0..x1 and rows y0..y1.
struct ContourGeometry {
    int64_t SX, SY;
    int32_t rowOrigin;  // H - (SY >> 13)
    int32_t stripWidth; // max(W / columns, 1) + 1
};
ContourGeometry ContourGeometryOf(int32_t W, int32_t H, int32_t x0, int32_t x1, int32_t y0, int32_t y1);

// One cell of a contour drawing: corners a = (c, y), b = (c + 1, y), cc = (c, y + 1),
// d = (c + 1, y + 1), the centre value e, the pixel of corner a and the fixed-point scales.
struct ContourCell {
    int64_t a, b, cc, d, e;
    int32_t x, y;
    int64_t SX, SY;
};
// Receives the lines of a traced cell: a move where no line is open, else a line to the point
// (whose end pixel the drawing sets in the level's colour).
class ContourSink {
public:
    virtual ~ContourSink() = default;
    virtual void MoveTo(int32_t x, int32_t y) = 0;
    virtual void LineTo(int32_t x, int32_t y) = 0;
};
// The contour segments of one level in one cell, in the fixed visit order of the four
// triangles that the diagonals cut.
void TraceContourCell(const ContourCell& cell, int64_t level, ContourSink& sink);
