// The state of the last peak evaluation or Gaussian fit: the region, the fitted or evaluated
// values, and the display they came from. The evaluation and fit dialogs fill it; the curve
// plotting draws the fitted curve and the evaluation marks from it.
#pragma once

#include <cstdint>

#include "DisplayHandles.h"

struct PeakProjection {
    int32_t kind;            // 0 none, 1 rectangle, 2 shaped ROI, 3 rectangle with a value offset
    int32_t x0, x1, y0, y1;
    int32_t roi;             // the shaped ROI's handle
    int32_t sourceDisplay;
};

struct PeakEvalState {
    int32_t spectrum;
    int32_t firstChannel;
    int32_t endChannel;      // the last channel + 1
    uint32_t fixPosition;
    uint32_t fixWidth;
    double area;
    double areaError;
    double areaRate;
    double areaRelError;
    double realTime;
    double background;       // at the first channel
    double slope;            // per channel
    double height;           // above the background
    double position;         // absolute channel
    double width;            // fit: standard deviation; evaluation: FWHM
    double halfLeft;         // relative to firstChannel
    double halfRight;
    double halfMax;
    double tenthLeft;
    double tenthRight;
    WindowHandle display;    // kept by its window
    int32_t sliceRow;
    int32_t rowOffset;
    PeakProjection projection;
    int32_t lastFitResult;
};

extern PeakEvalState gPeakEval;
