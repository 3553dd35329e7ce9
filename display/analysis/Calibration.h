// Energy calibration: the stored form of a spectrum's calibration, the calibration fit over the
// points of gCalibWork and the automatic calibration from the spectrum's peak ROIs.
#pragma once

#include <cstdint>

#include "AnalysisState.h"

// Parameters fitted per kind (linear, quadratic, cubic, square law).
int CalibParamCount(int kind);
// The formula texts of the kinds, in combo order.
extern const char* const kCalibKindTexts[4];

// CalibWork from the spectrum's stored calibration: kind, use, p0..p3, the unit; with
// withPoints its points too (else the point count becomes 0).
void LoadCalibWork(int spectrum, bool withPoints);
// The points of CalibWork into the spectrum's setting and values.
void StoreCalibPoints(int spectrum);
// Kind, use, coefficients and the unit of CalibWork into the spectrum (word 14 only for kinds
// 2 and 3).
void StoreCalibCoefs(int spectrum);
// Adds a point (17th refused, non-finite refused): true when added.
bool AddCalibWorkPoint(double channel, double value);

// Fits the calibration to CalibWork's points from its coefficients as start values. 2 fitted,
// 0 failed; with `report` the failures are shown. A fit that stopped at "/maxiter=" without
// converging returns 2 with CalibFitConverged() false.
int FitCalibrationPoints(bool report);
bool CalibFitConverged();

// The automatic calibration's points: every ROI with a peak value whose Gaussian fit converges
// with a centroid error below 2 channels, at most 16; a single point gets (0, 0) beside it.
// `onPoint` runs after each accepted point (the interactive overlay). Returns the point count.
int CollectAutoCalibPoints(int spectrum, void (*onPoint)());
// The silent automatic calibration of the server's command: points collected and stored, then
// fitted; a converged fit is stored with its use bit set and published. Returns 2 when a
// calibration was stored. The values are read through the given display.
int AutoCalibSilent(int spectrum, DisplayRecord* through);

// What the calibration dialog edits for a display's spectrum: a two-parameter derived spectrum
// (MAP kind 3, or 11, at or above the base spectra) calibrates one axis at a time, through the
// axis' source spectrum, its binning shift and channel offset.
struct CalibTarget {
    int spectrum;
    bool twoParameter;
    int axis;        // 0 X, 1 Y
    uint32_t shift;
    int32_t offset;
};
// axis -1: the display's own choice (Y for an x slice or a Y projection, else X).
CalibTarget CalibTargetFor(int spectrum, uint16_t derivedKind, int axis);
// A point typed in cells of the axis to its channel, and back.
double CellToChannel(double cell, const CalibTarget& t);
double ChannelToCell(double channel, const CalibTarget& t);
