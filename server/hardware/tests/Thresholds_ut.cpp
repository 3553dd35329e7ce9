/*
 * Pins down the conversion between threshold volts and DAC codes in both directions, and the
 * unpacking of four register words into seven signed delay bytes.
 */
#include <gtest/gtest.h>

#include "Hardware.h"

TEST(Thresholds, VoltToDac)
{
    // Codes fall as volts rise, by 2048 - 1000 x volts: -0.5 V gives 2548. Beyond -1.0 and 1.5 V
    // the code stays at that limit's, so 1.6 gives 548.
    const struct { double volts; uint32_t code; } cases[] = {
        {1.6, 548}, {-1.1, 3048}, {0.0, 2048}, {1.5, 548}, {-1.0, 3048}, {1.024, 1024}, {-0.5, 2548},
    };
    for (const auto& c : cases) EXPECT_EQ(VoltToDac(c.volts), c.code) << c.volts;
}

TEST(Thresholds, DacToVoltTakesTheCodeModulo4096)
{
    EXPECT_DOUBLE_EQ(DacToVolt(2048), 0.0);
    EXPECT_DOUBLE_EQ(DacToVolt(1024), 1.024);
    EXPECT_DOUBLE_EQ(DacToVolt(4096 + 1024), 1.024);
    EXPECT_DOUBLE_EQ(DacToVolt(0x92C), 2.048 * (1.0 - 2348.0 / 2048.0));
}

TEST(Thresholds, UnpackCalDelaysTakesSignedBytesInTheirOrder)
{
    const uint16_t words[4] = {0x05AA, 0xFD0C, 0x8180, 0x7F00};
    int32_t bytes[7];
    UnpackCalDelays(bytes, words);
    // Word 0's low byte is no input's; 128 stays positive, 129 is the first negative byte.
    const int32_t expected[7] = {5, 12, -3, 128, -127, 0, 127};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(bytes[i], expected[i]) << i;
}
