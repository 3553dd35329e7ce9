// The least-squares engine: its return codes and edge cases (the values against scipy and
// numpy are the reference test, fit_reference.py).
#include <gtest/gtest.h>

#include <cmath>

#include "AnalysisFixture.h"
#include "FitEngine.h"
#include "Options.h"

namespace {

class FitEngineTest : public AnalysisFixture {
protected:
    // A linear calibration fit of the points from the start values (p0, p1).
    void Linear(double p0, double p1)
    {
        gCalibWork.kind = 0;
        gFit.model = FitModelCalibration;
        gFit.param[0].value = p0;
        gFit.param[1].value = p1;
    }
};

TEST_F(FitEngineTest, ExactDataFinishInOneCallWithTheInverseUndamped)
{
    const double x[3] = {1, 2, 4}, y[3] = {5, 7, 11}; // 3 + 2x
    Linear(3, 2);
    ASSERT_EQ(InitFitParams(2, 0, 3, nullptr, 1), 1);
    EXPECT_EQ(FitIterate(2, 0, 3, x, y, nullptr, 1), kFitFinished);
    EXPECT_EQ(gFit.iterations, 0);
    EXPECT_EQ(gFit.done, 1);
    // The normal matrix [[3, 7], [7, 21]] inverted: [[1.5, -0.5], [-0.5, 3/14]].
    EXPECT_NEAR(gFit.normal[0], 1.5, 1e-12);
    EXPECT_NEAR(gFit.normal[1], -0.5, 1e-12);
    EXPECT_NEAR(gFit.normal[2], 3.0 / 14, 1e-12);
}

TEST_F(FitEngineTest, PointsAgainstFreeParameters)
{
    const double x[2] = {1, 3}, y[2] = {2, 3};
    Linear(0, 1);
    EXPECT_EQ(InitFitParams(2, 0, 1, nullptr, 1), 0);
    // As many points as free parameters: accepted, chi2 stays the undivided sum.
    ASSERT_EQ(InitFitParams(2, 0, 2, nullptr, 1), 1);
    int r = kFitAgain;
    while (r == kFitAgain) r = FitIterate(2, 0, 2, x, y, nullptr, 1);
    ASSERT_EQ(r, kFitFinished);
    EXPECT_NEAR(gFit.param[0].value, 1.5, 1e-9);
    EXPECT_NEAR(gFit.param[1].value, 0.5, 1e-9);
    EXPECT_LT(gFit.chi2, 1e-10);
    // A fixed parameter keeps its value and gets error 0; fewer free ones need fewer points.
    Linear(0, 1);
    gFit.param[1].fixed = 1;
    ASSERT_EQ(InitFitParams(2, 0, 2, nullptr, 1), 1);
    EXPECT_EQ(gFit.freeCount, 1);
    r = kFitAgain;
    while (r == kFitAgain) r = FitIterate(2, 0, 2, x, y, nullptr, 1);
    ASSERT_EQ(r, kFitFinished);
    EXPECT_EQ(gFit.param[1].value, 1.0);
    EXPECT_EQ(gFit.param[1].error, 0.0);
    EXPECT_NEAR(gFit.param[0].value, 0.5, 1e-9); // mean of (2-1, 3-3)
    // More points than the weight table: refused, nothing written past it.
    EXPECT_EQ(InitFitParams(2, 0, kFitMaxPoints + 1, nullptr, 1), 0);
    EXPECT_EQ(InitFitParams(2, 10, 10 + kFitMaxPoints, nullptr, 1), 1);
}

TEST_F(FitEngineTest, MaxiterOneFinishesOnTheSecondCallAndMarksTheLimit)
{
    gOptions.maxiter = 1;
    const double x[4] = {0, 1, 2, 3}, y[4] = {1, 3.1, 4.9, 7.2};
    Linear(0, 0.5);
    ASSERT_EQ(InitFitParams(2, 0, 4, nullptr, 1), 1);
    EXPECT_EQ(FitIterate(2, 0, 4, x, y, nullptr, 1), kFitAgain);
    EXPECT_EQ(gFit.done, 1);
    EXPECT_EQ(gFit.limitReached, 1);
    EXPECT_EQ(FitIterate(2, 0, 4, x, y, nullptr, 1), kFitFinished);
    EXPECT_EQ(gFit.iterations, 1);
    // With room to converge the limit is not reached.
    gOptions.maxiter = 40;
    Linear(0, 0.5);
    ASSERT_EQ(InitFitParams(2, 0, 4, nullptr, 1), 1);
    int r = kFitAgain;
    while (r == kFitAgain) r = FitIterate(2, 0, 4, x, y, nullptr, 1);
    EXPECT_EQ(r, kFitFinished);
    EXPECT_EQ(gFit.limitReached, 0);
}

TEST_F(FitEngineTest, ParameterWithoutInfluenceMeetsAZeroPivot)
{
    // Height 0 held fixed: the centroid has derivative 0 at every point.
    const uint32_t counts[8] = {5, 6, 5, 7, 6, 5, 6, 5};
    gFit.model = FitModelGauss;
    gPeakEval.firstChannel = 100;
    const double start[5] = {5, 0, 0, 103, 2};
    for (int k = 0; k < 5; ++k) gFit.param[k].value = start[k];
    gFit.param[2].fixed = 1;
    gFit.param[4].fixed = 1;
    ASSERT_EQ(InitFitParams(5, 0, 8, counts, 0), 1);
    EXPECT_EQ(FitIterate(5, 0, 8, nullptr, nullptr, counts, 0), kFitFailed);
}

TEST_F(FitEngineTest, NoFreeParameterFinishesAtOnce)
{
    const double x[2] = {1, 2}, y[2] = {4, 9};
    Linear(1, 2);
    gFit.param[0].fixed = gFit.param[1].fixed = 1;
    ASSERT_EQ(InitFitParams(2, 0, 2, nullptr, 1), 1);
    EXPECT_EQ(FitIterate(2, 0, 2, x, y, nullptr, 1), kFitFinished);
    EXPECT_EQ(gFit.chi2, 0.0);
    EXPECT_EQ(gFit.param[0].error, 0.0);
}

TEST_F(FitEngineTest, InversionAndDerivedErrorOfAPackedMatrix)
{
    // [[4, 2, 0], [2, 5, 1], [0, 1, 3]]: determinant 4*14 - 2*6 = 44.
    const double packed[6] = {4, 2, 5, 0, 1, 3};
    std::copy(packed, packed + 6, gFit.normal);
    double w[4] = {};
    ASSERT_EQ(InvertNormalMatrix(3, w), 1);
    const double inverse[6] = {14.0 / 44, -6.0 / 44, 12.0 / 44, 2.0 / 44, -4.0 / 44, 16.0 / 44};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(gFit.normal[i], inverse[i], 1e-12) << i;
    double out[3];
    const double v[3] = {1, 2, 3};
    MulInverseVector(3, out, v);
    EXPECT_NEAR(out[0], (14 - 12 + 6) / 44.0, 1e-12);
    gFit.freeCount = 3;
    double g[3] = {1, 0, 1};
    EXPECT_NEAR(FitDerivedError(g), std::sqrt((14 + 16 + 2 * 2) / 44.0), 1e-12);
    EXPECT_EQ(g[0], 0.0);
    EXPECT_EQ(g[2], 0.0);
    // A zero leading element fails; a 1 x 1 matrix becomes its reciprocal.
    gFit.normal[0] = 0.0;
    EXPECT_EQ(InvertNormalMatrix(2, w), 0);
    gFit.normal[0] = 4.0;
    EXPECT_EQ(InvertNormalMatrix(1, w), 1);
    EXPECT_EQ(gFit.normal[0], 0.25);
}

TEST_F(FitEngineTest, BoundsHoldAtEveryEvaluation)
{
    gFit.param[0] = FitParam{-5, 0, 0, 0, 10};
    gFit.param[1] = FitParam{50, 0, 0, 0, 10};
    gFit.param[2] = FitParam{50, 1, 0, 0, 10};   // fixed: untouched
    gFit.param[3] = FitParam{-5, 0, 0, 0, 0};    // no limits
    ClampFitParams(4);
    EXPECT_EQ(gFit.param[0].value, 0);
    EXPECT_EQ(gFit.param[1].value, 10);
    EXPECT_EQ(gFit.param[2].value, 50);
    EXPECT_EQ(gFit.param[3].value, -5);
}

} // namespace
