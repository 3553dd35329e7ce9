// The rectangular ROI lists of the spectra as the display program edits them in place in the
// server's sections: the pairs (first, last + 1) in "KORV_RG_%d", the peak values (value word
// 64 + index) and, where the server keeps them, the names in "KORV_RN_%d"; the count lives in
// the spectrum's setting copy. Standard C++: the commands publish what these change.
#pragma once

#include <cstdint>

#include "DisplayRecord.h"

inline constexpr int kPeakValueWord = 64;

// The peak values of spectrum s's values view (word kPeakValueWord on); null without the view.
double* PeakValuesOf(int spectrum);

// The spectrum's ROI count kept within 0..128 (0 for a spectrum outside 0..63).
int32_t RectRoiCount(int spectrum);
// True when the spectrum's pair section is mapped whole (the lists below need it).
bool RoiListMapped(int spectrum);

enum class AddRoiResult { Added, Duplicate, Full, NoList };
// Appends the pair (first, end) unless a ROI in use has it already or 128 exist; `index` gets
// the new ROI's index.
AddRoiResult AddRectRoi(int spectrum, uint32_t first, uint32_t end, int32_t* index);
// Removes ROI k: the later pairs, peak values and names move down one place, the last ones are
// cleared, the count shrinks. False for k outside 0 .. count - 1.
bool RemoveRectRoi(int spectrum, int32_t k);
// Clears every pair and peak value in use and the first character of their names; count 0.
// False when there was no ROI.
bool ClearRectRois(int spectrum);
// Clears the name slot of shaped ROI number n (slot 128 + n; only numbers up to 63 have one).
void ClearShapedRoiName(int spectrum, int32_t number);

// The linear range [first, last] of a new rectangular ROI from the display's rubber band: the
// band's x channels; on a MAP view from the lower left to the upper right corner row by row;
// slices and projections map their channels back onto the spectrum.
void BandToRoiRange(DisplayRecord& d, int64_t* first, int64_t* last);
