// The axes of a display drawn on a device context (the window DC, the plot or data DC, or a
// print page): frame and scroll-bar placement, ticks and grid, tick and range labels, titles;
// and the tick layout computed with the DC's text metrics. Win32 only; the arithmetic is in
// AxisLayout.h.
#pragma once

#include <windows.h>

#include "AxisLayout.h"
#include "DisplayRecord.h"

#include "CurvePlot.h" // gScreenOutput
// The horizon (one value per plot column, `width` values) that the hidden grid of an isometric
// picture walks against; none (null) draws no hidden grid.
void SetGridHorizon(const int32_t* horizon, int32_t width);

// What the layouts need of the display: the size of "0" in the text font on `dc`, the
// calibrated ranges of the axes that are labelled so, the NUBIS count offset.
AxisInputs AxisInputsOf(HDC dc, const DisplayRecord& d);
// The NUBIS count offset of a display's spectrum (0 for other families and spectra).
int32_t NubisCountOffset(const DisplayRecord& d);

void CalcAxisLabels(HDC dc, DisplayRecord& d, bool x, bool y, bool depth);
void DrawAxisFrame(HDC dc, DisplayRecord& d);
// Ticks and grid relative to the plot's own origin when `plotOrigin` (the data or plot bitmap),
// else at the plot rectangle of the window.
void DrawTicksAndGrid(HDC dc, DisplayRecord& d, bool x, bool y, bool depth, bool plotOrigin = true);
void DrawAxisLabels(HDC dc, DisplayRecord& d, bool x, bool y, bool depth);
// The hidden-line grid's pixel callback for LineDDA (lParam: the HDC).
void CALLBACK GridDotProc(int x, int y, LPARAM lParam);
