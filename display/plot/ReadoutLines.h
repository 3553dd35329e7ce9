// The readout lines, the ROI bar, the colour legend and the cursor marker of a display drawn
// into its window, and the cursor and rubber-band moves that update them. Win32 only; the texts
// come from Readouts.h.
#pragma once

#include <windows.h>

#include "DisplayRecord.h"

// A display on the screen too narrow for the readout lines side by side: the right part of each
// of the four lines goes to a row of its own below them (eight rows in all).
bool NarrowReadout(const DisplayRecord& d);

void DrawDisplayHeader(DisplayRecord& d);
void DrawCountsLine(DisplayRecord& d);
void DrawCursorLine(DisplayRecord& d);
void DrawCursorCalibLine(DisplayRecord& d);
void DrawRoiSums(DisplayRecord& d);
void DrawRegionLine(DisplayRecord& d);
void DrawRoiBar(DisplayRecord& d);
void DrawColorScale(HDC dc, DisplayRecord& d);
void DrawRoiMark(DisplayRecord& d, int roi, int left, int y);

// Mode 1 draws the marker over the window (saving what lies under it), mode 0 puts that back.
void DrawCursorMarker(DisplayRecord& d, int mode);
// The cursor's pixel position and count after a zoom, scroll, scale or layout change.
void UpdateCursorPos(DisplayRecord& d);
// Moves the cursor to window pixel (x, y) (fromPixels) or to channel x and row y, recomputes
// its count and calibrated values and redraws the two cursor lines.
void MoveCursor(DisplayRecord& d, int32_t x, int32_t y, int fromPixels);
// The moving corner of the rubber band is at pixel (x, y): its channels, count and calibrated
// widths, and the region line.
void UpdateRegionReadout(DisplayRecord& d, int32_t x, int32_t y);
