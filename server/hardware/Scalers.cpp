// The scalers of the modules: the blocks "KORV_CNT_%d" that the ratemeter maps, the counters'
// registers, their offsets and the scaler clock. The block is written by the user-interface
// thread and by the module's readout thread (ReadScalers) without a lock: word 19 tells the
// ratemeter that a rewrite is under way, and every word is one 64-bit store.
#include "Scalers.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "DataLib.h"
#include "Hardware.h"
#include "Messages.h"
#include "ModuleRecord.h"
#include "RegisterMutex.h"
#include "ScalerRules.h"
#include "SectionSeam.h"
#include "Settings.h"
#include "SettingsPlatform.h"
#include "SettingValues.h"
#include "ShellState.h"
#include "UsbTransport.h"
#include "WaitInfo.h"

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr int kMessageMs = 3000;

int64_t SystemClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool ValidScalerModule(int m) { return m >= 0 && m < kMaxModules; }

ScalerBlock* Block(int m) { return gShell.ScalerBlocks[m]; }

void Put(ScalerBlock* block, int word, int64_t value)
{
    if (block) std::atomic_ref<int64_t>(block->word[word]).store(value, relaxed);
}

int64_t Get(const ScalerBlock* block, int word)
{
    return block ? std::atomic_ref<int64_t>(const_cast<int64_t&>(block->word[word])).load(relaxed) : 0;
}

uint16_t& Copy(int m, int index) { return gModuleRecord[m].ScalerCopies[index]; }

void WriteCopy(int m, uint16_t address, int index) { WriteRegister(m, address, Copy(m, index)); }

void PublishSetting(int m)
{
    if (gRovud.SetScSetting) gRovud.SetScSetting(&gScSetting[m], m);
}

void ClearStrobe(int m)
{
    WriteRegister(m, kScalerClearReg, static_cast<uint16_t>(Copy(m, kScCopy55) | kScalerClearStrobe));
    WriteCopy(m, kScalerClearReg, kScCopy55);
}

// Register 7 without its count bit: the counters stop.
void StopCounting(int m)
{
    std::atomic_ref<uint16_t> ctrl(gModuleRecord[m].CtrlCopy);
    const uint16_t value = static_cast<uint16_t>(ctrl.load(relaxed) & ~kScalerCountBit);
    ctrl.store(value, relaxed);
    WriteRegister(m, 0x8007, value);
}

bool AllCountersEnabled(const ScSetting& sc) { return (sc.scarm & kScalerCounterMask) == kScalerCounterMask; }

void RecomputeTimebase(int m)
{
    gShell.ScalerTimebase[m] = ScalerTimebaseFor(gModule[m].PllValue, gShell.ScalerTimebase[m]);
}

void SetDefaults(ScSetting& sc)
{
    std::memset(&sc.scstamp, 0, offsetof(ScSetting, reserved60));
    sc.sccontrl = 6;
    sc.scgatepol = 255;
    sc.scupdaterate = 500;
    sc.scalnum = 8;
    for (int n = 0; n < kScalerCounterCount; ++n) std::snprintf(sc.scname[n], sizeof sc.scname[n], "SCALER %d", n + 1);
}

} // namespace

int64_t (*gScalerClockMs)() = SystemClockMs;

int CreateScalerMemory()
{
    int created = 0;
    for (int m = 0; m < ModuleCount(); ++m) {
        SetDefaults(gScSetting[m]);
        if (!gShell.ScalerBlocks[m]) {
            char name[32];
            std::snprintf(name, sizeof name, kScalerSectionFmt, m);
            void* section = CreateNamedSection(name, kScalerSectionBytes);
            void* view = section ? MapNamedSection(section, kScalerSectionBytes) : nullptr;
            if (!view) {
                // That module goes without a block; every writer skips a missing one.
                if (section) CloseNamedSection(section);
                char text[96];
                std::snprintf(text, sizeof text, "Scaler memory of module %c could not be created!", 'A' + m);
                ShowWaitInfo(kMessageMs, text);
            } else {
                gShell.ScalerSections[m] = section;
                gShell.ScalerBlocks[m] = static_cast<ScalerBlock*>(view);
                ++created;
            }
        }
        ScInfo& info = gScInfo[m];
        for (int k = 0; k < 4; ++k) info.scrbar[k] = k;
        if (gRovud.SetScInfo) gRovud.SetScInfo(&info, m);
    }
    return created;
}

void FreeScalerMemory()
{
    for (int m = kMaxModules - 1; m >= 0; --m) {
        if (gShell.ScalerBlocks[m]) UnmapNamedSection(gShell.ScalerBlocks[m]);
        if (gShell.ScalerSections[m]) CloseNamedSection(gShell.ScalerSections[m]);
        gShell.ScalerBlocks[m] = nullptr;
        gShell.ScalerSections[m] = nullptr;
    }
}

void SetScalerTimebase(int m)
{
    if (!ValidScalerModule(m)) return;
    RecomputeTimebase(m);
    NotifyRatemeter();
}

void WriteScalerRegs(int m)
{
    if (!ValidScalerModule(m)) return;
    ScSetting& sc = gScSetting[m];
    // 1. 2.
    sc.sccontrl = ScalerControlWord(sc);
    ScalerRegisterImages(sc, sc.sccontrl, gModuleRecord[m].ScalerCopies);
    // 3. The six scaler registers from their copies.
    WriteCopy(m, kScalerCtrlReg, kScCopy50);
    WriteCopy(m, kScalerGoReg, kScCopy51);
    WriteCopy(m, kScalerGateReg, kScCopy52);
    WriteCopy(m, kScalerPolarityReg, kScCopy53);
    WriteCopy(m, kScalerPresetReg, kScCopy54);
    WriteCopy(m, kScalerClearReg, kScCopy55);
    // 4. The presets of counters 5 and 6 that are enabled.
    const uint64_t presets[2] = {sc.scpreset1, sc.scpreset2};
    for (int k = 0; k < 2; ++k) {
        if (!(sc.scpresetena & (1u << k))) continue;
        uint16_t words[3];
        ScalerPresetWords(presets[k], words);
        for (int w = 0; w < 3; ++w) WriteRegister(m, static_cast<uint16_t>(kScalerPreset5Reg + 3 * k + w), words[w]);
    }
    // 5. The counters cleared and the presets loaded.
    ClearStrobe(m);
    WriteRegister(m, kScalerPresetReg, static_cast<uint16_t>(Copy(m, kScCopy54) | kScalerLoadStrobe));
    WriteCopy(m, kScalerPresetReg, kScCopy54);
    // 6. The counts so far move into the offsets: the counters start again from 0.
    ScalerBlock* block = Block(m);
    for (int i = 0; i < kScalerCounterCount; ++i) {
        if (!(sc.scarm & (1u << i))) continue;
        sc.scoffset[i] += static_cast<double>(Get(block, ScalerWord::counter + i));
        Put(block, ScalerWord::counter + i, 0);
        Put(block, ScalerWord::counteroffset + i, TruncToInt64(sc.scoffset[i]));
    }
    // 7. The setting published, the time base recomputed, the ratemeter told.
    PublishSetting(m);
    RecomputeTimebase(m);
    NotifyRatemeter();
}

void InitScalers(int m)
{
    if (!ValidScalerModule(m)) return;
    ScSetting& sc = gScSetting[m];
    // 1. Every counter's go bit off.
    Copy(m, kScCopy51) = static_cast<uint16_t>(Copy(m, kScCopy51) & ~kScalerCounterMask);
    WriteCopy(m, kScalerGoReg, kScCopy51);
    // 2. With all counters enabled the module's counting stops.
    if (AllCountersEnabled(sc)) StopCounting(m);
    // 3. The counters cleared.
    ClearStrobe(m);
    // 4. The block's counters, clock and offsets at 0.
    ScalerBlock* block = Block(m);
    for (int w = ScalerWord::counter; w <= ScalerWord::clock; ++w) Put(block, w, 0);
    for (int w = ScalerWord::counteroffset; w <= ScalerWord::clockoffset; ++w) Put(block, w, 0);
    for (double& offset : sc.scoffset) offset = 0.0;
    gShell.ScalerLastRead[m] = 0.0;
    // 5. The setting published and read back, the ratemeter told.
    PublishSetting(m);
    ReadScalers(m);
    NotifyRatemeter();
}

void ClearScalers(int m)
{
    if (!ValidScalerModule(m)) return;
    ModuleRecord& rec = gModuleRecord[m];
    rec.RealTimeCount = 0;
    rec.LiveTimeCount = 0;
    rec.RealTimeOffset = 0;
    rec.LiveTimeOffset = 0;
    gShell.ScalerLastRead[m] = 0.0;
    ScalerBlock* block = Block(m);
    Put(block, ScalerWord::clock, 0);
    Put(block, ScalerWord::clockoffset, 0);
    gScSetting[m].scoffset[kScRtimeOffset] = 0.0;
    PublishSetting(m);
    ReadScalers(m);
    NotifyRatemeter();
}

void StartScalers(int m)
{
    if (!ValidScalerModule(m)) return;
    ScSetting& sc = gScSetting[m];
    // 1. The start time of the scalers.
    const double start = static_cast<double>(gScalerClockMs());
    gShell.scrtstart[m] = start;
    // 2. The clock offset and clock word of the block from the start time.
    sc.scoffset[kScRtimeOffset] -= start;
    ScalerBlock* block = Block(m);
    Put(block, ScalerWord::clockoffset, TruncToInt64(sc.scoffset[kScRtimeOffset]));
    Put(block, ScalerWord::clock, static_cast<int64_t>(start));
    sc.scrunning = 1;
    // 3. The armed counters go.
    if (sc.scarm & kScalerCounterMask) {
        WriteCopy(m, kScalerGoReg, kScCopy51);
        PublishSetting(m);
        NotifyRatemeter();
    }
}

void HaltScalers(int m)
{
    if (!ValidScalerModule(m)) return;
    ScSetting& sc = gScSetting[m];
    // 1. With all counters enabled the module's counting stops.
    if (sc.scrunning && AllCountersEnabled(sc)) StopCounting(m);
    // 2. The counters read once more, the ratemeter told.
    ReadScalers(m);
    NotifyRatemeter();
    // 3. The time of this run goes into the offset; the clock word rests at 0.
    ScalerBlock* block = Block(m);
    Put(block, ScalerWord::updating, 1);
    sc.scrunning = 0;
    sc.scoffset[kScRtimeOffset] += static_cast<double>(Get(block, ScalerWord::clock));
    Put(block, ScalerWord::clockoffset, TruncToInt64(sc.scoffset[kScRtimeOffset]));
    Put(block, ScalerWord::clock, 0);
    gShell.ScalerLastRead[m] = 0.0;
    PublishSetting(m);
    NotifyRatemeter();
    Put(block, ScalerWord::updating, 0);
}

void ReadScalers(int m)
{
    if (!ValidScalerModule(m)) return;
    const ScSetting& sc = gScSetting[m];
    ScalerBlock* block = Block(m);
    ModuleRecord& rec = gModuleRecord[m];
    // 1. 2.
    Put(block, ScalerWord::updating, 1);
    if (sc.scrunning) {
        gShell.ScalerLastRead[m] = static_cast<double>(gScalerClockMs());
        Put(block, ScalerWord::clock, static_cast<int64_t>(gShell.ScalerLastRead[m]));
    }
    // 3. Latch, read the enabled counters, release the latch, all under the semaphore.
    const uint32_t armed = sc.scarm & kScalerCounterMask;
    if (armed) {
        // The flag stays up until a later read gets the semaphore.
        if (!TakeRegisterMutex(m, kStatusWaitTries, kStatusWaitMs)) return;
        const uint16_t ctrl = Copy(m, kScCopy50);
        WriteRegisterNoLock(m, kScalerCtrlReg, static_cast<uint16_t>(ctrl | kScalerLatchBit));
        for (int i = 0; i < kScalerCounterCount; ++i) {
            if (!(armed & (1u << i))) continue;
            const unsigned low = kScalerFirstCounterReg + 3 * i;
            uint16_t part[3];
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned reg = low + k;
                int status;
                if (ScalerRegisterRead(reg, low)) part[k] = ReadRegisterNoLock(m, reg, &status);
                else part[k] = std::atomic_ref<uint16_t>(rec.RegisterShadow[reg]).load(relaxed);
            }
            Put(block, ScalerWord::counter + i, ScalerCounterValue(i, part[0], part[1], part[2]));
        }
        WriteRegisterNoLock(m, kScalerCtrlReg, ctrl);
        ReleaseRegisterMutex(m);
    }
    // 4. The block's times, the update flag cleared first.
    Put(block, ScalerWord::updating, 0);
    const double timebase = gShell.ScalerTimebase[m];
    Put(block, ScalerWord::realtime, ScalerTimeMs(rec.RealTimeCount, rec.RealTimeOffset, timebase));
    Put(block, ScalerWord::livetime, ScalerTimeMs(rec.LiveTimeCount, rec.LiveTimeOffset, timebase));
}
