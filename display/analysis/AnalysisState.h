// The records of the display program's analysis: the peak evaluation and fit state, the
// calibration dialog's working copy, the Fit-ROIs run. One static instance each; reset by
// ResetAnalysisState (program start and every test fixture).
#pragma once

#include <cstdint>

#include "DisplayHandles.h"
#include "DisplayRecord.h"
#include "DisplayState.h"

inline constexpr double kFwhmPerSigma = 2.35482004503;
inline constexpr double kSqrtTwoPi = 2.50662827463;

struct PeakProjection {
    int32_t kind; // 0 none, 1 rectangle, 2 shaped ROI, 3 rectangle on a source with a value offset
    int32_t x0, x1, y0, y1;
    int32_t roi;  // the shaped ROI's handle
    int32_t sourceDisplay;
};

struct PeakEvalState {
    int32_t spectrum;
    int32_t firstChannel;
    int32_t endChannel;     // last channel + 1
    uint32_t fixPosition;
    uint32_t fixWidth;
    double area;
    double areaError;
    double areaRate;        // counts/s
    double areaRelError;    // percent
    double realTime;        // word 0 of the spectrum's values
    double background;      // p0 at the first channel
    double slope;           // p1 per channel
    double height;          // p2
    double position;        // fit: centroid p3; evaluation: channel of the largest net count
    double width;           // fit: sigma p4; evaluation: FWHM in channels
    double halfLeft, halfRight; // evaluation, relative to firstChannel
    double halfMax;
    double tenthLeft, tenthRight;
    DisplayRef display;
    int32_t sliceRow, rowOffset;
    PeakProjection projection;
    int32_t lastFitResult;
};

inline constexpr int kCalibMaxPoints = 16;
inline constexpr int kCalibUnitBytes = 8;

struct CalibWork {
    void* dialog;           // the open calibration dialog (HWND), null when closed
    double pointChannel[kCalibMaxPoints];
    double pointValue[kCalibMaxPoints];
    double p0, p1, p2, p3;
    uint32_t use;
    int32_t kind;           // 0 linear, 1 quadratic, 2 cubic, 3 square law
    int32_t pointCount;
    int32_t spectrum;
    int32_t previousSpectrum;
    int32_t axis;           // 0 X, 1 Y
    uint32_t shift;         // a cell of the axis holds 2^shift channels
    int32_t offset;
    char unit[kCalibUnitBytes];
    DisplayRef display;
};

extern PeakEvalState gPeakEval;
extern CalibWork gCalibWork;
// The ROI index of a Fit-ROIs run (the ROI-number column), -1 outside a run.
extern int32_t gLogRoiIndex;

void ResetAnalysisState();

// The display that a command of the server for a spectrum reads through: the active display
// when it shows that spectrum, else the spectrum's first display window, else its base record;
// null when the spectrum has none of them.
DisplayRecord* ReadingDisplayFor(int spectrum, DisplayRecord* active);
