// Calibrations of spectra: the function that maps a channel position to a calibrated value
// (time, energy), its slope, the one saved calibration that a calibrated add or subtract keeps
// while a file's header has replaced the spectrum's own, and the add itself. The four entries
// that the rest of the server calls are declared in Evaluation.h. User-interface thread only.
#pragma once

#include <cstdint>

#include "Evaluation.h"
#include "SpectrumSections.h"

// One spectrum's calibration with its range, as it is saved and put back.
struct CalibRecord {
    int32_t spectrum;    // the spectrum it was taken from
    int32_t calpoints;   // 0..16
    int32_t caluse;      // 1 linear, 3 quadratic, 5 cubic, 7 square law; other: none
    double calch[SpectrumValue::kCalPoints];
    double calvl[SpectrumValue::kCalPoints];
    double caloff, calfact, calfact2, calfact3;
    char calunit[24];    // at most 23 characters of the unit
    uint32_t range;
};

// The calibration of spectrum s as it stands, and writing one into spectrum s.
CalibRecord TakeCalibration(int spectrum);
void PutCalibration(int spectrum, const CalibRecord& record);
// Makes `record` the saved calibration (what SaveCalibration of its spectrum would keep).
void SetSavedCalibration(const CalibRecord& record);

// E(x) and E'(x) of a calibration kind and coefficients.
double CalibValue(int caluse, const double p[4], double x);
double CalibSlope(int caluse, const double p[4], double x);

// The spectrum's current calibration: E(x), E'(x); the saved calibration: the same.
double SpecCalibSlope(int spectrum, double x);
double SavedCalibValue(double x);
double SavedCalibSlope(double x);

// The counts of `data` between the channel positions lo and hi, each channel's count spread
// evenly over its width (channel j covers j - 0.5 to j + 0.5). The array is the spectrum's
// current `range` long, and never longer than its mapped channels. Positions below -0.5 hold
// nothing; an interval that reaches the range, or runs backwards, gives 0.
double IntegrateChannels(const uint32_t* data, int spectrum, double lo, double hi);
