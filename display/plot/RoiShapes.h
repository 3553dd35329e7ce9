// Drawing regions on a display with the right mouse button: rubber bands (rectangle, x slice,
// y slice) and, on MAP views, shapes (polygons in one or more parts, circles, rings and pies)
// that become shaped ROIs through the ROI library. Everything is drawn on the window in an
// inverting raster mode, so that drawing a figure twice removes it. Win32 only; the geometry is
// ShapeGeometry.h's.
#pragma once

#include <cstdint>

#include "DisplayRecord.h"

// Right button down in the plot while nothing is drawn: a band for region shapes 0..2, else a
// shape whose first two points lie on the snapped pixel.
void BeginShape(DisplayRecord& d, int32_t x, int32_t y);
void BeginRubberBand(DisplayRecord& d, int32_t x, int32_t y);
// Right button down while a shape is drawn; 0 without a drawing buffer.
int AddShapePoint(DisplayRecord& d, int32_t x, int32_t y);
// The mouse moved while drawing.
void TrackShape(DisplayRecord& d, int32_t x, int32_t y);
// The end of the drawing; 0 while a ring or pie has fewer than three points.
int FinishShape(DisplayRecord& d);
// Tab while drawing a polygon on a MAP view: the current part is closed and a new one begins.
void AddPolygonPoint(DisplayRecord& d, int32_t x, int32_t y);
// The band becomes the whole plot rectangle.
void ResetRubberRect(DisplayRecord& d);
// Draw or remove the band, the shape's outline, or whichever of the two the display shows.
void DrawRubberRect(DisplayRecord& d);
void DrawShapePreview(DisplayRecord& d);
void DrawShownRegion(DisplayRecord& d);
// The selected ROI (a rectangle's band from its channels, a shaped ROI's points) in pixels.
void RoiToPixels(DisplayRecord& d);
// Frees the shape's blocks; no points, no parts.
void ResetShape(DisplayRecord& d);
// The shape being drawn taken away unfinished: its outline removed, its points freed, the mouse
// released.
void CancelShape(DisplayRecord& d);
// True while the display draws a shape (not a band).
bool DrawingShape(const DisplayRecord& d);
