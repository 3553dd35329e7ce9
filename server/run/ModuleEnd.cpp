// The restart of a sequential-cycles run for its next cycle block or sequence (on the
// user-interface thread, at the request of the module's Fifo Watch thread), the stop time in a
// spectrum's comment, and the stop state cleared for a start.
#include "ModuleEnd.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "DeviceFunctions.h"
#include "EvalState.h"
#include "Evaluation.h"
#include "FileCalls.h"
#include "Hardware.h"
#include "HardwareCommon.h"
#include "Interpreter.h"
#include "ModuleProgram.h"
#include "Readout.h"
#include "RunClock.h"
#include "RunControl.h"
#include "SectionTable.h"
#include "ShellState.h"
#include "StatusRecords.h"
#include "SystemRun.h"

namespace {
constexpr auto relaxed = std::memory_order_relaxed;

void RunLine(const char* text)
{
    char line[kHookChars + 1] = {};
    std::strncpy(line, text, kHookChars);
    int spectrum = 0;
    ExecCmdLine(line, &spectrum, nullptr, 0);
}

double& Sweeps(int m) { return gStatus[m].sweeps; }
} // namespace

void ResetModuleStop(int module)
{
    if (!ValidModule(module)) return;
    ModuleRecord& rec = gModuleRecord[module];
    rec.ModuleStopped.store(0, relaxed);
    rec.FinalReadPending.store(0, relaxed);
    rec.StopRetry.store(0, relaxed);
    StopClaim[module].store(0, std::memory_order_release);
}

void WriteStopTime(int module)
{
    if (!ValidModule(module)) return;
    SpectrumTexts* texts = SpecTexts(module);
    if (!texts) return;
    const auto now = std::chrono::system_clock::now();
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::tm t{};
    if (!ToLocalTime(ms / 1000, &t)) return;
    char stamp[40];
    const int n = std::snprintf(stamp, sizeof stamp, " - %.2d:%.2d:%.2d.%03d ", t.tm_hour, t.tm_min, t.tm_sec,
                                static_cast<int>(ms % 1000));
    char* line = texts->cmline[0];
    constexpr size_t kStamp = 23;
    const size_t room = sizeof texts->cmline[0] - kStamp - 1;
    // Characters before the stamp that are still 0 become blanks, so the line stays one string.
    for (size_t i = std::strlen(line); i < kStamp; ++i) line[i] = ' ';
    std::memcpy(line + kStamp, stamp, std::min<size_t>(static_cast<size_t>(n), room));
    line[kStamp + std::min<size_t>(static_cast<size_t>(n), room)] = '\0';
}

int RestartModuleCycle(int module)
{
    if (!ValidModule(module)) return 0;
    const int m = module;
    ModuleRecord& rec = gModuleRecord[m];
    const TAVSetting& tav = gTav[m];
    CommandHooks& hooks = gShell.CommandHooks;
    // 1. The spectrum's status published.
    UpdateSpectrumStatus(m);
    // 2. A preset scaled to the series or a run outside a sequence ends here.
    if (gRun.PresetScaled[m] || !gRun.InSequence[m].load(relaxed)) return 0;
    const bool countedPreset = gEval.StartPresetOn[m].load(relaxed) || gEval.RoiPresetOn[m].load(relaxed);
    const uint32_t range = gSetting[m].range;
    bool restart = false;
    // 3. Sequential cycles: the next cycle block, with its oncycle line.
    if (gEval.SeqCycles[m] &&
        uint64_t{gEval.CycleOffset[m].load(relaxed)} + range < gSections.MappedChannels[m]) {
        if (countedPreset) return 0;
        gRun.InSequence[m].store(1, relaxed);
        gEval.CycleOffset[m].fetch_add(range, relaxed);
        const int32_t cycle = gEval.CycleCount[m].load(relaxed);
        if (hooks.oncycle.on && hooks.oncycle.count > 0) {
            const int count = std::min(hooks.oncycle.count, kCycleHooks);
            const int index = static_cast<int>(static_cast<uint32_t>(cycle) % static_cast<uint32_t>(count));
            char line[kCycleHookChars + 1] = {};
            std::memcpy(line, hooks.oncycle.entries[index], kCycleHookChars);
            RunLine(line);
        }
        gEval.CycleCount[m].store(cycle + 1, relaxed);
        restart = true;
    } else {
        // 4. The next sequence, unless a counted preset ended the run.
        if (countedPreset) return 0;
        const int32_t sequences = gEval.SequenceCount[m].fetch_add(1, relaxed) + 1;
        // 5. After the last sequence the sums of the series are the module's.
        if (sequences >= tav.sequences) {
            if (tav.prena & PresetEnable::Sweeps) {
                const double sum = gRun.SequenceSum[m].load(relaxed) + Sweeps(m);
                gRun.SequenceSum[m].store(sum, relaxed);
                Sweeps(m) = sum;
            } else if (tav.prena & PresetEnable::RealTime) {
                const double sum = gRun.SequenceSum[m].load(relaxed) + gRun.AccumRealTime[m];
                gRun.SequenceSum[m].store(sum, relaxed);
                gStatus[m].realtime = sum;
                gRun.AccumRealTime[m] = 0;
                WriteStopTime(m);
            }
            return 0;
        }
        gEval.CycleOffset[m].store(0, relaxed);
        gEval.CycleCount[m].store(0, relaxed);
        if (hooks.onsequence.on) RunLine(hooks.onsequence.text);
        restart = true;
    }
    if (!restart) return 0;
    // 6.1
    if (tav.prena & PresetEnable::Sweeps) {
        gRun.SequenceSum[m].store(gRun.SequenceSum[m].load(relaxed) + Sweeps(m), relaxed);
        rec.SweepCount = 0;
        Sweeps(m) = 0;
    } else if (tav.prena & PresetEnable::RealTime) {
        gRun.SequenceSum[m].store(gRun.SequenceSum[m].load(relaxed) + gRun.AccumRealTime[m], relaxed);
        gStatus[m].realtime = 0;
        gRun.AccumRealTime[m] = 0;
    }
    // 6.2 The write pointers move to the block.
    const uint32_t offset = gEval.CycleOffset[m].load(relaxed);
    const int modules = ModuleCount();
    for (int k = 0; k < 8; ++k) {
        if (!(gRun.InputMask[m] & (1u << k))) continue;
        const int64_t s = m + (k == 7 ? int64_t{gRun.LastInputOffset[m]} : int64_t{gRun.InputOffset[k]});
        if (!IsSpectrum(s) || s % modules != m) continue;
        uint32_t* counts = SpecCounts(static_cast<int>(s));
        if (counts && offset < gSections.MappedChannels[s]) gEval.WritePtr[s] = counts + offset;
    }
    // 6.3
    CheckPresetsOnContinue(m);
    SetModuleHardware(m, 0);
    ResetModuleFifo(m);
    SetupModuleCounters(m);
    ArmModule(m);
    if (tav.sweepmode & SweepMode::SoftwareStart) SoftwareStart(m);
    // 6.4
    const int64_t now = RunClockMs();
    gRun.RunStartClock[m] = now;
    gRun.CycleStartClock[m] = now;
    if (double* values = SpecValues(m)) {
        const auto wall = std::chrono::system_clock::now().time_since_epoch();
        values[SpectrumValue::runstart] =
            std::chrono::duration_cast<std::chrono::milliseconds>(wall).count() / 1000.0 - gRun.AccumRealTime[m];
    }
    std::atomic_ref<uint32_t>(gStatus[m].state).store(StatusState::Running, relaxed);
    ResetModuleStop(m);
    // The next cycle is a part of its own: the readout's notices carry it from now on.
    ReadoutGeneration[m].store(BeginRunPart(gRun, m), relaxed);
    UpdateDigOutputs();
    return 1;
}
