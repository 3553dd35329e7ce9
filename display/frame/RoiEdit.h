// The lines of the rectangular-ROI list dialogs and their write-back into the spectrum's lists.
// A line is "\t%7d\t%7d\t%lg" (first, last channel, peak value), with the name after a fourth
// tab when the server keeps ROI names; the padding makes the list box's sort the order of the
// first channel. Standard C++: the dialog moves these between its controls and the sections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
