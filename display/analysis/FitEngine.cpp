/*
 * Computes weighted least-squares fits on the shared record gFit. InitFitParams must run first,
 * since it lists the free parameters and fills the weights; FitIterate is then repeated while it
 * returns kFitAgain. A pass sums the normal equations from FitModelValue and FitModelDerivs,
 * inverts the matrix in place and moves the values. A pass with done set leaves out damping and
 * step, and turns the inverse into standard errors. FitDerivedError reads that same inverse, so it
 * belongs after a finished fit and before the next one starts.
 */
#include "FitEngine.h"

#include <cmath>

#include "AnalysisState.h"
#include "Options.h"

FitParamSet gFit;

namespace {

// Maps both halves of the symmetric matrix to the stored lower triangle: (2, 1) and (1, 2) both
// give index 2 * 3 / 2 + 1 = 4. The result is a reference, so a write in either order changes the
// one stored element.
double& Normal(int r, int c)
{
    return r >= c ? gFit.normal[r * (r + 1) / 2 + c] : gFit.normal[c * (c + 1) / 2 + r];
}

bool PointCountFits(int first, int last)
{
    // Subtracting in 64 bits keeps extreme int bounds from overflowing. An empty or reversed range
    // passes this test.
    return static_cast<int64_t>(last) - first <= kFitMaxPoints;
}

void PointAt(int i, const double* x, const double* y, const uint32_t* counts, int useArrays, double* xi, double* yi)
{
    if (useArrays) {
        *xi = x[i];
        *yi = y[i];
    } else {
        *xi = static_cast<double>(i);
        *yi = static_cast<double>(counts[i]);
    }
}

// Gives the undivided chi-square at the current values, comparable with the sum that FitIterate
// gathers before it divides by the degrees of freedom.
double ChiSquareSum(int first, int last, const double* x, const double* y, const uint32_t* counts, int useArrays)
{
    double sum = 0.0;
    for (int i = first; i < last; ++i) {
        double xi = 0, yi = 0;
        PointAt(i, x, y, counts, useArrays, &xi, &yi);
        const double r = (yi - FitModelValue(xi)) / gFit.weight[i - first];
        sum += r * r;
    }
    return sum;
}

} // namespace

int InitFitParams(int nParams, int first, int last, const uint32_t* counts, int unitWeights)
{
    gFit.done = 0;
    gFit.limitReached = 0;
    if (nParams < 0 || nParams > kFitMaxParams) return 0;
    gFit.freeCount = 0;
    for (int p = 0; p < nParams; ++p)
        if (!gFit.param[p].fixed) gFit.freeIndex[gFit.freeCount++] = static_cast<uint32_t>(p);
    // Equality is enough: two points with two free parameters pass, and FitIterate then leaves
    // chi-square undivided.
    if (static_cast<int64_t>(last) - first < gFit.freeCount) return 0;
    // The weight table bounds a fit: a wider region is refused, never written past the table.
    if (!PointCountFits(first, last)) return 0;
    if (first < last) {
        for (int i = first; i < last; ++i) {
            double w = 1.0;
            // The weight is a divisor: a count of 100 gets 10, while an empty channel keeps 1 to
            // avoid a division by zero.
            if (!unitWeights && counts && counts[i] > 0) w = std::sqrt(static_cast<double>(counts[i]));
            gFit.weight[i - first] = w;
        }
    }
    gFit.iterations = 0;
    return 1;
}

void ClampFitParams(int nParams)
{
    for (int p = 0; p < nParams && p < kFitMaxParams; ++p) {
        FitParam& q = gFit.param[p];
        // Limits that are equal or reversed mean unbounded, so 0 and 0 leave the value alone.
        if (q.fixed || !(q.low < q.high)) continue;
        if (q.value < q.low) q.value = q.low;
        if (q.value > q.high) q.value = q.high;
    }
}

double FitModelValue(double x)
{
    const FitParam* p = gFit.param;
    if (gFit.model == FitModelGauss) {
        // x counts from the region's first channel while p[3] is an absolute channel: with
        // firstChannel 1000 and p[3] at 1020 the peak's top lies at x = 20. The background line
        // uses the relative x.
        const double z = (gPeakEval.firstChannel + x - p[3].value) / p[4].value;
        const double e = -z * z / 2 < -30 ? 0.0 : std::exp(-z * z / 2);
        return p[2].value * e + p[1].value * x + p[0].value;
    }
    switch (gCalibWork.kind) {
    case 0: return p[0].value + p[1].value * x;
    case 1: return (p[2].value * x + p[1].value) * x + p[0].value;
    case 2: return ((p[3].value * x + p[2].value) * x + p[1].value) * x + p[0].value;
    case 3: {
        const double q = (x - p[0].value) / p[1].value;
        return q * q;
    }
    default: return x;
    }
}

void FitModelDerivs(double x, double, int nParams, double* derivs)
{
    const FitParam* p = gFit.param;
    double all[kFitMaxParams] = {};
    if (gFit.model == FitModelGauss) {
        const double z = (gPeakEval.firstChannel + x - p[3].value) / p[4].value;
        // Must use the same cutoff as FitModelValue, so that the peak and its derivatives vanish
        // at the same distance, about 7.7 sigma.
        const double e = -z * z / 2 < -30 ? 0.0 : std::exp(-z * z / 2);
        all[0] = 1.0;
        all[1] = x;
        all[2] = e;
        all[3] = p[2].value * e * z / p[4].value;
        all[4] = p[2].value * e * z * z / p[4].value;
    } else if (gFit.model == FitModelCalibration) {
        if (gCalibWork.kind == 3) {
            const double t = -2 * (x - p[0].value) / (p[1].value * p[1].value);
            all[0] = t;
            all[1] = (x - p[0].value) * t / p[1].value;
        } else if (gCalibWork.kind >= 0 && gCalibWork.kind <= 2) {
            // The derivative by p[k] is x to the power k, so x = 3 gives 1, 3, 9, 27.
            double power = 1.0;
            for (int k = 0; k < nParams && k < kFitMaxParams; ++k) {
                all[k] = power;
                power *= x;
            }
        }
    } else {
        return; // no model, no derivatives
    }
    // Packs the derivatives in freeIndex order: with only p[1] fixed, the one for p[2] lands in
    // derivs[1].
    int j = 0;
    for (int k = 0; k < nParams && k < kFitMaxParams; ++k)
        if (!p[k].fixed) derivs[j++] = all[k];
}

void AddNormalRow(int n, const double* d, double* beta)
{
    // d holds n weighted derivatives and then the weighted residual at d[n], which is why
    // FitIterate's arrays have one element more than the parameter limit.
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c <= r; ++c) Normal(r, c) += d[c] * d[r];
        beta[r] += d[r] * d[n];
    }
}

// Bauer-Reinsch: n cyclic passes over the packed triangle, each taking the leading element as
// pivot and rotating the rows up by one.
int InvertNormalMatrix(int n, double* w)
{
    for (int k = n - 1; k >= 0; --k) {
        const double s = Normal(0, 0);
        // A zero pivot ends the inversion with the triangle partly rotated, so the matrix is
        // unusable after a 0.
        if (s == 0.0) return 0;
        for (int i = 1; i < n; ++i) {
            const double t = Normal(i, 0);
            w[i] = t / s;
            if (i <= k) w[i] = -w[i];
            // Row i - 1 has already been read, so the shifted result can overwrite it. The packed
            // matrix 2, 1, 1 becomes 1, -1, 2 after two passes.
            for (int j = 1; j <= i; ++j) Normal(i - 1, j - 1) = Normal(i, j) + t * w[j];
        }
        Normal(n - 1, n - 1) = 1.0 / s;
        for (int j = 1; j < n; ++j) Normal(n - 1, j - 1) = w[j];
    }
    return 1;
}

void MulInverseVector(int n, double* out, const double* v)
{
    for (int r = 0; r < n; ++r) {
        double sum = 0.0;
        for (int c = 0; c < n; ++c) sum += Normal(r, c) * v[c];
        out[r] = sum;
    }
}

int FitIterate(int nParams, int first, int last, const double* x, const double* y, const uint32_t* counts,
               int useArrays)
{
    if (nParams < 0 || nParams > kFitMaxParams || !PointCountFits(first, last)) return kFitFailed;
    if (useArrays ? (!x || !y) : !counts) return kFitFailed;
    const int nf = gFit.freeCount;
    // Step 1.
    gFit.chi2 = 0.0;
    for (int i = 0; i < nParams * (nParams + 1) / 2; ++i) gFit.normal[i] = 0.0;
    double beta[kFitMaxParams + 1] = {};
    double d[kFitMaxParams + 1] = {};
    double m = 0.0;
    ClampFitParams(nParams);
    // Step 2: the normal equations at the current values.
    if (nf > 0) {
        for (int i = first; i < last; ++i) {
            double xi = 0, yi = 0;
            PointAt(i, x, y, counts, useArrays, &xi, &yi);
            const double f = FitModelValue(xi);
            FitModelDerivs(xi, f, nParams, d);
            const double w = gFit.weight[i - first];
            for (int k = 0; k < nf; ++k) d[k] /= w;
            const double r = (yi - f) / w;
            d[nf] = r;
            gFit.chi2 += r * r;
            AddNormalRow(nf, d, beta);
        }
        // Step 3.
        if (gFit.chi2 < 1e-10) gFit.done = 1;
        // Step 4: damping; the first iteration is an undamped Gauss-Newton step.
        if (!gFit.done && gFit.chi2 > 0 && gFit.iterations > 0) {
            // s shrinks with the gradient in beta, so the damping fades near the minimum. With s =
            // 5 and chi-square 10 each diagonal element is doubled.
            double s = 0.0;
            for (int k = 0; k < nf; ++k) {
                if (Normal(k, k) == 0.0) {
                    // A parameter without influence on the points is held from here on, but
                    // freeIndex and freeCount still list it until InitFitParams runs again.
                    gFit.param[gFit.freeIndex[k]].fixed = 1;
                    return kFitFailed;
                }
                s += beta[k] * beta[k] / Normal(k, k);
            }
            for (int k = 0; k < nf; ++k) Normal(k, k) *= 1 + 2.0 * s / gFit.chi2;
        }
        // Step 5.
        double work[kFitMaxParams + 1] = {};
        if (!InvertNormalMatrix(nf, work)) return kFitFailed;
        // Step 6: the step, then step 7: halving while chi-square gets worse.
        if (!gFit.done) {
            double delta[kFitMaxParams] = {};
            MulInverseVector(nf, delta, beta);
            int j = 0;
            for (int k = 0; k < nParams; ++k) {
                FitParam& q = gFit.param[k];
                const double step = q.fixed ? 0.0 : delta[j++];
                q.error = step;
                q.value += step;
                // Values this close to zero are left out of m, because a step relative to them
                // could stay large and block convergence.
                if (std::fabs(q.value) > 0.001) {
                    const double rel = std::fabs(step / q.value);
                    if (rel > m) m = rel;
                }
            }
            double chi2new = 0.0;
            for (int halvings = 0;; ++halvings) {
                ClampFitParams(nParams);
                chi2new = ChiSquareSum(first, last, x, y, counts, useArrays);
                // error holds the step just taken, so subtracting its half shortens the move: 8
                // becomes 4, 2, 1, then 0.5. After the fourth halving the result is kept even if
                // it is still worse.
                if (chi2new <= gFit.chi2 || halvings == 4) break;
                m *= 0.5;
                for (int k = 0; k < nParams; ++k) {
                    FitParam& q = gFit.param[k];
                    q.error *= 0.5;
                    q.value -= q.error;
                }
            }
            gFit.chi2 = chi2new;
        }
    }
    // Step 8.
    const int64_t dof = static_cast<int64_t>(last) - first - nf;
    if (dof > 0) gFit.chi2 /= static_cast<double>(dof);
    // Step 9.
    if (!gFit.done && nf != 0) {
        gFit.iterations += 1;
        // m is the largest relative step: a value near 1000 moved by 0.01 gives 1e-05 and counts
        // as converged. The caller must still iterate once more to get the errors.
        if (gFit.iterations >= gOptions.maxiter || m < 2e-05) gFit.done = 1;
        gFit.limitReached = gFit.done && !(m < 2e-05);
        return kFitAgain;
    }
    // Step 10: errors from the diagonal of the inverse.
    int j = 0;
    for (int k = 0; k < nParams; ++k) {
        FitParam& q = gFit.param[k];
        if (q.fixed) {
            q.error = 0.0;
            continue;
        }
        q.error = std::sqrt(std::fabs(Normal(j, j)));
        // Array points scale the errors with their scatter about the curve; channel counts rely on
        // their weights alone.
        if (useArrays) q.error *= std::sqrt(gFit.chi2);
        ++j;
    }
    return kFitFinished;
}

double FitDerivedError(double* gradient)
{
    const int n = gFit.freeCount;
    double s = 0.0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) s += gradient[r] * Normal(r, c) * gradient[c];
    for (int r = 0; r < n; ++r) gradient[r] = 0.0;
    return std::sqrt(std::fabs(s));
}
