/*
 * Pins the conversion between threshold volts and DAC codes: 1000 codes per volt falling from 2048
 * at 0 V, volts limited to -1.0 to 1.5, codes wrapping at 4096.
 */
#include <gtest/gtest.h>

#include "Dialogs.h"

TEST(Thresholds, VoltToDac)
{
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
