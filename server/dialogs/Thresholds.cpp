/*
 * Converts voltages to DAC codes and back on a falling line (0 V is code 2048), and packs seven
 * signed delays into the bytes of four words and back.
 */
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

void UnpackCalDelays(int32_t out[7], const uint16_t words[4])
{
    // Byte 128 stays 128 while 129 becomes -127, so delays span -127 to 128, unlike int8_t.
    auto byte = [](uint32_t b) { return static_cast<int32_t>(b >= 129 ? b - 256 : b); };
    out[0] = byte(words[0] >> 8);
    for (int w = 1; w < 4; ++w) {
        out[2 * w - 1] = byte(words[w] & 0xFF);
        out[2 * w] = byte(words[w] >> 8);
    }
}

void PackCalDelays(uint16_t words[4], const int32_t delays[7])
{
    auto byte = [](int32_t d) { return static_cast<uint32_t>(d) & 0xFFu; };
    words[0] = static_cast<uint16_t>(byte(delays[0]) << 8);
    for (int w = 1; w < 4; ++w) words[w] = static_cast<uint16_t>(byte(delays[2 * w - 1]) | byte(delays[2 * w]) << 8);
}
