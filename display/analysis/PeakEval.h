// Peak evaluation and the single Gaussian fit over the region in gPeakEval, read through the
// display in gPeakEval.display (or the spectrum's base record).
#pragma once

#include <cstdint>

#include "AnalysisState.h"
#include "ViewTypes.h"

// PixelModes bits that ask the redraw for the overlays.
inline constexpr unsigned kOverlayFit = PixelMode::FittedPeak;
inline constexpr unsigned kOverlayEval = PixelMode::EvalMarks;

// The messages of the peak dialogs and the calibration.
inline constexpr char kMsgNotEnoughPoints[] = "Not enough points!";
inline constexpr char kMsgFitNotPossible[] = "Fit not possible!";
inline constexpr char kMsgPeakTooNarrow[] = "Peak too narrow!";

// The display whose values are evaluated: the one in gPeakEval if it still exists, else null.
DisplayRecord* PeakDisplay();
// The value of one channel as the evaluated display shows it (custom displays: through the
// formula, which can give negative values).
int64_t EvalChannelValue(int64_t channel);
// 1 evaluated, 0 no result.
int EvalRoi();
// 1 start values from the region's moments, 0 none.
int FitRoiGauss();
// 0 failed, 2 fitted. With `report` the failures are shown (the dialog shows the results).
// A region wider than the engine's 600 points is not fitted.
int RunGaussFit(bool report);
// Sets the region from a rubber band's channels: at least four channels, and for the fit at
// most 600.
void SetPeakRegion(DisplayRecord& d, int32_t left, int32_t right, bool forFit);
