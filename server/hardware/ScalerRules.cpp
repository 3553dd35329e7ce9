/*
 * Turns scaler settings into register images, and raw counts and ticks back into values, without
 * touching the hardware or keeping state. ScalerControlWord has to run first, as
 * ScalerRegisterImages takes its result for the 0x8050 image.
 */
#include "ScalerRules.h"

#include <cmath>

#include "TimeBase.h"

namespace {

constexpr uint32_t kControlKeep = 6;     // bit 1 common gate active high, bit 2 clear active high
constexpr uint32_t kControlArmed = 8;
constexpr uint32_t kUpDown1 = 1u << 8;   // gate word: counter 1 counts up and down
constexpr uint32_t kUpDown2 = 1u << 9;
constexpr uint16_t kGateBaseImage = 0x303F;
constexpr double kTimebaseScale = 32000.0;
constexpr double kMsPerSecond = 1000.0;

uint16_t Low6(uint32_t mask) { return static_cast<uint16_t>(mask & kScalerCounterMask); }

} // namespace

uint32_t ScalerControlWord(const ScSetting& sc)
{
    uint32_t control = sc.sccontrl & kControlKeep;
    if (sc.scarm & kScalerCounterMask) control |= kControlArmed;
    // Both presets enabled (3) give 0x30; with the kept bits 6 and the armed bit 8 the word is
    // 0x3E, just the mask used for the 0x8050 image.
    control |= (sc.scpresetena & 3) << 4;
    return control;
}

void ScalerRegisterImages(const ScSetting& sc, uint32_t controlWord, uint16_t copies[6])
{
    copies[kScCopy50] = static_cast<uint16_t>((controlWord & 0x3E) | Low6(sc.sctimermode) << 8);
    copies[kScCopy51] = static_cast<uint16_t>(Low6(sc.scgowatch) << 8);
    uint16_t gate = static_cast<uint16_t>(Low6(sc.sccommongate) | (sc.scgatepol & 3) << 8);
    // Up/down counting wins over the plain gate: 0x101 sets bit 12 and leaves bit 10 clear.
    if (sc.scgateena & kUpDown1) gate |= 1u << 12;
    else if (sc.scgateena & 1) gate |= 1u << 10;
    if (sc.scgateena & kUpDown2) gate |= 1u << 13;
    else if (sc.scgateena & 2) gate |= 1u << 11;
    copies[kScCopy52] = gate;
    copies[kScCopy53] = Low6(sc.scpolarity);
    copies[kScCopy54] = static_cast<uint16_t>((sc.scpresetena & 3) << 8 | kGateBaseImage);
    copies[kScCopy55] = Low6(sc.scloadena);
}

void ScalerPresetWords(uint64_t preset, uint16_t words[3])
{
    preset &= kScalerValueMask;
    for (int k = 0; k < 3; ++k) words[k] = static_cast<uint16_t>(preset >> (16 * k));
}

int64_t ScalerCounterValue(int counter, uint16_t low, uint16_t middle, uint16_t high)
{
    const int64_t value = static_cast<int64_t>(uint64_t{low} | uint64_t{middle} << 16 | uint64_t{high} << 32);
    // Three words of 0xFFFF make 2^48 - 1, which becomes -1 here.
    if (counter < 2 && high >= 0x8000) return value - (int64_t{1} << 48);
    return value;
}

bool ScalerRegisterRead(unsigned reg, unsigned lowReg)
{
    // For the counter at 0x5B, registers 0x5B and 0x5C are read and 0x5D comes from the shadow.
    return reg == lowReg || reg % 4 == 0;
}

double ScalerTimebaseFor(uint32_t pllValue, double previous)
{
    const double f = PllValueToFreq(pllValue);
    // Written as a negation so that a NaN also keeps the previous value.
    if (!(f > 0.0)) return previous;
    return kTimebaseScale / f;
}

int64_t ScalerTimeMs(uint64_t ticks, uint64_t offset, double timebase)
{
    const double t = static_cast<double>(ticks + offset) * timebase * kMsPerSecond;
    // The bound lies just below 2^63, beyond which the conversion is undefined; a NaN fails the
    // test too and gives 0.
    return std::fabs(t) < 9.2e18 ? static_cast<int64_t>(t) : 0;
}

int HighestEnabledCounter(uint32_t scarm)
{
    for (int n = kScalerCounterCount; n >= 1; --n)
        if (scarm & (1u << (n - 1))) return n;
    return 0;
}
