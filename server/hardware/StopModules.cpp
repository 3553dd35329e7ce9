// The stop of a module's acquisition in hardware, from any thread: one atomic claim decides
// which caller stops it, so the elapsed time is added and "any preset stops all" runs once per
// stop. Modules that stop together are all stopped in hardware, and take their real time,
// before any of them pauses for its minimum rate.
#include <atomic>
#include <chrono>
#include <thread>

#include "DeviceFunctions.h"
#include "Hardware.h"
#include "HardwareCommon.h"
#include "MainJobs.h"
#include "Replay.h"
#include "RunClock.h"
#include "RunControl.h"
#include "Scalers.h"
#include "StatusRecords.h"
#include "WaitInfo.h"

namespace {
constexpr auto relaxed = std::memory_order_relaxed;

bool SameSystem(int m, int n) { return n != m && ConfiguredModule(n) && gTav[n].sysnum == gTav[m].sysnum; }

bool PresetStopsAll() { return ConfiguredModules() > 1 && (gDef.sysdef & SysDef::PresetStopsAll); }

// The module stopped in hardware, its real time taken and its state "READ OUT". False when this
// call did not stop it (stopped already or by another thread, a replay, or the register semaphore
// busy: the status step repeats the stop then).
bool StopInHardware(int m)
{
    ModuleRecord& rec = gModuleRecord[m];
    // 1. The claim: a caller that loses it returns at once.
    if (rec.ModuleStopped.load(relaxed)) return false;
    uint32_t free = 0;
    if (!StopClaim[m].compare_exchange_strong(free, 1, std::memory_order_acq_rel)) return false;
    // 2. In replay mode the module only stops the replay.
    if (ReplayOn()) {
        rec.ModuleStopped.store(1, relaxed);
        StopReplay();
        return false;
    }
    // 3. The mode and control copies as they stand before the stop.
    const uint16_t mode = rec.ModeCopy;
    const uint16_t ctrl = std::atomic_ref<uint16_t>(rec.CtrlCopy).load(relaxed);
    // 4. A test pattern generator is switched off.
    if (rec.TestPatternMode) {
        rec.ModeCopy = static_cast<uint16_t>(rec.ModeCopy & ~0x40);
        WriteRegister(m, 0x8002, rec.ModeCopy);
    }
    // 5. Without the semaphore the status step repeats the stop.
    if (!TakeRegisterMutex(m, kRegisterWaitTries, kRegisterWaitMs)) {
        rec.StopRetry.store(1, relaxed);
        StopClaim[m].store(0, std::memory_order_release);
        return false;
    }
    // 6. Test modes left, the run bit cleared and bit 0 set (stopped).
    if (rec.ModeCopy & 3) WriteRegisterNoLock(m, 0x8002, static_cast<uint16_t>(mode & ~0x08));
    if (rec.ModeCopy & 0x10) {
        WriteRegisterNoLock(m, 0x8039, 0);
        WriteRegisterNoLock(m, 0x8002, static_cast<uint16_t>(mode & ~0x18));
    }
    WriteRegisterNoLock(m, 0x8007, static_cast<uint16_t>(ctrl & ~0x0002));
    const uint16_t stopped = static_cast<uint16_t>((ctrl | 0x0001) & ~0x0802);
    std::atomic_ref<uint16_t>(rec.CtrlCopy).store(stopped, relaxed);
    WriteRegisterNoLock(m, 0x8007, stopped);
    ReleaseRegisterMutex(m);
    // 7. The scalers halt with the module.
    HaltScalers(m);
    // 8. A stop that another caller finished meanwhile ends here.
    if (rec.ModuleStopped.load(relaxed)) return false;
    // 9. The elapsed time added, the module marked stopped and reading out.
    gRun.AccumRealTime[m] += static_cast<double>(RunClockMs() - gRun.RunStartClock[m]) / 1000.0;
    rec.ModuleStopped.store(1, relaxed);
    std::atomic_ref<uint32_t> state(gStatus[m].state);
    state.fetch_or(StatusState::ReadingOut, relaxed);
    std::atomic_ref<double>(gStatus[m].realtime).store(gRun.AccumRealTime[m], relaxed);
    gRun.RealTimeBase[m] = 0;
    return true;
}

// The rest of the stop: the status stream, the minimum-rate pause and the
// inputs' edge enables.
void FinishStop(int m)
{
    ModuleRecord& rec = gModuleRecord[m];
    // The status stream off.
    SetStreamStatus(m, 0);
    // The pause is a plain sleep off the user-interface thread.
    if (gModule[m].MIN_RATE) {
        const uint32_t programmed = ModuleProgramCount[m].load(relaxed);
        if (!OnUiThread()) std::this_thread::sleep_for(std::chrono::milliseconds(180));
        else if (m == 0) ShowWaitInfo(180, nullptr);
        else ShowWaitInfoSlot(180, nullptr, m);
        // Messages flowed during the pause: the run may have ended and the module been
        // programmed for the next one (the GO-Line arms it again at the end of a run). Its
        // minimum-rate bits and input enables are then the new run's.
        if (ModuleProgramCount[m].load(relaxed) != programmed) return;
        WriteRegister(m, 0x8009, static_cast<uint16_t>(rec.MemCtrlSetup & ~0x0006));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The inputs' edge enables off.
    rec.DacCtrlCopy = static_cast<uint16_t>(rec.DacCtrlCopy & ~0x8000);
    WriteRegister(m, 0x800B, rec.DacCtrlCopy);
    rec.InputCtrlCopies[0] = static_cast<uint16_t>(rec.InputCtrlCopies[0] & 0xFF00);
    WriteRegister(m, 0x800C, rec.InputCtrlCopies[0]);
    rec.InputCtrlCopies[1] = 0;
    WriteRegister(m, 0x800D, 0);
    rec.DacCtrlCopy = static_cast<uint16_t>(rec.DacCtrlCopy & 0xFF00);
    WriteRegister(m, 0x800B, rec.DacCtrlCopy);
}

} // namespace

void StopModulesTogether(uint32_t modules)
{
    // Every module of the set, and with "any preset stops all" every other module of their
    // systems, is stopped in hardware and takes its real time before any of them pauses for its
    // minimum rate: modules that stop together end with the same time and sweeps.
    bool stopped[kMaxModules] = {};
    bool any = false;
    for (int m = 0; m < kMaxModules; ++m)
        if ((modules >> m & 1) && ValidModule(m)) any |= stopped[m] = StopInHardware(m);
    if (!any) return;
    if (PresetStopsAll())
        for (int m = 0; m < kMaxModules; ++m)
            for (int n = 0; stopped[m] && n < kMaxModules; ++n)
                if (!stopped[n] && SameSystem(m, n)) stopped[n] = StopInHardware(n);
    for (int m = 0; m < kMaxModules; ++m)
        if (stopped[m]) FinishStop(m);
    // The digital outputs follow the stopped state.
    UpdateDigOutputs();
}
