#include "Dialogs.h"

uint32_t VoltToDac(double volts)
{
    if (volts > 1.5) return 548;
    if (volts < -1.0) return 3048;
    return static_cast<uint32_t>(static_cast<int>((1.0 - volts / 2.048) * 2048.0 + 0.5)) & 0xFFFF;
}

double DacToVolt(uint32_t code)
{
    return 2.048 * (1.0 - static_cast<double>(code % 4096) / 2048.0);
}
