// The GO-Line trigger of system 1: the trigger poll prepares the start and samples the line,
// an active edge launches the prepared modules, an inactive edge stops them, and the end of
// that run arms the wait again (FinishModule). All of it runs on the user-interface thread; the
// readout threads only sample the line and post what they found.
#include "GoLine.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "DataLib.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "HardwareCommon.h"
#include "Interpreter.h"
#include "MainJobs.h"
#include "Notify.h"
#include "RunControl.h"
#include "Scalers.h"
#include "ShellState.h"
#include "StatusRecords.h"
#include "SystemRun.h"
#include "ModuleRegisters.h"

void (*GoLineActionHook)(const char* action);

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr uint32_t kLevelBit = 16;          // the GO-Line's bit in TriggerWait and the level
constexpr uint32_t kLevelFromStatus = 0x20; // digio: the level is status 0 bit 11
constexpr uint32_t kInvertInputs = 0x04;    // digio: input bits 4..7 inverted
constexpr uint32_t kEraseOnTrigger = 0x800; // digio: erase and clear the scalers at the start
constexpr uint16_t kGoLineActive = 0x0800;  // status 0 bit 11

std::atomic_ref<uint32_t> StateA() { return std::atomic_ref<uint32_t>(gStatus[0].state); }

bool RunningA()
{
    return (StateA().load(relaxed) & StatusState::Running) && !gModuleRecord[0].ModuleStopped.load(relaxed);
}

void Action(const char* what)
{
    if (GoLineActionHook) GoLineActionHook(what);
}

// Module A's GO-Line: 0 while active, 16 while inactive.
uint32_t SampleGoLine()
{
    const uint32_t digio = gTav[0].digio;
    if (digio & kLevelFromStatus) {
        const uint16_t s = ReadOrShadow(0, kStatus0);
        std::atomic_ref<uint16_t>(gModuleRecord[0].Status0).store(s, relaxed);
        return (s & kGoLineActive) ? 0 : kLevelBit;
    }
    uint32_t in = static_cast<uint32_t>(ReadDigPort(0)) & 0xFF;
    if (digio & kInvertInputs) in ^= 0xF0;
    return in & kLevelBit;
}

// digio bit 11: the active base spectra erased, module A's scalers cleared and programmed.
void EraseForTrigger()
{
    const int bases = std::clamp(gDef.nbase, 0, kMaxSpectra);
    for (int s = 0; s < bases; ++s)
        if (gSetting[s].active) EraseSpectrum(s);
    ClearScalers(0);
    if (gModuleRecord[0].Capabilities & kCounters) InitScalers(0);
}

// The main window's side of an edge that the watch found (a run event of module A's part
// `part`): acted on when the run it watched still goes on in that part and the line still
// differs from the level last acted on.
void WatchedEdge(uint32_t level, uint32_t part)
{
    if (part == gRun.Generation[0].load(relaxed) && GoStartActive.load(relaxed) &&
        (StateA().load(relaxed) & StatusState::Running)) {
        const uint32_t old = GoLineLevel.load(relaxed);
        if (level != old) DigInputEdge(old, level, kLevelBit, 1);
    }
    GoLineEdgePending.store(0, relaxed);
}

} // namespace

void PollDigInputs()
{
    // 1. One caller at a time; a poll due on another thread is handed to the main window.
    if (!OnUiThread()) {
        RequestTriggerPoll();
        return;
    }
    const uint32_t saved = TriggerWait.exchange(0, relaxed);
    if (saved == 0) return;
    TriggerPollCount.fetch_add(1, relaxed);
    const auto restore = [saved] { TriggerWait.store(saved, relaxed); };
    // 2. The run goes on: one the line started is watched by its own readout.
    if (RunningA()) {
        if (!GoStartActive.load(relaxed)) restore();
        return;
    }
    // 3. Not prepared yet: the start, which waits for the edge.
    if (ModulePrepared[0].load(relaxed) == 0) {
        ModulePrepared[0].store(2, relaxed);
        // A start that cannot write its list files erases nothing.
        const bool files = PrepareStartFiles(1);
        if (files && (gTav[0].digio & kEraseOnTrigger)) EraseForTrigger();
        restore();
        Action("start");
        if (files) StartSystem(1, 0);
        // A start that prepared nothing (declined, or no readout could start) waits for nothing:
        // an edge must never launch modules whose readout does not run.
        if (ModulePrepared[0].load(relaxed) == 2) {
            ModulePrepared[0].store(0, relaxed);
            TriggerWait.store(0, relaxed);
        }
        return;
    }
    // A start of this poll still preparing (a question it asks lets jobs through) is not
    // launched before it has ended.
    if (ModulePrepared[0].load(relaxed) != 1) {
        restore();
        return;
    }
    // 4., 5. An edge only while the start waits for the line.
    const uint32_t level = SampleGoLine();
    const uint32_t old = GoLineLevel.load(relaxed);
    restore();
    if (level != old && (saved & kLevelBit)) DigInputEdge(old, level, kLevelBit, 1);
}

void DigInputEdge(uint32_t previous, uint32_t next, uint32_t mask, int system)
{
    previous &= mask;
    next &= mask;
    if (previous > next) {
        // Active: the prepared system is launched.
        GoLineLevel.fetch_xor(mask, relaxed);
        TriggerWait.store(0, relaxed);
        GoStartActive.store(1, relaxed);
        Action("launch");
        // A launch that failed left nothing running: there is no run to watch.
        if (LaunchSystemModules(system, 0) != 0) GoStartActive.store(0, relaxed);
        if (gRovud.StoreDatSetting) gRovud.StoreDatSetting(&gDat);
        PostStatusToAll(162, 0);
        const CommandHooks& hooks = gShell.CommandHooks;
        if (hooks.onstart.on) {
            char line[kHookChars + 1];
            std::snprintf(line, sizeof line, "%s", hooks.onstart.text);
            int index = 0;
            ExecCmdLine(line, &index, nullptr, 0);
        }
    } else if (previous < next) {
        // Inactive: the system's modules stop; the end of the run arms the wait again. The
        // flags are set before the stop: its pause lets messages through, in which the run can
        // end and the next one start, whose flags are its own.
        GoLineLevel.fetch_xor(mask, relaxed);
        uint32_t modules = 0;
        for (int m = 0; m < ConfiguredModules(); ++m)
            if (gTav[m].sysnum == system) modules |= 1u << m;
        GoStartActive.store(0, relaxed);
        GoLineStopped.store(1, relaxed);
        StopModulesTogether(modules);
    }
}

void WatchGoLine()
{
    if (!GoStartActive.load(relaxed) || !(StateA().load(relaxed) & StatusState::Running)) return;
    const uint32_t level = SampleGoLine();
    if (level == GoLineLevel.load(relaxed)) return;
    // One edge at a time: the next sample after it was acted on finds the next change.
    if (GoLineEdgePending.exchange(1, relaxed)) return;
    const uint32_t part = gRun.Generation[0].load(relaxed);
    if (!PostMainEvent([level, part] { WatchedEdge(level, part); })) GoLineEdgePending.store(0, relaxed);
}

void RequestTriggerPoll()
{
    if (TriggerPollPending.exchange(1, relaxed)) return;
    const bool posted = PostMainJob([] {
        TriggerPollPending.store(0, relaxed);
        if (TriggerWait.load(relaxed)) PollDigInputs();
    });
    if (!posted) TriggerPollPending.store(0, relaxed);
}
