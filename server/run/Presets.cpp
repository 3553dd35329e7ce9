// The presets of a module at a start or continue: what is left of the sweep, starts, ROI and
// real-time presets, with the user asked before a preset that is already reached runs again.
#include <algorithm>
#include <cmath>

#include "Hardware.h"
#include "HardwareCommon.h"
#include "Interpreter.h"
#include "Notify.h"
#include "RunControl.h"
#include "SectionTable.h"
#include "ShellState.h"
#include "StatusRecords.h"
#include "SystemRun.h"

namespace {

constexpr double kMax48 = 281474976710655.0; // 2^48 - 1
constexpr uint32_t kSeqCyclesMask = 0xE;
constexpr uint32_t kSeqCycles = 4;

struct RoiRow {
    int input;          // 1..7, 0 the start channel
    int prenaBit;
    int maskBit;
    const char* question;
};
constexpr RoiRow kRoiRows[] = {
    {1, 3, 0, "ROI Preset reached! \nNew measurement without clear?"},
    {2, 5, 1, "ROI2 Preset reached! \nNew measurement without clear?"},
    {3, 6, 2, "ROI3 Preset reached! \nNew measurement without clear?"},
    {4, 7, 3, "ROI4 Preset reached! \nNew measurement without clear?"},
    {5, 8, 4, "ROI5 Preset reached! \nNew measurement without clear?"},
    {6, 9, 5, "ROI6 Preset reached! \nNew measurement without clear?"},
    {7, 10, 6, "ROI7 Preset reached! \nNew measurement without clear?"},
    {0, 11, 7, "ROI Preset in Start channel reached! \nNew measurement without clear?"},
};

// A preset count from a setting: whole counts from 0 to 2^48 - 1 (a negative or not-a-number
// value counts as 0).
double PresetCount(double x)
{
    if (!(x > 0)) return 0;
    return std::min(std::trunc(x), kMax48);
}

// Yes, or the question skipped (a command file runs or halted the system, an end-of-run
// command line is set, a sequence runs on, or "nomessages="): the start goes on.
bool GoOn(int m, const char* question)
{
    if (gShell.AutomationState.load(std::memory_order_relaxed) != 0 || OnStopActive() ||
        gRun.InSequence[m].load(std::memory_order_relaxed) || gIni.nomessages)
        return true;
    MainWindowToFront();
    return ServerMessageBox(question, kMbYesNo) == kIdYes;
}

} // namespace

int CheckPresetsOnContinue(int module)
{
    if (!ConfiguredModule(module)) return 0;
    const int m = module;
    const int modules = ConfiguredModules();
    TAVSetting& tav = gTav[m];
    StatusData& st = gStatus[m];
    const bool seqCycles = (tav.sweepmode & kSeqCyclesMask) == kSeqCycles && !gShell.CommandHooks.oncycle.on;
    // The whole sequential run: cycles x sequences, each at least 1, in floating point.
    const double runs = std::max(tav.cycles, 1) * static_cast<double>(std::max(tav.sequences, 1));
    // 1. The sweeps preset: the hardware's sweep preset of what is left.
    gRun.PresetScaled[m] = 0;
    const double sweeps = st.sweeps > 0 ? std::trunc(st.sweeps) : 0;
    if (tav.prena & PresetEnable::Sweeps) {
        // 2. In sequential cycles the preset counts every run of the series.
        double p = PresetCount(tav.swpreset);
        if (seqCycles) {
            p = std::min(p * runs, kMax48);
            gRun.PresetScaled[m] = 1;
        }
        double remaining;
        if (p > st.sweeps) {
            gRun.SweepBase[m] = sweeps;
            remaining = p - sweeps;
        } else {
            if (!GoOn(m, "Sweep Preset reached! \nNew measurement without clear?")) return 1;
            gRun.SweepBase[m] = st.sweeps;
            remaining = p;
        }
        gModuleRecord[m].HwSweepPreset = static_cast<uint64_t>(std::clamp(remaining, 0.0, kMax48));
    } else if (tav.prena & PresetEnable::Starts) {
        // 3. The starts preset: the limit of the decoders.
        const double preset = PresetCount(tav.swpreset);
        double limit = preset;
        if (!(preset > st.starts)) {
            if (!GoOn(m, "Starts Preset reached! \nNew measurement without clear?")) return 1;
            limit = st.starts + preset;
        }
        if (seqCycles) {
            limit *= runs;
            gRun.PresetScaled[m] = 1;
        }
        gRun.StartsLimit[m].store(limit, std::memory_order_relaxed);
    }
    // 4. The ROI presets of the inputs in use.
    for (const RoiRow& row : kRoiRows) {
        if (!(tav.prena & (1u << row.prenaBit)) || !(gRun.InputMask[m] & (1u << row.maskBit))) continue;
        const int64_t s = row.input ? m + int64_t{row.input - 1} * modules : m + int64_t{gRun.LastInputOffset[m]};
        if (!IsSpectrum(s)) continue;
        if (gStatus[s].roisum > gSetting[s].evpreset + gRun.RoiPresetBase[s]) {
            if (!GoOn(m, row.question)) return 1;
            gRun.RoiPresetBase[s] = gStatus[s].roisum;
        }
    }
    // 5. The real-time preset; without an input in use it is switched off.
    if (tav.prena & PresetEnable::RealTime) {
        if (gRun.InputMask[m] == 0) {
            tav.prena &= ~PresetEnable::RealTime;
            return 0;
        }
        const double* values = SpecValues(m);
        const double realtime = values ? values[SpectrumValue::realtime] : st.realtime;
        if (realtime >= tav.timepreset + gRun.RealTimeBase[m]) {
            if (!GoOn(m, "Realtime Preset reached! \nNew measurement without clear?")) return 1;
            gRun.RealTimeBase[m] = realtime;
        }
    }
    return 0;
}
