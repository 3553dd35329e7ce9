// The MAP view's drawings (MapView_win.cpp) into the display's data DC.
#pragma once

#include <windows.h>

#include "DisplayRecord.h"

// Draws the map by its graph type into the data DC (its data bitmap selected).
void DrawMapView(DisplayRecord& d);
// "bitmap dot": the row at which the drawing stopped.
int32_t DrawMapBitmap(DisplayRecord& d, HDC dc);
void DrawMapDots(DisplayRecord& d, HDC dc);
void DrawMapContours(DisplayRecord& d, HDC dc);
