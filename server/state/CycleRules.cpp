/*
 * Each Apply function edits the caller's settings in place and returns whether a value really
 * changed, so repeating a call on settled settings returns false.
 */
#include "CycleRules.h"

#include <algorithm>

namespace {

constexpr uint32_t kCycleModeBits = 0xEu; // sweepmode bits 1..3

} // namespace

bool SequentialCyclesOn(uint32_t sweepmode)
{
    return (sweepmode & kCycleModeBits) == SweepMode::SeqCycles;
}

bool ApplySequentialCycleRules(uint32_t& sweepmode, uint32_t& prena)
{
    if (!SequentialCyclesOn(sweepmode)) return false;
    const uint32_t oldMode = sweepmode, oldPrena = prena;
    sweepmode &= ~SweepMode::NoSweepCounter;
    // Only the Starts and Sweeps bits change here; the count itself is not touched.
    if (prena & PresetEnable::Starts) prena = (prena & ~PresetEnable::Starts) | PresetEnable::Sweeps;
    return sweepmode != oldMode || prena != oldPrena;
}

int32_t TagRangeCycles(const TAVSetting& setting)
{
    // Bounds the shift below: tagbits 20 counts as 16, giving 65536 binary blocks.
    const int bits = std::clamp(setting.tagbits, 0, 16);
    // Tested before TagsHidden, so with both bits set tagbits 4 gives 6 blocks, not 1.
    if (setting.sweepmode & SweepMode::OneHotTags) return bits + 2;
    if (setting.sweepmode & SweepMode::TagsHidden) return 1;
    return 1 << bits;
}

bool ApplyTagCycleRule(TAVSetting& setting, bool wasTagged)
{
    const int32_t old = setting.cycles;
    if (setting.sweepmode & SweepMode::TagBits) setting.cycles = TagRangeCycles(setting);
    else if (wasTagged && !SequentialCyclesOn(setting.sweepmode)) setting.cycles = 1;
    return setting.cycles != old;
}
