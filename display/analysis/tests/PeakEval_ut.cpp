// Peak evaluation, the fit's start values and the single Gaussian fit over a display's values.
#include <gtest/gtest.h>

#include <cmath>

#include "AnalysisFixture.h"
#include "FitEngine.h"
#include "PeakEval.h"

namespace {

class PeakEvalTest : public AnalysisFixture {};

TEST_F(PeakEvalTest, EvaluationOfATrianglePeak)
{
    // Flat 10 with a triangle 10 + {0, 20, 40, 20, 0} at channels 5..9; region [3, 12).
    std::vector<uint32_t> c(20, 10);
    c[6] = 30, c[7] = 50, c[8] = 30;
    DisplayRecord& d = Spectrum(0, c);
    values_[0][SpectrumValue::realtime] = 4.0;
    Region(d, 3, 12);
    ASSERT_EQ(EvalRoi(), 1);
    const PeakEvalState& e = gPeakEval;
    EXPECT_EQ(e.slope, 0.0);
    EXPECT_EQ(e.area, 80.0);
    EXPECT_EQ(e.position, 7.0);
    EXPECT_EQ(e.halfMax, 20.0);
    // Net 20 at channels 6 and 8 (relative 3 and 5): the crossings lie exactly there.
    EXPECT_DOUBLE_EQ(e.halfLeft, 3.0);
    EXPECT_DOUBLE_EQ(e.halfRight, 5.0);
    EXPECT_DOUBLE_EQ(e.width, 2.0);
    // A tenth (4): between net 20 and 0 at 4/20 of the way out.
    EXPECT_DOUBLE_EQ(e.tenthRight, 5.8);
    EXPECT_DOUBLE_EQ(e.tenthLeft, 2.2);
    EXPECT_DOUBLE_EQ(e.areaRate, 20.0);
    EXPECT_DOUBLE_EQ(e.areaRelError, std::sqrt(80.0) * 100 / 80);
}

TEST_F(PeakEvalTest, EvaluationEdgeCases)
{
    std::vector<uint32_t> c(20, 10);
    c[6] = 40, c[9] = 40; // equal maxima: the first wins
    DisplayRecord& d = Spectrum(0, c);
    Region(d, 3, 12);
    ASSERT_EQ(EvalRoi(), 1);
    EXPECT_EQ(gPeakEval.position, 6.0);
    // A flat region has no area: no result.
    Region(d, 12, 18);
    EXPECT_EQ(EvalRoi(), 0);
    // One channel: no slope from a division by zero.
    Region(d, 6, 7);
    EXPECT_EQ(EvalRoi(), 0);
    EXPECT_EQ(gPeakEval.slope, 0.0);
    // A display that is gone gives no values.
    gPeakEval.display.window = reinterpret_cast<WindowHandle>(1);
    EXPECT_EQ(EvalRoi(), 0);
}

TEST_F(PeakEvalTest, BackgroundEdgesOfEvaluationAndFitStart)
{
    // Region [2, 12): the evaluation's right edge is the smallest of channels 7..11, the fit
    // start's the smallest of 8..12 (channel 12 is outside the region).
    std::vector<uint32_t> c = {9, 9, 4, 5, 6, 30, 60, 9, 9, 9, 9, 8, 2, 9, 9};
    DisplayRecord& d = Spectrum(0, c);
    Region(d, 2, 12);
    ASSERT_EQ(EvalRoi(), 1);
    EXPECT_DOUBLE_EQ(gPeakEval.background, 4.0);
    EXPECT_DOUBLE_EQ(gPeakEval.slope, (8.0 - 4.0) / 9);
    ASSERT_EQ(FitRoiGauss(), 1);
    EXPECT_DOUBLE_EQ(gPeakEval.slope, (2.0 - 4.0) / 10);
}

TEST_F(PeakEvalTest, GaussianFitOfAClearPeak)
{
    DisplayRecord& d = Spectrum(0, GaussCounts(300, 20, 500, 150.4, 6.0));
    values_[0][SpectrumValue::realtime] = 10.0;
    Region(d, 120, 180);
    ASSERT_EQ(FitRoiGauss(), 1);
    EXPECT_NEAR(gPeakEval.position, 150.4, 1.0);
    ASSERT_EQ(RunGaussFit(true), 2);
    const PeakEvalState& e = gPeakEval;
    EXPECT_NEAR(e.position, 150.4, 0.02);
    EXPECT_NEAR(e.width, 6.0, 0.02);
    EXPECT_NEAR(e.height, 500, 2);
    EXPECT_DOUBLE_EQ(e.area, e.height * e.width * kSqrtTwoPi);
    EXPECT_GT(e.areaError, 0);
    EXPECT_DOUBLE_EQ(e.areaRate, e.area / 10);
    EXPECT_TRUE(gSeamFake.messages.empty());
}

TEST_F(PeakEvalTest, GaussianFitFailures)
{
    DisplayRecord& d = Spectrum(0, GaussCounts(1000, 20, 500, 150.4, 6.0));
    // A fixed width below 0.2 channels.
    Region(d, 120, 180);
    ASSERT_EQ(FitRoiGauss(), 1);
    gPeakEval.width = 0.1;
    gPeakEval.fixWidth = 1;
    EXPECT_EQ(RunGaussFit(true), 0);
    // A region wider than the engine's 600 points is not fitted.
    Region(d, 100, 701);
    ASSERT_EQ(FitRoiGauss(), 1);
    EXPECT_EQ(RunGaussFit(true), 0);
    // Silent without a dialog.
    EXPECT_EQ(RunGaussFit(false), 0);
    ASSERT_EQ(gSeamFake.messages.size(), 2u);
    EXPECT_NE(gSeamFake.messages[0].find("Peak too narrow!"), std::string::npos);
    EXPECT_NE(gSeamFake.messages[1].find("Fit not possible!"), std::string::npos);
}

TEST_F(PeakEvalTest, RubberBandRegion)
{
    DisplayRecord& d = Spectrum(0, std::vector<uint32_t>(2000, 1));
    struct Case {
        int32_t left, right;
        bool fit;
        int32_t first, end;
    } cases[] = {{10, 11, false, 10, 14}, {10, 12, true, 10, 14}, {10, 13, false, 10, 14},
                 {10, 900, false, 10, 901}, {10, 900, true, 10, 610}};
    for (const Case& c : cases) {
        SetPeakRegion(d, c.left, c.right, c.fit);
        EXPECT_EQ(gPeakEval.firstChannel, c.first) << c.left << " " << c.right;
        EXPECT_EQ(gPeakEval.endChannel, c.end) << c.left << " " << c.right;
    }
}

TEST_F(PeakEvalTest, ChannelValuesOfPlainSlicesAndHalves)
{
    std::vector<uint32_t> c(40);
    for (int i = 0; i < 40; ++i) c[i] = static_cast<uint32_t>(i * 10);
    Spectrum(0, c);
    gServer.settings[0].xdim = 8;
    DisplayRecord& d = Record(5, 0);
    d.window = reinterpret_cast<WindowHandle>(5);
    gPeakEval.display = RefOf(&d);
    EXPECT_EQ(EvalChannelValue(3), 30);
    EXPECT_EQ(EvalChannelValue(45), 390); // clamped to the last channel
    d.derivedKind = DerivedKind::YSlice;
    d.derivedParam = 2;
    EXPECT_EQ(EvalChannelValue(3), 190);
    d.derivedKind = DerivedKind::XSlice;
    EXPECT_EQ(EvalChannelValue(3), 260);
    d.derivedKind = DerivedKind::SecondHalf;
    d.rowLength = 20;
    EXPECT_EQ(EvalChannelValue(3), 230);
}

} // namespace
