// The Fit-ROIs log: a header block and one tab-separated line per evaluated or fitted ROI,
// appended to the file "/logfile=" with the columns chosen by "/lfoptions=".
#pragma once

#include <cstdint>

#include "DisplayRecord.h"

// The "/lfoptions=" word.
namespace LogOptionBits {
inline constexpr uint32_t Filename = 1u << 0;
inline constexpr uint32_t Range = 1u << 1;
inline constexpr uint32_t CalPosition = 1u << 2;
inline constexpr uint32_t Position = 1u << 3;
inline constexpr uint32_t CalFwhm = 1u << 4;
inline constexpr uint32_t Fwhm = 1u << 5;
inline constexpr uint32_t Area = 1u << 6;
inline constexpr uint32_t Chi2 = 1u << 7;
inline constexpr uint32_t AreaRate = 1u << 8;
inline constexpr uint32_t RoiSum = 1u << 9;
inline constexpr uint32_t RoiNetSum = 1u << 10;
inline constexpr uint32_t HeadFilename = 1u << 11;
inline constexpr uint32_t HeadStartTime = 1u << 12;
inline constexpr uint32_t HeadRealTime = 1u << 13;
inline constexpr uint32_t HeadLiveTime = 1u << 14;
inline constexpr uint32_t HeadDeadTime = 1u << 15;
inline constexpr uint32_t HeadTotal = 1u << 16;
inline constexpr uint32_t CalCentroid = 1u << 17;
inline constexpr uint32_t Centroid = 1u << 18;
inline constexpr uint32_t AskName = 1u << 19;
inline constexpr uint32_t HeadNewLine = 1u << 20;
inline constexpr uint32_t NewLineAfterName = 1u << 21;
inline constexpr uint32_t AcqTime = 1u << 22;
inline constexpr uint32_t NewLineAfterTime = 1u << 23;
inline constexpr uint32_t RoiNumber = 1u << 24;
inline constexpr uint32_t Evaluation = 1u << 25;
inline constexpr uint32_t Fwtm = 1u << 26;
inline constexpr uint32_t FwtmPerFwhm = 1u << 27;
inline constexpr uint32_t Overwrite = 1u << 29;
inline constexpr uint32_t HeadValues = HeadFilename | HeadStartTime | HeadRealTime | HeadLiveTime | HeadDeadTime | HeadTotal;
} // namespace LogOptionBits

// Writes the header block and the column titles for the spectrum of the peak state. False
// (after "Cannot open file %s for saving!") when the file cannot be opened.
bool WriteLogHeader();
// Appends one line for the region and results of the peak state; result 0: the fit or
// evaluation failed. False when the file cannot be opened.
bool WriteRoiLogLine(int result);
// Evaluates or fits every rectangular ROI of the spectrum through the display and logs them;
// with `interactive` each written ROI's overlay is drawn once. False when the log could not be
// opened.
bool FitRois(DisplayRecord* d, int spectrum, bool interactive);
