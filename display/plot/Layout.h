// The layout of a display window: the plot rectangle from the window size, the text font and
// the metrics percentages; the readout line offsets and text columns; the source rectangle of
// the data bitmap's visible part; the outline of an isometric plot.
#pragma once

#include <cstdint>

#include "DisplayRecord.h"

// Readout positions shared by every display (set by the layout and the font step).
struct ReadoutLayout {
    int32_t lineOffset[4]; // h + 12, 2h + 12, 3h + 12, 4h + 12 below the plot
    int32_t columns[10];   // readout columns 1..10
};
extern ReadoutLayout gReadout;

// What the window system measured for the layout.
struct LayoutMeasures {
    int32_t clientWidth;
    int32_t clientHeight;
    int32_t charHeight;   // character height of the text font
    int32_t labelWidth;   // the wider of the visible upper count ("%g") and " 1231938 "
    bool windowDC;        // the measures came from a window DC
    int32_t readoutRows = 4; // rows of readout lines under the plot: 4, or 8 on a narrow display
};

// Steps 1 to 7 of the layout: offsets, plot rectangle into full, view and back, the curve
// segments reset, the vector MAP and isometric bitmap sizes.
void LayoutPlotRect(DisplayRecord& d, const LayoutMeasures& m);
// The readout columns for the "/fontsize=" option.
void SetTextColumns();

struct SourceRect {
    int32_t x, y, width, height;
};
// The part of the data bitmap that is visible, in data-bitmap pixels.
SourceRect GetMapSourceRect(const DisplayRecord& d);

struct OutlinePoint {
    int32_t x, y;
};
// The seven points of an isometric plot's clip outline before the plot offset.
void IsoOutline(int32_t width, int32_t height, double heightFraction, double tiltDegrees, OutlinePoint out[7]);

// The curve segments' and the ROI bar's colour items (data, selected ROI, bar) of the colour table.
void SetSegmentColors(DisplayRecord& d);
