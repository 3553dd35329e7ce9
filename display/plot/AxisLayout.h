// The tick layout of a display's axes: the tick step, the number formats of the labels, the x,
// y and depth layouts stored into the display's AxisParams, the pixel positions of ticks and
// grid lines, and the label texts. Standard C++: the drawing (Axes_win.cpp) only measures the
// text "0" and draws what these functions place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DisplayRecord.h"

struct TickStep {
    double first = 0;
    double last = 0;
    double step = 0;
    int32_t count = 0;
    int32_t digits = 1;
    int32_t exponent = 0;
    int32_t minor = 1;
};
// The step (2, 2.5, 5 or 10 times a power of ten) for about n ticks over a .. b; on a
// logarithmic axis (linear 0) the step is in decades and first and last are powers of ten.
// With n = -1 and a step above 0 that step is kept.
TickStep ChooseTickStep(int linear, double a, double b, int n, double step);

// The printf format of the tick labels ("%5.0f"), with its width and decimals.
struct NumberFormat {
    int32_t width;
    int32_t decimals;
};
NumberFormat MakeNumberFormat(int32_t digits, int32_t exponent, char out[8]);

// What the layouts need to know of a display beyond its record: the text metrics, the axis
// ranges in calibrated units where the axis is labelled so, and the NUBIS count offset.
struct AxisInputs {
    int32_t charWidth = 7;   // width of "0" in the text font
    int32_t charHeight = 14; // its height
    bool xCalibrated = false; // the x axis spectrum is calibrated and xcaluse is on
    double xCalLow = 0, xCalHigh = 0;
    bool yCalibrated = false; // rows of a MAP view (or the depth of an isometric one) calibrated
    double yCalLow = 0, yCalHigh = 0;
    int32_t yCountOffset = 0; // the NUBIS offset o of the count axis
    double calfact3 = 0;      // the spectrum's calfact3 (the mV factor of an offset axis)
};

void CalcXAxisLabels(DisplayRecord& d, const AxisInputs& in);
void CalcYAxisLabels(DisplayRecord& d, const AxisInputs& in);
void CalcDepthAxisLabels(DisplayRecord& d, const AxisInputs& in);

// One tick: its pixel offset along the axis (from the left edge, or from the top edge for y)
// and whether it is a major tick.
struct Tick {
    int32_t pos;
    bool major;
};
// Ticks of the linear x axis over W pixels.
std::vector<Tick> XTicks(const AxisParams& a, int32_t W);
// Ticks of the y axis over H pixels (linear or logarithmic, y measured from the top); `iso`
// leaves out the half pixel of the rounding (the isometric front face).
std::vector<Tick> YTicks(const AxisParams& a, int32_t H, bool linear, bool iso = false);
// Vertical grid lines of the x axis and horizontal ones of the y axis (pixel offsets).
std::vector<int32_t> XGridLines(const AxisParams& a, int32_t W);
std::vector<int32_t> YGridLines(const AxisParams& a, int32_t H, bool linear);

// A tick label: the text, and for the count axis a raised part after a base ("*10" with a
// raised "6" from 1e7 on; "10" with the raised decade exponent on a logarithmic axis).
struct TickLabel {
    double value;
    int32_t pos;          // pixel offset of its tick
    std::string text;
    std::string raised;   // empty: none
};
std::vector<TickLabel> XTickLabels(const AxisParams& a, int32_t W);
std::vector<TickLabel> YTickLabels(const AxisParams& a, int32_t H, bool linear);

// The axis title of the x axis from comment line 2 of the axis spectrum: for the display's own
// spectrum only its first 15 characters count, and a text with an 'x' gives the part before it
// when the text starts with 'R', else the part from two characters after it.
std::string AxisTitle(const char* comment, size_t size, bool ownSpectrum);
