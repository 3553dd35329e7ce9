// The stored calibration, the calibration fit and the automatic calibration from peak ROIs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AnalysisFixture.h"
#include "Calibration.h"
#include "FitEngine.h"
#include "Options.h"
#include "PeakEval.h"

namespace {

// The ROIs are half-open and centred near the peaks: [180, 221) holds 41 channels and [670, 731)
// holds 61. A peak value of 0 passed to TwoPeaks leaves that ROI out of the calibration, which the
// tests use to choose how many points there are.
class CalibrationTest : public AnalysisFixture {
protected:
    // Two Gaussian peaks at 200.3 and 700.6 on spectrum 0, with ROIs and peak values.
    DisplayRecord& TwoPeaks(double peak1, double peak2)
    {
        std::vector<uint32_t> c = GaussCounts(1000, 5, 400, 200.3, 5.0);
        // This set has background 0, so the sum keeps the single flat background of 5 from the
        // first.
        const std::vector<uint32_t> p = GaussCounts(1000, 0, 300, 700.6, 7.0);
        for (size_t i = 0; i < c.size(); ++i) c[i] += p[i];
        DisplayRecord& d = Spectrum(0, c);
        AddRoi(0, 180, 221, peak1);
        AddRoi(0, 670, 731, peak2);
        gPeakEval.display = RefOf(&d);
        return d;
    }
};

TEST_F(CalibrationTest, SilentAutoCalibrationStoresAndPublishes)
{
    TwoPeaks(1000.0, 2000.0);
    AddRoi(0, 400, 420, 0.0); // no peak value: not used
    ASSERT_EQ(AutoCalibSilent(0, PeakDisplay()), 2);
    const double* v = values_[0].data();
    EXPECT_EQ(gServer.settings[0].calpoints, 2);
    EXPECT_NEAR(v[SpectrumValue::calch + 0], 200.3, 0.01);
    EXPECT_EQ(v[SpectrumValue::calvl + 1], 2000.0);
    EXPECT_EQ(gServer.settings[0].caluse, 1); // linear, in use
    // The line through both points has slope 1000 / 500.3, about 1.9988, and its offset at channel
    // 0 is 1000 - 1.9988 * 200.3, about 599.64.
    const double slope = 1000.0 / (700.6 - 200.3);
    EXPECT_NEAR(v[SpectrumValue::calfact], slope, 1e-4);
    EXPECT_NEAR(v[SpectrumValue::caloff], 1000.0 - slope * 200.3, 0.05);
    EXPECT_EQ(gSeamFake.published, std::vector<int>{0});
}

TEST_F(CalibrationTest, OnePeakIsFittedThroughTheOrigin)
{
    TwoPeaks(1000.0, 0.0);
    ASSERT_EQ(AutoCalibSilent(0, PeakDisplay()), 2);
    // A line needs two points, so the origin is stored as a point beside the one peak; the slope
    // is then 1000 / 200.3, about 4.99.
    EXPECT_EQ(gServer.settings[0].calpoints, 2);
    EXPECT_NEAR(values_[0][SpectrumValue::caloff], 0.0, 1e-6);
    EXPECT_NEAR(values_[0][SpectrumValue::calfact], 1000.0 / 200.3, 1e-3);
}

TEST_F(CalibrationTest, NoPointAndUnconvergedFitsLeaveTheCalibration)
{
    TwoPeaks(0.0, 0.0);
    values_[0][SpectrumValue::calfact] = 0.5;
    EXPECT_EQ(AutoCalibSilent(0, PeakDisplay()), 0);
    EXPECT_EQ(values_[0][SpectrumValue::calfact], 0.5);
    // "/maxiter=1": the peak fits stop at the limit and give no point.
    TwoPeaks(1000.0, 2000.0);
    gOptions.maxiter = 1;
    EXPECT_EQ(AutoCalibSilent(0, PeakDisplay()), 0);
    // The second TwoPeaks call refilled the value section with zeros, so an untouched calibration
    // now reads 0.0 and not the earlier 0.5.
    EXPECT_EQ(values_[0][SpectrumValue::calfact], 0.0);
    EXPECT_EQ(gServer.settings[0].caluse, 0);
    EXPECT_TRUE(gSeamFake.published.empty());
    // A ROI wider than the fit's 600 points gives no point either.
    gOptions.maxiter = 40;
    Spectrum(0, GaussCounts(1000, 5, 400, 300.3, 5.0));
    AddRoi(0, 0, 700, 500.0);
    EXPECT_EQ(CollectAutoCalibPoints(0, nullptr), 0);
}

TEST_F(CalibrationTest, CalibrationFitReportsTheIterationLimit)
{
    Spectrum(0, std::vector<uint32_t>(10));
    gCalibWork.kind = 3;
    gCalibWork.p0 = 10;
    gCalibWork.p1 = 20;
    for (int i = 0; i < 6; ++i) {
        // The points follow ((x - 40) / 55)^2, with 0.01 added to every second one so that no
        // exact solution exists. At x = 100 this is (60 / 55)^2, about 1.19. The start values 10
        // and 20 lie well away from 40 and 55.
        const double x = 100.0 + 80 * i, q = (x - 40.0) / 55.0;
        ASSERT_TRUE(AddCalibWorkPoint(x, q * q + 0.01 * (i % 2)));
    }
    gOptions.maxiter = 2;
    // Stopping at the iteration limit still returns 2; only CalibFitConverged tells such a result
    // from a converged one.
    EXPECT_EQ(FitCalibrationPoints(true), 2);
    EXPECT_FALSE(CalibFitConverged());
    gOptions.maxiter = 100;
    EXPECT_EQ(FitCalibrationPoints(true), 2);
    EXPECT_TRUE(CalibFitConverged());
    EXPECT_NEAR(gCalibWork.p0, 40.0, 1.0);
    // Too few points: the message, and no result.
    gCalibWork.pointCount = 1;
    EXPECT_EQ(FitCalibrationPoints(true), 0);
    // A count of one also shows that the fit stopped by the limit above raised no message.
    ASSERT_EQ(gSeamFake.messages.size(), 1u);
    EXPECT_NE(gSeamFake.messages[0].find("Not enough points!"), std::string::npos);
}

TEST_F(CalibrationTest, PointsAndStoredForm)
{
    Spectrum(0, std::vector<uint32_t>(10));
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(AddCalibWorkPoint(i, 2.0 * i));
    EXPECT_FALSE(AddCalibWorkPoint(16, 32)); // the 17th
    // Emptying the table first means the next two refusals come from the non-finite numbers and
    // not from a full table.
    gCalibWork.pointCount = 0;
    EXPECT_FALSE(AddCalibWorkPoint(std::numeric_limits<double>::quiet_NaN(), 1));
    EXPECT_FALSE(AddCalibWorkPoint(1, std::numeric_limits<double>::infinity()));
    // Kind 3 stores p3 in word 14; kind 1 leaves it.
    values_[0][SpectrumValue::calfact3] = 7.0;
    gCalibWork = CalibWork{};
    gCalibWork.kind = 1;
    gCalibWork.use = 1;
    gCalibWork.p0 = 1, gCalibWork.p1 = 2, gCalibWork.p2 = 3, gCalibWork.p3 = 4;
    std::strcpy(gCalibWork.unit, "MeV");
    StoreCalibCoefs(0);
    // caluse holds the use flag in bit 0 and the kind above it: kind 1 in use gives 2 * 1 + 1 = 3,
    // and kind 3 below gives 2 * 3 + 1 = 7.
    EXPECT_EQ(gServer.settings[0].caluse, 3);
    EXPECT_EQ(values_[0][SpectrumValue::calfact2], 3.0);
    EXPECT_EQ(values_[0][SpectrumValue::calfact3], 7.0);
    EXPECT_STREQ(texts_[0].calunit, "MeV");
    gCalibWork.kind = 3;
    StoreCalibCoefs(0);
    EXPECT_EQ(gServer.settings[0].caluse, 7);
    EXPECT_EQ(values_[0][SpectrumValue::calfact3], 4.0);
    // Loaded back: kind and use from caluse, p3 only for kinds 2 and 3.
    LoadCalibWork(0, false);
    EXPECT_EQ(gCalibWork.kind, 3);
    EXPECT_EQ(gCalibWork.use, 1u);
    EXPECT_EQ(gCalibWork.p3, 4.0);
    EXPECT_STREQ(gCalibWork.unit, "MeV");
}

} // namespace
