#include "Hardware.h"

#include <cmath>

#include "Settings.h"

uint32_t FreqToPllValue(double hz)
{
    return static_cast<uint32_t>(std::llround(hz / 10000.0)) * 2u;
}

double PllValueToFreq(uint32_t value)
{
    return value * 5000.0;
}

uint64_t MaxTimeValue(int module, const TAVSetting& setting, const SettingData& spectrum)
{
    constexpr uint64_t kLimit = (1ull << 48) - 1;
    if (setting.sweepmode & SweepMode::Endless) {
        const bool tags = (setting.sweepmode & SweepMode::TagBits) && setting.tagbits >= 6;
        return (tags ? (1ull << 36) : (1ull << 47)) - 1;
    }
    int speed = gModule[module].speed;
    if (speed == 7) speed = 6;

    // 128-bit arithmetic: range x periods shifted left can pass 64 bits; the result is clamped.
    unsigned __int128 n = spectrum.range;
    if (spectrum.roimax > 0 && static_cast<uint32_t>(spectrum.roimax) > spectrum.range) n = static_cast<uint32_t>(spectrum.roimax);
    if (setting.sweepmode & SweepMode::Folded) n *= setting.periods;

    const int k = static_cast<int>(spectrum.bitshift & 0xFFFF) - speed;
    if (k > 0) n = k >= 64 ? (n ? kLimit + 1 : 0) : n << k;
    else if (k < 0) n = -k >= 64 ? 0 : n >> -k;
    // A negative or unrepresentable first channel counts as 0.
    uint64_t first = 0;
    if (setting.fstchan >= 1.0) first = setting.fstchan >= 0x1p48 ? kLimit : static_cast<uint64_t>(setting.fstchan);
    const unsigned __int128 v = first + n + 1;
    return v <= kLimit ? static_cast<uint64_t>(v) : kLimit;
}
