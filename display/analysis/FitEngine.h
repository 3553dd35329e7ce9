// The display program's least-squares engine: a damped Gauss-Newton iteration with step halving
// over at most ten parameters, any of them fixed or bounded. It fits a Gaussian peak on a
// linear background to counts and a calibration function to calibration points. All of its
// state is the one record gFit; one fit runs at a time, on the user-interface thread.
#pragma once

#include <cstdint>

inline constexpr int kFitMaxParams = 10;
inline constexpr int kFitMaxPoints = 600;                                  // the weight table
inline constexpr int kFitNormalSize = kFitMaxParams * (kFitMaxParams + 1) / 2; // packed triangle

struct FitParam {
    double value;
    uint32_t fixed; // 0 free, else held at its value
    double error;   // while iterating the last step, after the fit the standard error
    double low;     // limits, applied only when low < high
    double high;
};

enum FitModel : int32_t {
    FitModelCalibration = 0, // the calibration function of CalibWork.kind
    FitModelGauss = 1,       // a Gaussian on a linear background, PeakEvalState.firstChannel
};

struct FitParamSet {
    double chi2;             // reduced chi-square after each iteration ("Q")
    uint32_t freeIndex[16];  // free parameters in parameter order
    FitParam param[kFitMaxParams];
    double weight[kFitMaxPoints]; // per point, from the first point of the fit
    double normal[kFitNormalSize]; // element (r, c), r >= c, at r(r+1)/2 + c; inverted in place
    int32_t freeCount;
    int32_t iterations;
    int32_t done;            // converged or at the limit: the next FitIterate finishes
    FitModel model;
    int32_t limitReached;    // done was set by "/maxiter=" before the steps became small
};

extern FitParamSet gFit;

// Return codes of FitIterate.
inline constexpr int kFitFailed = 0;
inline constexpr int kFitAgain = 1;
inline constexpr int kFitFinished = 2;

// 1 ready, 0 too few points (fewer than free parameters) or more points than the weight table
// holds. Poisson weights sqrt(count) (1 for an empty channel) unless unitWeights.
int InitFitParams(int nParams, int first, int last, const uint32_t* counts, int unitWeights);
// Keeps free bounded parameters inside their limits.
void ClampFitParams(int nParams);
// One iteration over the points first .. last-1: (x[i], y[i]) with useArrays, else (i, counts[i]).
int FitIterate(int nParams, int first, int last, const double* x, const double* y, const uint32_t* counts,
               int useArrays);
// Standard error of a derived quantity from its gradient over the free parameters (in freeIndex
// order) and the inverted normal matrix; clears the gradient.
double FitDerivedError(double* gradient);

double FitModelValue(double x);
void FitModelDerivs(double x, double value, int nParams, double* derivs);

void AddNormalRow(int n, const double* d, double* beta);
int InvertNormalMatrix(int n, double* work);
void MulInverseVector(int n, double* out, const double* v);
