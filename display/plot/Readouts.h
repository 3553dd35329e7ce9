// The readout lines of a display (header, counts, cursor, calibrated cursor, ROI and region
// lines), the colour legend's labels, the calibrated values of every kind of display and the
// cursor's visibility. Standard C++: every line is built here as a string; Readouts_win.cpp
// draws them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DisplayRecord.h"

// Which spectra's calibrations apply to a display's axes.
struct AxisSpectra {
    int x = -1;
    int y = -1;
    int xCalibrated = 0; // 3: a y projection of a display with a count offset
    int yCalibrated = 0;
};
AxisSpectra GetAxisSpectra(const DisplayRecord& d);

// Calibrated values at (x, y); `hasX`/`hasY` are false where the display has no calibrated
// value there (no calibration, or a calibration that gives no finite value).
struct CalibValues {
    bool hasX = false;
    bool hasY = false;
    double x = 0;
    double y = 0;
    double slopeX = 0;
    double slopeY = 0;
};
CalibValues CalcCalibValues(const DisplayRecord& d, double x, double y);
CalibValues CalcCalibAndSlope(const DisplayRecord& d, double x, double y);

// The spectrum's calibration unit (a bounded copy; empty without a text section).
std::string SpectrumUnit(int spectrum);
// The second comment line of a spectrum (bounded).
std::string SpectrumComment2(int spectrum);
// The spectrum's calfact3 when it is finite, else 0.
double SpectrumCalfact3(int spectrum);
// An odd/even spectrum: all three bits of 0x85 set in the low byte of its type word.
bool IsOddEvenSpectrum(int spectrum);

// The texts of the lines.
std::string StartTimeText(const char* startTime, size_t size);
std::string TotalText(double total);              // "%-12.0lf   " with separators
std::string OddSumText(double sum);               // "%-12.0lf   " with separators
std::string EvenSumText(double sum);              // "%-12.0lf" with separators

struct CursorLineInput {
    double count = 0;
    int32_t yOffset = 0;
    bool yProjection = false;
    bool formula6 = false;
    double calfact3 = 0;
    int32_t channel = 0;
};
std::string CursorLineText(const CursorLineInput& in);

struct CursorCalibInput {
    bool twoParameter = false; // MAP or isometric view
    int32_t X = 0, Y = 0;
    bool xCal = false, yCal = false;
    double cX = 0, cY = 0;
    std::string xUnit, yUnit;
    bool yProjection = false;
    int32_t sourceOffset = 0;     // yOffset of a y projection's source display
    double sourceCalfact3 = 0;
    bool formula6 = false;
};
std::string CursorCalibText(const CursorCalibInput& in);

// The band of the region line: 0 rectangle, 1 x slice, 2 y slice.
struct RegionLineInput {
    bool shown = false;
    bool twoParameter = false;
    int shape = 0;
    int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0; // channels and rows (single views: y are counts)
    int32_t firstX = 0, lastX = 0, firstRow = 0, lastRow = 0;
    int32_t lower = 0;
    double upper = 0;
    bool xCal = false, yCal = false;
    double width = 0; // calibrated width of the calibrated axis
    std::string unit;
};
std::string RegionLineText(const RegionLineInput& in);

// The values of the ROI line.
std::string RoiNumberText(int32_t number);       // "ROI# %04d  "
std::string GrossText(double v, bool shaped);    // "%-10.0lf  " (shaped) or "%-10.0lf ", separators
std::string NetText(double v, bool shaped);      // "%-10.0lf " (shaped) or "%-10.0lf", separators
std::string MeanText(double v, bool shaped);
std::string CentroidXYText(double x, double y);
// Single views: the ROI's channels and centroid, with their calibrated values when `unit` is
// given (a calibrated spectrum shown as itself).
std::string RoiRangeText(int32_t first, int32_t last, bool calibrated, double cFirst, double cLast,
                         const std::string& unit);
std::string RoiCentroidText(double centroid, bool calibrated, double cCentroid, const std::string& unit);
// The first and last channel of the selected rectangular ROI as the ROI line of a single view
// gives them: in the display's own channels (a slice's or a projection's axis, not the map's
// linear channels); false when the ROI is not usable or not shown in the display.
bool RoiLineChannels(DisplayRecord& d, int32_t* first, int32_t* last);

// The labels of the colour legend: band 0 .. m-1 and the top label, for the scaling word and
// the upper and lower counts of the legend.
struct LegendLabels {
    std::vector<uint32_t> bands;
    uint32_t top = 0;
};
LegendLabels ColorScaleLabels(int32_t colsctype, double upper, double lower, int32_t mapcol);

// Where the legend's labels stand: the band whose label it is (-1 the top label) and the row
// its text is centred on. The m bands fill the plot's rows from `bottom` up, each `band` pixels
// high; a band's label is centred on its lower edge when that lies more than a text height `h`
// above the last label's centre; the top label is centred on the plot top, or on the first band
// edge above it that lies at least h above the last band label.
struct LegendPlace {
    int32_t band;
    int32_t centre;
};
// With the labels, a band whose value repeats the one below it gets no label, nor does the top
// when the last band label names its value.
std::vector<LegendPlace> ColorScalePlaces(int32_t top, int32_t bottom, double band, int32_t m, int32_t h,
                                          const LegendLabels* labels = nullptr);

// The count at the cursor (channel x, row y) by the kind of display, and the row start kept
// with it; false for a projection whose ROI is gone (the cursor is not moved).
bool CursorCountAt(const DisplayRecord& d, int32_t x, int32_t y, double* count, int32_t* rowBase);

// The cursor lies inside the visible region and count range.
int IsCursorVisible(const DisplayRecord& d);
