// Calibrated values of a spectrum's channels, and the x-axis calibration at a peak position as
// the peak dialogs and the log show it.
#pragma once

#include "DisplayRecord.h"

// The calibrated value of channel position x by the spectrum's stored calibration (caluse
// 1, 3, 5, 7); x itself for any other caluse.
double ChannelToCalib(int spectrum, double x);
// The derivative of the calibration at x (1.0 without one).
double CalibSlope(int spectrum, double x);

// The display's x-axis calibration at a position: whether it is calibrated, the calibrated
// position, the slope per channel and the unit text.
struct PeakAxisCalib {
    bool calibrated;
    double position;
    double slope;
    char unit[40];
};
PeakAxisCalib AxisCalibAt(const DisplayRecord& d, double position);
