// Fits the generated fixtures with the engine and prints the data and the results for the
// reference script (fit_reference.py), which fits the same data with scipy and numpy.
//   peak <first> <n> counts... | values p0..p4 | errors p0..p4 | chi2
//   calib <kind> <n> x... | y... | values | errors | chi2
#include <cstdio>

#include "AnalysisState.h"
#include "FitEngine.h"
#include "FitFixtures.h"
#include "Options.h"

namespace {

// Runs one peak fixture to the end and prints its line only after a finished fit, so a refused
// start or any other end code returns 0 and leaves no partial line in the output.
int RunPeak(const PeakFixture& f, const double start[5])
{
    gFit = FitParamSet{};
    // FitIterate gets no x array for a peak, only counts; the channel of index 0 is set here,
    // after the reset of gFit.
    gPeakEval.firstChannel = f.firstChannel;
    gFit.model = FitModelGauss;
    const int n = static_cast<int>(f.counts.size());
    for (int k = 0; k < 5; ++k) gFit.param[k].value = start[k];
    if (!InitFitParams(5, 0, n, f.counts.data(), 0)) return 0;
    // Starting from kFitAgain makes the loop run at least one iteration.
    int r = kFitAgain;
    while (r == kFitAgain) r = FitIterate(5, 0, n, nullptr, nullptr, f.counts.data(), 0);
    if (r != kFitFinished) return 0;
    std::printf("peak %d %d", f.firstChannel, n);
    for (uint32_t c : f.counts) std::printf(" %u", c);
    // 17 significant digits let the script read back exactly the same double.
    for (int k = 0; k < 5; ++k) std::printf(" %.17g", gFit.param[k].value);
    for (int k = 0; k < 5; ++k) std::printf(" %.17g", gFit.param[k].error);
    std::printf(" %.17g\n", gFit.chi2);
    return 1;
}

int RunCalib(const CalibFixture& f)
{
    gFit = FitParamSet{};
    gCalibWork.kind = f.kind;
    gFit.model = FitModelCalibration;
    // Kinds 0, 1 and 2 are polynomials with 2, 3 and 4 coefficients; kind 3, the squared form, has
    // 2 parameters.
    const int np = f.kind == 3 ? 2 : f.kind + 2;
    const int n = static_cast<int>(f.x.size());
    // Kind 3 starts at 30 and 50, near the 40 and 55 that MakeCalib uses. The polynomials start as
    // y = x, their higher coefficients left at zero by the reset.
    gFit.param[0].value = f.kind == 3 ? 30.0 : 0.0;
    gFit.param[1].value = f.kind == 3 ? 50.0 : 1.0;
    if (!InitFitParams(np, 0, n, nullptr, 1)) return 0;
    int r = kFitAgain;
    while (r == kFitAgain) r = FitIterate(np, 0, n, f.x.data(), f.y.data(), nullptr, 1);
    if (r != kFitFinished) return 0;
    std::printf("calib %d %d", f.kind, n);
    for (double v : f.x) std::printf(" %.17g", v);
    for (double v : f.y) std::printf(" %.17g", v);
    for (int k = 0; k < np; ++k) std::printf(" %.17g", gFit.param[k].value);
    for (int k = 0; k < np; ++k) std::printf(" %.17g", gFit.param[k].error);
    std::printf(" %.17g\n", gFit.chi2);
    return 1;
}

} // namespace

int main()
{
    gOptions.maxiter = 200;
    // The call stands on the right of &=, so every fixture runs even after one has failed, and a
    // single failure still makes the exit code 1.
    int ok = 1;
    const double start1[5] = {40, 0, 900, 1030, 5};
    ok &= RunPeak(MakePeak(1, 1000, 60, 50, 0.4, 1000, 1031.3, 4.2), start1);
    const double start2[5] = {10, -0.1, 200, 255, 8};
    ok &= RunPeak(MakePeak(7, 220, 90, 20, -0.05, 300, 262.7, 9.5), start2);
    const double start3[5] = {100, 0, 50, 512, 2};
    ok &= RunPeak(MakePeak(11, 500, 24, 120, 0.0, 80, 511.2, 1.6), start3);
    for (int kind = 0; kind < 4; ++kind) ok &= RunCalib(MakeCalib(static_cast<uint32_t>(20 + kind), kind, 9));
    return ok ? 0 : 1;
}
