/*
 * Holds the shared state of the analysis and returns it, together with the fit parameters in gFit,
 * to its initial values. It also finds the display record through which a spectrum is read.
 */
#include "AnalysisState.h"

#include <algorithm>

#include "FitEngine.h"

PeakEvalState gPeakEval;
CalibWork gCalibWork;
int32_t gLogRoiIndex = -1;

void ResetAnalysisState()
{
    gPeakEval = PeakEvalState{};
    gCalibWork = CalibWork{};
    gLogRoiIndex = -1;
    gFit = FitParamSet{};
}

DisplayRecord* ReadingDisplayFor(int spectrum, DisplayRecord* active)
{
    if (active && active->spectrum == spectrum) return active;
    // Base records come first and window records follow them. Both bounds are clamped to the table
    // size.
    const int base = std::clamp(gDisplays.baseCount, 0, kMaxDisplays);
    const int end = std::clamp(base + gDisplays.windowCount, base, kMaxDisplays);
    for (int i = base; i < end; ++i) {
        DisplayRecord* d = DisplayAt(i);
        if (d && d->window && d->spectrum == spectrum) return d;
    }
    for (int i = 0; i < base; ++i) {
        DisplayRecord* d = DisplayAt(i);
        if (d && d->spectrum == spectrum) return d;
    }
    return nullptr;
}
