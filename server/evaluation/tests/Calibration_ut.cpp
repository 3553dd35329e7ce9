// Calibrations and the calibrated add and subtract: the spectrum's fields hold the loaded file's
// calibration, the saved calibration the live spectrum's.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Calibration.h"
#include "ServerState.h"
#include "Settings.h"
#include "SpectrumMemory.h"

namespace {

constexpr int kS = 5;

class CalibrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetServerState();
        std::memset(values_, 0, sizeof values_);
        texts_ = SpectrumTexts{};
        gSections.views[kS].valueview = values_;
        gSections.views[kS].textview = &texts_;
    }
    void TearDown() override
    {
        gSections.views[kS] = SpectrumViews{};
        gSections.MappedChannels[kS] = 0;
    }

    void Counts(std::vector<uint32_t> c)
    {
        counts_ = std::move(c);
        gSections.views[kS].countsview = counts_.data();
        gSections.MappedChannels[kS] = counts_.size();
    }
    // Linear calibration p0 + x * p1 in the spectrum's fields with the given range.
    void Linear(double p0, double p1, uint32_t range, int caluse = 1)
    {
        gSetting[kS].caluse = caluse;
        gSetting[kS].range = range;
        values_[SpectrumValue::caloff] = p0;
        values_[SpectrumValue::calfact] = p1;
        values_[SpectrumValue::calfact2] = 0;
        values_[SpectrumValue::calfact3] = 0;
    }

    double values_[SpectrumValue::Count];
    SpectrumTexts texts_;
    std::vector<uint32_t> counts_;
};

TEST_F(CalibrationTest, ValuesAndSlopesOfEveryKind)
{
    const double p[4] = {1.0, 2.0, 0.5, 0.25};
    struct Case { int caluse; double x, value, slope; } cases[] = {
        {1, 3.0, 7.0, 2.0},
        {3, 2.0, 1.0 + 2.0 * (2.0 + 2.0 * 0.5), 2.0 + 2.0 * 2.0 * 0.5},
        {5, 2.0, 1.0 + 2.0 * (2.0 + 2.0 * (0.5 + 2.0 * 0.25)), 2.0 + 2.0 * (1.0 + 3.0 * 2.0 * 0.25)},
        {7, 5.0, 4.0, 2.0 * 4.0 / 2.0 / 2.0},
        {0, 9.0, 9.0, 1.0},
        {2, 9.0, 9.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caluse);
        EXPECT_DOUBLE_EQ(CalibValue(c.caluse, p, c.x), c.value);
        EXPECT_DOUBLE_EQ(CalibSlope(c.caluse, p, c.x), c.slope);
    }
    Linear(10.0, 0.5, 100);
    EXPECT_DOUBLE_EQ(SpecCalibValue(kS, 4.0), 12.0);
    EXPECT_DOUBLE_EQ(SpecCalibSlope(kS, 4.0), 0.5);
    EXPECT_DOUBLE_EQ(SpecCalibValue(99, 4.0), 4.0) << "no spectrum: no calibration";
}

TEST_F(CalibrationTest, SaveAndRestoreKeepCalibrationPointsUnitAndRange)
{
    Linear(1.5, 2.5, 2048, 3);
    values_[SpectrumValue::calfact2] = 0.125;
    gSetting[kS].calpoints = 2;
    values_[SpectrumValue::calch] = 10;
    values_[SpectrumValue::calch + 1] = 20;
    values_[SpectrumValue::calvl] = 100;
    values_[SpectrumValue::calvl + 1] = 200;
    std::strcpy(texts_.calunit, "a unit of more than twenty-three characters");
    SaveCalibration(kS);

    Linear(0, 9, 512, 7);
    gSetting[kS].calpoints = 0;
    values_[SpectrumValue::calch] = 0;
    std::strcpy(texts_.calunit, "keV");
    RestoreCalibration(kS);

    EXPECT_EQ(gSetting[kS].caluse, 3);
    EXPECT_EQ(gSetting[kS].range, 2048u);
    EXPECT_EQ(gSetting[kS].calpoints, 2);
    EXPECT_EQ(values_[SpectrumValue::caloff], 1.5);
    EXPECT_EQ(values_[SpectrumValue::calfact], 2.5);
    EXPECT_EQ(values_[SpectrumValue::calfact2], 0.125);
    EXPECT_EQ(values_[SpectrumValue::calch + 1], 20);
    EXPECT_EQ(values_[SpectrumValue::calvl + 1], 200);
    EXPECT_STREQ(texts_.calunit, "a unit of more than twe") << "the unit is kept to 23 characters";
}

TEST_F(CalibrationTest, IntegrationIsTheExactIntegralOfTheChannels)
{
    Counts({10, 20, 40, 80, 160});
    gSetting[kS].range = 5;
    const uint32_t* d = counts_.data();
    struct Case { double lo, hi, sum; } cases[] = {
        {-0.5, 0.5, 10},       // one whole channel
        {0.5, 3.5, 140},       // three whole channels
        {0.0, 1.0, 15},        // half of two channels
        {1.25, 1.75, 15},      // a quarter of channel 1 and a quarter of channel 2
        {2.0, 2.25, 10},       // a quarter of a channel
        {-3.0, 0.0, 5},        // nothing below the first channel
        {-3.0, -1.0, 0},
        {3.5, 4.75, 160},      // nothing beyond the last channel
        {3.0, 5.0, 0},         // an interval that reaches the range gives nothing
        {2.0, 1.0, 0},         // backwards
        {1.0, 1.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
        EXPECT_DOUBLE_EQ(IntegrateChannels(d, kS, c.lo, c.hi), c.sum);
    }
    gSetting[kS].range = 50;
    EXPECT_DOUBLE_EQ(IntegrateChannels(d, kS, 3.5, 4.9), 160) << "the array is never read past the mapped channels";
}

TEST_F(CalibrationTest, UncalibratedSpectraOfEqualRangeAddChannelByChannel)
{
    Counts({1, 2, 3, 4});
    Linear(0, 1, 4, 0);
    SaveCalibration(kS);
    const uint32_t file[] = {10, 20, 30, 40};
    AddCalibratedSpectrum(kS, 2, file);
    EXPECT_EQ(counts_, (std::vector<uint32_t>{11, 22, 33, 44}));
    AddCalibratedSpectrum(kS, -2, file);
    EXPECT_EQ(counts_, (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST_F(CalibrationTest, LoadedSlopeTwiceTheLiveOneSpreadsHalfChannels)
{
    // Live channels of width 1, loaded channels of width 2 from the same origin.
    Counts(std::vector<uint32_t>(8, 0));
    Linear(0, 1, 8);
    SaveCalibration(kS);
    Linear(0, 2, 8);
    gSetting[kS].caluse = 1;
    const uint32_t file[8] = {40, 80, 120, 160, 0, 0, 0, 0};
    AddCalibratedSpectrum(kS, 2, file);
    // Channel 2k gets half of loaded channel k, channel 2k + 1 a quarter of k and of k + 1.
    EXPECT_EQ(counts_, (std::vector<uint32_t>{20, 30, 40, 50, 60, 70, 80, 40}));
    EXPECT_EQ(gSetting[kS].range, 8u);
    EXPECT_EQ(values_[SpectrumValue::calfact], 1.0) << "the live calibration is back";
}

TEST_F(CalibrationTest, SubtractStopsAtZeroAndCountsRoundHalfUp)
{
    Counts({5, 100, 7});
    Linear(0, 1, 3);
    SaveCalibration(kS);
    const uint32_t file[] = {9, 1, 0};
    AddCalibratedSpectrum(kS, -2, file);
    EXPECT_EQ(counts_[0], 0u);
    EXPECT_EQ(counts_[1], 99u);

    Counts({0});
    Linear(0, 1, 1);
    SaveCalibration(kS);
    Linear(0, 4, 1);  // live channel 0 covers a quarter of loaded channel 0
    const uint32_t ten[] = {10};
    AddCalibratedSpectrum(kS, 2, ten);
    EXPECT_EQ(counts_[0], 3u) << "2.5 rounds to 3";
    Counts({0});
    Linear(0, 1, 1);
    SaveCalibration(kS);
    Linear(0, 4, 1);
    const uint32_t nine[] = {9};
    AddCalibratedSpectrum(kS, 2, nine);
    EXPECT_EQ(counts_[0], 2u) << "2.25 rounds to 2";
}

TEST_F(CalibrationTest, ChannelsBeyondTheLoadedRangeOrWithoutPositionGetNothing)
{
    // The loaded calibration starts 1.5 channels above the live one: live channel 1 reaches
    // half a channel into the loaded data, channel 5 ends at the loaded range and gets nothing.
    Counts({1, 1, 1, 1, 1, 1, 1, 1});
    Linear(0, 1, 8);
    SaveCalibration(kS);
    Linear(1.5, 1, 4);
    const uint32_t file[4] = {10, 10, 10, 10};
    AddCalibratedSpectrum(kS, 2, file);
    EXPECT_EQ(counts_, (std::vector<uint32_t>{1, 6, 11, 11, 11, 1, 1, 1}));

    // A loaded calibration without slope gives no position: nothing is added.
    Counts({1, 2});
    Linear(0, 1, 2);
    SaveCalibration(kS);
    Linear(0, 0, 2);
    AddCalibratedSpectrum(kS, 2, file);
    EXPECT_EQ(counts_, (std::vector<uint32_t>{1, 2}));
}

TEST_F(CalibrationTest, SquareLawAndSaturatedSums)
{
    // Square law on both sides with the same coefficients: the channels meet one to one.
    Counts({0, 0, 0, 0});
    gSetting[kS].caluse = 7;
    gSetting[kS].range = 4;
    values_[SpectrumValue::caloff] = -1;
    values_[SpectrumValue::calfact] = 1;
    SaveCalibration(kS);
    const uint32_t file[4] = {3, 5, 7, 11};
    AddCalibratedSpectrum(kS, 2, file);
    EXPECT_EQ(counts_[1], 5u);
    EXPECT_EQ(counts_[2], 7u);

    Counts({4294967290u});
    Linear(0, 1, 1);
    SaveCalibration(kS);
    const uint32_t big[] = {100};
    AddCalibratedSpectrum(kS, 2, big);
    EXPECT_EQ(counts_[0], UINT32_MAX) << "a sum beyond 32 bits stays at the largest count";
}

} // namespace
