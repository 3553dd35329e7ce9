// Smoothing of a spectrum's counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Doubles.h"
#include "ServerState.h"
#include "Settings.h"
#include "Smoothing.h"
#include "SpectrumMemory.h"

namespace {

// The moving average as written down: channel i (h <= i < range - h - 1) becomes the mean of
// the w original channels from i - h, the rest keep their counts.
std::vector<uint32_t> Smoothed(const std::vector<uint32_t>& counts, uint64_t range, uint32_t w)
{
    std::vector<uint32_t> out = counts;
    const uint64_t h = w / 2;
    for (uint64_t i = h; i + h + 1 < range; ++i) {
        uint64_t sum = 0;
        for (uint64_t j = i - h; j < i - h + w; ++j) sum += counts[j];
        out[i] = static_cast<uint32_t>(sum / w);
    }
    return out;
}

class SmoothingTest : public ::testing::Test {
protected:
    void SetUp() override { DoubleLog().clear(); }
    void TearDown() override
    {
        gSections.views[0] = SpectrumViews{};
        gSections.MappedChannels[0] = 0;
    }

    // Spectrum 0's counts section in plain memory.
    void Section(std::vector<uint32_t>& counts, uint32_t range)
    {
        gSections.views[0].countsview = counts.data();
        gSections.MappedChannels[0] = counts.size();
        gSetting[0].range = range;
    }
};

TEST_F(SmoothingTest, MatchesTheDirectComputation)
{
    std::mt19937 random(7);
    std::vector<uint32_t> original(1000);
    for (uint32_t& c : original) c = random();
    original[500] = 0xFFFFFFFF; // 21 such counts overflow a 32-bit sum
    std::fill(original.begin() + 600, original.begin() + 640, 0xFFFFFFFFu);
    for (uint32_t points : {2u, 3u, 4u, 5u, 20u, 21u, 25u, 0xFFFFFFFFu}) {
        std::vector<uint32_t> counts = original;
        Section(counts, 1000);
        EXPECT_EQ(SmoothSpectrum(0, points), 0);
        EXPECT_EQ(counts, Smoothed(original, 1000, std::min(points, 21u))) << points;
        EXPECT_EQ(counts[620], 0xFFFFFFFFu);
    }
}

TEST_F(SmoothingTest, SmallWindowsAndTheExample)
{
    std::vector<uint32_t> counts = {0, 0, 9, 0, 0, 0};
    Section(counts, 6);
    SmoothSpectrum(0, 3);
    EXPECT_EQ(counts, (std::vector<uint32_t>{0, 3, 3, 3, 0, 0}));
    for (uint32_t points : {0u, 1u}) {
        SmoothSpectrum(0, points);
        EXPECT_EQ(counts, (std::vector<uint32_t>{0, 3, 3, 3, 0, 0})) << points;
    }
    EXPECT_EQ(LogCount("PostStatusToAll 162 0"), 3);
}

TEST_F(SmoothingTest, OnlyTheFirstCycleAndNeverPastTheSection)
{
    // Window 3 over a range of 6: channels 1..3 become the truncated means of their
    // neighbourhoods, channels 0, 4 and 5 and the second cycle keep their counts.
    std::vector<uint32_t> counts = {0, 10, 0, 3, 6, 30, 7, 1, 7, 1, 7, 1};
    Section(counts, 6); // two cycles of 6 channels
    SmoothSpectrum(0, 3);
    EXPECT_EQ(counts, (std::vector<uint32_t>{0, 3, 4, 3, 6, 30, 7, 1, 7, 1, 7, 1}));

    // A range beyond the mapped section smooths what the section holds.
    std::vector<uint32_t> small = {0, 10, 0, 3, 6, 30};
    Section(small, 100);
    SmoothSpectrum(0, 3);
    EXPECT_EQ(small, (std::vector<uint32_t>{0, 3, 4, 3, 6, 30}));
}

TEST_F(SmoothingTest, NothingToSmoothStillAnnounces)
{
    std::vector<uint32_t> counts = {5, 6, 7, 8};
    Section(counts, 4);
    SmoothSpectrum(0, 5); // range below the window
    EXPECT_EQ(counts, (std::vector<uint32_t>{5, 6, 7, 8}));
    gSections.views[0] = SpectrumViews{};
    EXPECT_EQ(SmoothSpectrum(0, 5), 0); // no counts section
    EXPECT_EQ(SmoothSpectrum(64, 5), 0);
    EXPECT_EQ(LogCount("PostStatusToAll 162 0"), 3);
}

} // namespace
