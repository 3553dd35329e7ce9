// The scaler arithmetic: register images, counter values, the registers a read fetches, the
// time base and the scaler times.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "ScalerRules.h"
#include "TimeBase.h"

TEST(ScalerRules, CountersOneAndTwoAreSignExtendedTheOthersPlain)
{
    struct Case {
        int counter;
        uint16_t low, middle, high;
        int64_t value;
    } const cases[] = {
        {0, 0xFFFE, 0xFFFF, 0xFFFF, -2},
        {1, 0x0000, 0x0000, 0x8000, -(int64_t{1} << 47)},
        {1, 0xFFFF, 0xFFFF, 0x7FFF, (int64_t{1} << 47) - 1},
        {0, 0x5678, 0x1234, 0x0001, 0x000112345678},
        {2, 0xFFFE, 0xFFFF, 0xFFFF, 281474976710654},
        {5, 0x0000, 0x0000, 0x8000, int64_t{1} << 47},
        {3, 0x0001, 0x0002, 0x0003, 0x000300020001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScalerCounterValue(c.counter, c.low, c.middle, c.high), c.value) << "counter " << c.counter + 1;
}

TEST(ScalerRules, RegisterImagesFollowTheSetting)
{
    ScSetting sc{};
    sc.sccontrl = 0xFF;     // only bits 1 and 2 stay
    sc.scarm = 0x3;
    sc.scpresetena = 2;
    sc.sctimermode = 0xFF5; // masks are cut to the six counters
    sc.scgowatch = 0x22;
    sc.sccommongate = 0x41;
    sc.scgatepol = 0xFF;
    sc.scgateena = 0x102;   // counter 1 up/down, counter 2 individual gate
    sc.scpolarity = 0x7F;
    sc.scloadena = 0x80 | 0x05;
    const uint32_t control = ScalerControlWord(sc);
    EXPECT_EQ(control, 6u | 8u | 0x20u);
    uint16_t c[6];
    ScalerRegisterImages(sc, control, c);
    EXPECT_EQ(c[kScCopy50], 0x2E | 0x35 << 8);
    EXPECT_EQ(c[kScCopy51], 0x2200);
    EXPECT_EQ(c[kScCopy52], 0x01 | 0x300 | 0x1000 | 0x0800);
    EXPECT_EQ(c[kScCopy53], 0x3F);
    EXPECT_EQ(c[kScCopy54], 0x323F); // counter 6 preset enabled
    EXPECT_EQ(c[kScCopy55], 0x05);

    // Counter 2 up/down wins over its gate; nothing armed clears bit 3.
    sc = ScSetting{};
    sc.scgateena = 0x203;
    sc.sccontrl = 6;
    EXPECT_EQ(ScalerControlWord(sc), 6u);
    ScalerRegisterImages(sc, ScalerControlWord(sc), c);
    EXPECT_EQ(c[kScCopy52], 0x0400 | 0x2000);
    EXPECT_EQ(c[kScCopy54], 0x303F);
}

TEST(ScalerRules, PresetsAreCutToFortyEightBits)
{
    uint16_t w[3];
    ScalerPresetWords(0xABCD'1234'5678'9ABCull, w);
    EXPECT_EQ(w[0], 0x9ABC);
    EXPECT_EQ(w[1], 0x5678);
    EXPECT_EQ(w[2], 0x1234);
}

TEST(ScalerRules, AReadFetchesEachCountersLowWordAndEveryNewAlignedGroup)
{
    std::vector<unsigned> read;
    for (unsigned k = 0; k < 6; ++k)
        for (unsigned r = 0x58 + 3 * k; r < 0x5B + 3 * k; ++r)
            if (ScalerRegisterRead(r, 0x58 + 3 * k)) read.push_back(r);
    EXPECT_EQ(read, (std::vector<unsigned>{0x58, 0x5B, 0x5C, 0x5E, 0x60, 0x61, 0x64, 0x67, 0x68}));
}

TEST(ScalerRules, TimeBaseKeepsTheLastValidOneWithoutAClock)
{
    // PLL value 40000 is 200 MHz: 0.16 ms per tick.
    EXPECT_DOUBLE_EQ(ScalerTimebaseFor(40000, 0.0), 32000.0 / 200e6);
    EXPECT_DOUBLE_EQ(ScalerTimebaseFor(0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(ScalerTimebaseFor(0, 0.5), 0.5);
    const double tb = ScalerTimebaseFor(0, 0.0);
    EXPECT_TRUE(std::isfinite(tb));
    EXPECT_EQ(ScalerTimeMs(1000, 500, tb), 0);
    EXPECT_EQ(ScalerTimeMs(UINT64_MAX, 0, 1e10), 0);
}

// The block's real and live time are ms: at 80 ps a tick is 2.56 us, so a run of 45.958 s reads
// 45958 (not the 45 seconds), and 1500 ticks of 3.2 us at 100 ps 4.8 ms.
TEST(ScalerRules, BlockTimesAreMillisecondsOfTheModuleClock)
{
    const double tb80 = ScalerTimebaseFor(FreqToPllValue(1.25e10), 0.0);
    const double tb100 = ScalerTimebaseFor(FreqToPllValue(1e10), 0.0);
    EXPECT_EQ(ScalerTimeMs(17'952'344, 0, tb80), 45958);
    EXPECT_EQ(ScalerTimeMs(1000, 500, tb100), 4);
}

TEST(ScalerRules, HighestEnabledCounter)
{
    EXPECT_EQ(HighestEnabledCounter(0), 0);
    EXPECT_EQ(HighestEnabledCounter(63), 6);
    EXPECT_EQ(HighestEnabledCounter(0x05), 3);
    EXPECT_EQ(HighestEnabledCounter(0x40), 0); // no seventh counter
}
