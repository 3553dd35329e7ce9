// Curve plotting of a single view into its data bitmap. The plotters decide what to draw;
// a CurveCanvas draws it (GDI on the data DC in the program, a recorder in tests).
#pragma once

#include <cstdint>
#include <vector>

#include "DisplayRecord.h"

// 1 while drawing goes to the screen; 0 while print pages are recorded (ticks x 6, pens x 2, no
// scroll bars moved, no background bands cleared, curves by PlotCurvePrinter, maps drawn whole).
extern int gScreenOutput;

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
    // A rectangle filled with the current brush (the dots of print pages).
    virtual void FillBlock(int32_t left, int32_t top, int32_t width, int32_t height) { FillSquare(left, top, width); (void)height; }
    // An error bar: a vertical line in the current pen; the pen position stays where it was.
    virtual void ErrorBar(int32_t x, int32_t top, int32_t bottom) = 0;
    // The symbols of one curve: made for a style with a symbol (nothing otherwise), painted in
    // the pen and brush of each segment as BeginSegment selects them, copied with the cell's
    // top-left corner at (left, top), deleted when the curve is done.
    virtual void BeginSymbols(CurveStyle style, uint32_t sizeWord, int32_t W, int32_t H) = 0;
    virtual void Symbol(int32_t left, int32_t top) = 0;
    virtual void EndSymbols() = 0;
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

// The range of the values that the other curves drawn into single view D take over D's visible
// channels (the displays of its compare list, the other half of a half display; not D's own
// values): lowers *min and raises *max, negative values taken as 0.
void ComparedCurvesRange(DisplayRecord& D, uint32_t* min, uint32_t* max);

// Paints the curve area of a single view (its data bitmap already cleared and selected).
void PaintCurveArea(DisplayRecord& d, CurveCanvas& canvas);
// While print pages are recorded: every visible channel at its own x, trunc(i W / n), with no
// autoscale, cursor or ROI colouring.
void PlotCurvePrinter(DisplayRecord& d, CurveCanvas& canvas);
// At least as many pixels as visible channels: every channel at its own x.
void PlotCurveStretched(DisplayRecord& d, CurveCanvas& canvas);
// More visible channels than pixels: one value per pixel column, the column's minimum (0),
// mean (1) or maximum (2).
void PlotCurveCompressed(DisplayRecord& d, CurveCanvas& canvas, int mode);

// The overlays of the peak analysis over the curves of the displays that show the evaluated
// spectrum: the fitted Gaussian with its background line, and the evaluation's background line
// with the peak and half-maximum marks.
struct PeakEvalState;
void DrawFittedCurve(DisplayRecord& d, CurveCanvas& canvas, const PeakEvalState& state);
void DrawEvalMarks(DisplayRecord& d, CurveCanvas& canvas, const PeakEvalState& state);

// More visible channels than pixels: every channel at its nearest pixel column (mode unused).
void PlotCurveAll(DisplayRecord& d, CurveCanvas& canvas, int mode);

// The polygon symbols 2..6 in a unit cell (x right, y down): polygons per symbol, vertices per
// polygon, and the vertices, each polygon closed by repeating its first vertex.
struct SymbolShapeTable {
    int polygons[5];
    int vertices[9];
    float points[32][2];
};
extern const SymbolShapeTable SymbolShapes;
// The polygons of a symbol (2..6) in pixels for a cell of side s, line width w and aspect a:
// (trunc(fx s + w / 2), trunc(fy a s + a w / 2)); `counts` gets the vertices per polygon.
// Empty for other symbols.
void SymbolPolygons(int symbol, double s, double w, double aspect, std::vector<int32_t>& points,
                    std::vector<int>& counts);

// The symbol cell of a style and size word for a plot of W x H pixels: cw | ch << 16.
uint32_t ComputeSymbolCell(double aspect, CurveStyle style, uint32_t sizeWord, int32_t W, int32_t H);
