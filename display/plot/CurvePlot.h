// Curve plotting of a single view into its data bitmap. The plotters decide what to draw;
// a CurveCanvas draws it (GDI on the data DC in the program, a recorder in tests).
#pragma once

#include <cstdint>

#include "DisplayRecord.h"

class CurveCanvas {
public:
    virtual ~CurveCanvas() = default;
    // Selects Pens[index] and Brushes[index] of the colour table for one curve segment; the
    // previous pen and brush come back with EndSegment.
    virtual void BeginSegment(uint32_t colorIndex) = 0;
    virtual void EndSegment() = 0;
    virtual void MoveTo(int32_t x, int32_t y) = 0;
    virtual void LineTo(int32_t x, int32_t y) = 0;
    // A square filled with the current brush (pattern copy).
    virtual void FillSquare(int32_t left, int32_t top, int32_t side) = 0;
    // Horizontal over vertical logical pixels per inch of the target.
    virtual double PixelAspect() const = 0;
};

// What one display's curve painting keeps while it runs: the visible upper value, the full
// upper value and the visible lower value.
struct PlotScale {
    double visUpper;
    double fullUpper;
    int32_t visLower;
};
extern PlotScale gPlotScale;

// Paints the curve area of a single view (its data bitmap already cleared and selected).
void PaintCurveArea(DisplayRecord& d, CurveCanvas& canvas);
// At least as many pixels as visible channels: every channel at its own x.
void PlotCurveStretched(DisplayRecord& d, CurveCanvas& canvas);
// More visible channels than pixels: one value per pixel column, the column's minimum (0),
// mean (1) or maximum (2).
void PlotCurveCompressed(DisplayRecord& d, CurveCanvas& canvas, int mode);

// The symbol cell of a style and size word for a plot of W x H pixels: cw | ch << 16.
uint32_t ComputeSymbolCell(double aspect, CurveStyle style, uint32_t sizeWord, int32_t W, int32_t H);
