#include "CycleRules.h"

#include "SettingsRecords.h"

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
    if (prena & PresetEnable::Starts) prena = (prena & ~PresetEnable::Starts) | PresetEnable::Sweeps;
    return sweepmode != oldMode || prena != oldPrena;
}
