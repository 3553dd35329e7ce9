// The lines of the rectangular-ROI list dialogs and their write-back into the spectrum's lists.
// A line is "\t%7d\t%7d\t%lg" (first, last channel, peak value), with the name after a fourth
// tab when the server keeps ROI names; the padding makes the list box's sort the order of the
// first channel. Standard C++: the dialog moves these between its controls and the sections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FieldText.h"

inline constexpr int kRoiEditNameChars = 20;
inline constexpr int kRoiEditPeakLimit = 16;

struct RoiEditLine {
    int32_t first = 0;
    int32_t last = 0;  // the last channel: the stored end - 1
    double peak = 0;
    std::string name;  // at most 20 characters
};

std::string FormatRoiEditLine(const RoiEditLine& line, bool names);
// False when the numbers do not parse; the name is what follows the last tab (names mode).
bool ParseRoiEditLine(const std::string& text, bool names, RoiEditLine* line);

// The spectrum's ROIs as lines: the pairs that are not in range (end beyond the spectrum, or
// first not below end) are left out.
std::vector<RoiEditLine> ReadRoiEditLines(int spectrum, bool names);

// The ranges the user typed for "Add": first, last and the peak parsed ("%d", "%lf"), the end
// cut to the spectrum's range (`lastCut` set when it was), first raised to the option set's
// first channel. False when a number does not parse or the range is empty.
bool ReadRoiEditRange(int spectrum, const char* firstText, const char* lastText, const char* peakText,
                      RoiEditLine* line, bool* lastCut);

// The write-back of OK and "Save as": the lines become ROIs 0..n-1 (pairs, peak values, names),
// entries n..127 are cleared; the active ROI from Min and Max when Min < Max + 1. True when
// roimin or roimax changed.
bool WriteRoiEditLines(int spectrum, const std::vector<RoiEditLine>& lines, bool names, const char* minText,
                       const char* maxText);

// The rectangle dialog of two-parameter spectra: a line is "\t%7d\t%7d\t%7d\t%7d\t%lg" (y1, y2,
// x1, x2, peak value), the name after a sixth tab. The stored pair is (x1 + y1 x size,
// x2 + y2 x size + 1), the x size the spectrum's row length (its range for a spectrum of one row).
struct RoiRectEditLine {
    int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double peak = 0;
    std::string name;
};

// The spectrum's row length and row count as the rectangle dialog splits its channels.
struct RoiRectGeometry {
    int64_t xsize = 1;
    int64_t rows = 0;
};
RoiRectGeometry RoiRectGeometryOf(int spectrum);

std::string FormatRoiRectLine(const RoiRectEditLine& line, bool names);
bool ParseRoiRectLine(const std::string& text, bool names, RoiRectEditLine* line);
// The spectrum's usable ROIs as rectangles (first and end - 1 split by the row length).
std::vector<RoiRectEditLine> ReadRoiRectLines(int spectrum, bool names);
// The rectangle typed for "Add": x2 cut to the last column (`x2Cut` set when it was) and y2 to
// the last row, x1 and y1 raised to 0. False when a number does not parse, x1 is not below x2,
// or y1 lies above y2.
// The edits of the two dialogs and what each takes: whole channels, rows and columns from 0 (x1
// and y1 within the map), and a peak that is a number.
std::vector<FieldRule> RoiEditFields();
std::vector<FieldRule> RoiRectEditFields(int spectrum);
// The active ROI's window of the single-view dialog ("Min:", "Max:"), read at its write-back.
std::vector<FieldRule> RoiWindowFields();
// What the dialogs say of numbers that make no ROI.
inline constexpr char kEmptyRoiRange[] = "First and Last make no ROI: First must lie below Last, at or after the "
                                         "first channel shown.";
inline constexpr char kEmptyRoiRect[] = "x1, x2, y1 and y2 make no ROI: x1 must lie below x2 and y1 not above y2.";
bool ReadRoiRectRange(int spectrum, const char* x1Text, const char* x2Text, const char* y1Text, const char* y2Text,
                      const char* peakText, RoiRectEditLine* line, bool* x2Cut);
// The write-back of OK and "Save as": the lines become ROIs 0..n-1; the entries from n up to
// the old count are cleared.
void WriteRoiRectLines(int spectrum, const std::vector<RoiRectEditLine>& lines, bool names, int32_t oldCount);
