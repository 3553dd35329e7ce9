#include "ModuleProgram.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "CalibrationState.h"
#include "DeviceFunctions.h"
#include "EvalState.h"
#include "Hardware.h"
#include "HardwareClock.h"
#include "HardwareCommon.h"
#include "RegisterMutex.h"
#include "Scalers.h"
#include "TimeBase.h"
#include "TimePatch.h"
#include "ModuleRegisters.h"

std::atomic<uint32_t> HwCalibRunning;
std::atomic<uint32_t> MeasureCalibRunning;
uint32_t CalibrationHoldsGate;
int32_t OffsetStage;
int32_t OffsetResults[9];
uint16_t HardwareDelayWords[4][4];

namespace {

// Registers (written at 0x8000 + n).
constexpr uint16_t kSync1 = 0x8021;
constexpr uint16_t kSync2 = 0x8022;
constexpr uint16_t kRtPreset = 0x8025;
constexpr uint16_t kLtPreset = 0x8028;
constexpr uint16_t kTestPattern = 0x8039;
constexpr uint16_t kInputEnable = 0x803A;
constexpr uint16_t kScalerGoWatch = 0x8051;
constexpr uint16_t kScalerArm = 0x8054;
constexpr uint16_t kScalerLoad = 0x8055;
// The copies of the scaler registers 0x51, 0x54 and 0x55 in ScalerCopies.
constexpr int kCopy51 = 1, kCopy54 = 4, kCopy55 = 5;

constexpr uint64_t kMax48 = (1ull << 48) - 1;
constexpr uint16_t kPllReference = 6;      // sync output source: the PLL reference clock
constexpr int kModel4 = 4, kModel5 = 5, kModel6 = 6;
constexpr int kFifoPolls = 30;
constexpr int kFifoPollMs = 10;
constexpr int64_t kDrainMs = 2000;
constexpr uint32_t kDrainBuffer = 1024;

bool HasCounters(int m) { return (gModuleRecord[m].Capabilities & kCounters) != 0; }
uint32_t Bit(uint32_t word, int n) { return (word >> n) & 1u; }

// A time in periods as a count of half-ticks' base: trunc(x) for x in 0..2^47, 0 for a
// negative or not-a-number value.
uint64_t TruncTicks(double x)
{
    if (!(x >= 1.0)) return 0;
    return x >= 0x1p47 ? (1ull << 47) : static_cast<uint64_t>(x);
}

uint64_t Limit48(unsigned __int128 v) { return v > kMax48 ? kMax48 : static_cast<uint64_t>(v); }

// The edge of one input in the rising (0x0C) and falling (0x0D) registers by the edge code of
// its threshold word (bits 14-15): 0 falling only, 1 rising only, 2 or 3 both.
void SetEdge(uint16_t& rising, uint16_t& falling, int bit, uint32_t word)
{
    const uint32_t code = (word >> 14) & 3;
    if (code != 0) rising |= static_cast<uint16_t>(1u << bit);
    if (code != 1) falling |= static_cast<uint16_t>(1u << bit);
}

// Threshold words of inputs 1..8: vdac0..vdac5, then the module's words 7 and 8.
uint32_t ThresholdWord(int m, int k)
{
    return k < 6 ? gTav[m].vdac[k] : gModuleRecord[m].Thresholds[k];
}

// Step 6 of the programming: first channel, sweep end and hold-off end.
void ProgramTimes(int m)
{
    ModuleRecord& rec = gModuleRecord[m];
    TAVSetting& tav = gTav[m];
    rec.FirstChanTime = Limit48(static_cast<unsigned __int128>(TruncTicks(tav.fstchan)) * 2 + 1);
    WriteFirstChanRegs(m);
    uint64_t v = MaxTimeValue(m, tav, gSetting[m]);
    if (tav.sweepmode & SweepMode::TimeDiff) {
        if (gModule[m].lstchan >= 0 && static_cast<uint64_t>(gModule[m].lstchan) >= v) v = static_cast<uint64_t>(gModule[m].lstchan);
        else gModule[m].lstchan = static_cast<int64_t>(v);
    }
    rec.SweepEndTime = Limit48(static_cast<unsigned __int128>(v) * 2 + 1);
    WriteSweepEndRegs(m);
    const double fpll = PllValueToFreq(gModule[m].PllValue);
    const double period = fpll > 0 ? 6.4e10 / fpll : 0;
    const uint64_t hold = period > 0 ? TruncTicks(tav.holdafter / period) : 0;
    rec.HoldOffEndTime = Limit48(static_cast<unsigned __int128>(rec.SweepEndTime) + 2 * static_cast<unsigned __int128>(hold));
    WriteHoldOffRegs(m);
}

struct InputControl {
    uint16_t rising = 0, falling = 0, extra = 0;
};

// Step 8: the input edges, and for model 6 the extra input-control bits and the 0x09 copies.
InputControl ProgramEdges(int m)
{
    ModuleRecord& rec = gModuleRecord[m];
    const uint32_t mode = gTav[m].sweepmode;
    const uint32_t vdac0 = gTav[m].vdac[0];
    InputControl c;
    if (mode & SweepMode::StartEvents) c.rising |= 0x8000;
    if (rec.ModelType == kModel6) {
        for (int k = 0; k < 7; ++k)
            if (!Bit(mode, 16 + k)) SetEdge(c.rising, c.falling, k, ThresholdWord(m, k + 1));
        if (!Bit(mode, 23)) SetEdge(c.rising, c.falling, 7, vdac0);
        if (mode & SweepMode::FirstChannelOption) {
            if (Bit(vdac0, 16)) c.rising |= 0x4000;
            c.extra |= (1u << 10) | (1u << 8);
            rec.MemCtrlCopy &= static_cast<uint16_t>(~0x4000);
            rec.MemCtrlSetup &= static_cast<uint16_t>(~0x4000);
        } else {
            c.rising |= 0x4000;
            if (Bit(vdac0, 16)) c.extra |= 1u << 9;
            c.extra |= 1u << 11;
            rec.MemCtrlCopy |= 0x4000;
            rec.MemCtrlSetup |= 0x4000;
        }
        WriteRegister(m, kMemCtrl, rec.MemCtrlCopy);
    } else {
        if (Bit(vdac0, 16)) c.rising |= 0x4000;
        if (mode & SweepMode::StartSpectrum) SetEdge(c.rising, c.falling, 0, vdac0);
        else if (mode & SweepMode::StartEvents) (Bit(vdac0, 16) ? c.rising : c.falling) |= 1;
        if (!Bit(mode, 16)) SetEdge(c.rising, c.falling, 1, gTav[m].vdac[1]);
        if (rec.ModelType != kModel5) {
            for (int k = 2; k < 8; ++k)
                if (!Bit(mode, 15 + k)) SetEdge(c.rising, c.falling, k, ThresholdWord(m, k));
        }
    }
    if (rec.TestFlags & 3) c.rising = c.falling = 0;
    rec.InputCtrlCopies[0] = c.rising;
    rec.InputCtrlCopies[1] = c.falling;
    WriteRegister(m, kRisingEdges, c.rising);
    WriteRegister(m, kFallingEdges, c.falling);
    return c;
}

// Step 11: the test modes.
void ProgramTestModes(int m)
{
    ModuleRecord& rec = gModuleRecord[m];
    if (rec.TestFlags & 2) {
        rec.ModeCopy = static_cast<uint16_t>(0x10 | ((rec.TestFlags & 4) ? 0x20 : 0));
        WriteRegister(m, kTestPattern, static_cast<uint16_t>(rec.TestPattern));
    } else if (rec.TestFlags & 1) {
        switch (rec.TestPattern) {
        case 1: rec.ModeCopy = 2; break;
        case 2: rec.ModeCopy = 3; break;
        case 3: rec.ModeCopy = 1; break;
        default: rec.TestFlags = 0; rec.ModeCopy = 0; break;
        }
        if (!(rec.TestFlags & 4)) rec.ModeCopy |= 4;
        WriteRegister(m, kTestPattern, 0);
    } else {
        rec.ModeCopy = 0;
        WriteRegister(m, kTestPattern, 0);
    }
}

// The bytes of one read of the FIFO: the minimum transfer, never less than the buffer the
// reset reads into.
uint32_t DrainChunk(int m)
{
    return std::max(gModuleRecord[m].MinTransfer, kDrainBuffer);
}

} // namespace

uint64_t FifoDrainLimit(int module)
{
    // Without DDR memory the module's own FIFO (2944 words of 8 bytes, taken as 32 KiB); the
    // DDR memory of size code k holds 2^(k-1) GiB.
    const uint32_t code = ValidModule(module) ? gModuleRecord[module].MemorySize : 0;
    if (code == 0) return 32768;
    return (1ull << 30) << std::min<uint32_t>(code - 1, 4);
}

int SetModuleHardware(int module, int)
{
    // 1. Nothing is programmed in test-only mode.
    if (gIni.testonly == 1 || !ValidModule(module)) return 0;
    const int m = module;
    ModuleProgramCount[m].fetch_add(1, std::memory_order_relaxed);
    ModuleRecord& rec = gModuleRecord[m];
    TAVSetting& tav = gTav[m];
    const ScSetting& sc = gScSetting[m];
    // 2. An absent module still gets its time patch.
    if (rec.Absent) UpdateTimePatch(m, tav, gSetting[m]);
    // 3. The scaler registers.
    if (HasCounters(m)) WriteScalerRegs(m);
    // 4. Stopped: run bit clear, bit 0 set.
    uint16_t ctrl = Shadow(m, 7);
    if (tav.digio & (1u << 9)) ctrl |= 0x80;
    ctrl = static_cast<uint16_t>((ctrl & ~2u) | 1u);
    if (HasCounters(m)) ctrl = static_cast<uint16_t>(sc.scpresetena ? ctrl | 0x100 : ctrl & ~0x100u);
    WriteCopy(m, kControl, rec.CtrlCopy, ctrl);
    // 5. The sweep preset registers, and the sweep count cleared.
    WriteSweepPresetRegs(m);
    rec.SweepCount = 0;
    // 6. Range, offsets and time registers.
    ProgramTimes(m);
    // 7. The two sync outputs; a PLL reference on either turns the reference clock output on.
    rec.Reg21Copy = static_cast<uint16_t>(tav.syncout & 0xFF);
    rec.Reg22Copy = static_cast<uint16_t>((tav.syncout >> 8) & 0xFF);
    if (rec.Reg21Copy == kPllReference || rec.Reg22Copy == kPllReference) {
        rec.RefClockCopy |= 0x10;
        WriteRegister(m, kRefClock, rec.RefClockCopy);
    }
    WriteRegister(m, kSync1, rec.Reg21Copy);
    WriteRegister(m, kSync2, rec.Reg22Copy);
    // 8. The inputs' edges.
    const InputControl edges = ProgramEdges(m);
    // 9. The enabled inputs.
    uint16_t input;
    if (rec.ModelType == kModel6) input = static_cast<uint16_t>(~(tav.sweepmode >> 16) & 0xFF);
    else input = static_cast<uint16_t>(~((tav.sweepmode >> 15) & 0xFE) & 0xFF);
    if (!MeasureCalibRunning.load(std::memory_order_relaxed)) input |= 0x8000;
    if (rec.ModelType == kModel6) {
        input |= edges.extra;
        if (tav.sweepmode & SweepMode::SoftwareStart) input |= 1u << 13;
    } else {
        input |= 0x500;
    }
    if (rec.TestFlags & 3) input = 0;
    rec.DacCtrlCopy = input;
    // 10. The input enables (model 5 has its two inputs on bits 1 and 4).
    uint16_t enable = input & 0xFF;
    if (rec.ModelType == kModel5) enable = static_cast<uint16_t>((Bit(input, 0) << 1) | (Bit(input, 1) << 4));
    WriteCopy(m, kInputEnable, rec.AuxCopy, enable);
    // 11. The test modes.
    ProgramTestModes(m);
    // 12. The input control, with the first-channel variant bit of model 6.
    const bool variantClear = rec.ModelType == kModel6 && !(tav.sweepmode & SweepMode::FirstChannelOption);
    WriteRegister(m, kInputCtrl, variantClear ? static_cast<uint16_t>(rec.DacCtrlCopy | 0x100) : rec.DacCtrlCopy);
    // 13. - 14.
    UpdateTimePatch(m, tav, gSetting[m]);
    WriteRegister(m, kTimePatch, static_cast<uint16_t>(rec.time_patch & 0xFD));
    WriteRegister(m, kTagMask, rec.TagMask);
    // 15. Module A's digital outputs.
    if (m == 0) UpdateDigOutputs();
    return 0;
}

void SetupModuleCounters(int module)
{
    if (!ValidModule(module)) return;
    const int m = module;
    ModuleRecord& rec = gModuleRecord[m];
    const TAVSetting& tav = gTav[m];
    const ScSetting& sc = gScSetting[m];
    // 1. The clock control copy: 100 ps, one decoder, low-pass filter.
    uint16_t clock = 0x20;
    if (tav.sweepmode & SweepMode::Res100ps) clock |= 0x8000;
    if (tav.sweepmode & SweepMode::OneDecoder) clock |= 0x4000;
    if (gIni.lowpass) clock |= 0x2000;
    rec.ClockCtrlCopy = clock;
    // 2. The control register with the sweep preset loaded.
    const bool sweepPreset = (tav.prena & PresetEnable::Sweeps) != 0;
    uint16_t ctrl = rec.CtrlCopy;
    if ((tav.digio & (1u << 10)) && sweepPreset) ctrl = static_cast<uint16_t>((ctrl | 0x40) & ~0x20u);
    else ctrl &= static_cast<uint16_t>(~0x60u);
    ctrl &= static_cast<uint16_t>(~0x10u);
    WriteRegister(m, kControl, ctrl);
    // Loading the sweep preset leaves bit 4 set in the copy and in the armed value: the status
    // step tests it with status bit 12 to stop the module at its preset.
    if (sweepPreset) {
        ctrl |= 0x10;
        WriteRegister(m, kControl, ctrl);
    }
    // 3. Control bit 0 as test flag 2 asks.
    ctrl = static_cast<uint16_t>((rec.TestFlags & 2) ? ctrl | 1 : ctrl & ~1u);
    WriteRegister(m, kControl, ctrl);
    // 4. The module's events are accepted from now on.
    gEval.AcceptEvents[m].store(1, std::memory_order_relaxed);
    // 5. The armed control value, written by ArmModule.
    ctrl = static_cast<uint16_t>((ctrl & ~0x80u) | 2);
    if (tav.digio & (1u << 8)) ctrl |= 0x20;
    ctrl = static_cast<uint16_t>(sc.scarm == 63 ? ctrl | 0x800 : ctrl & ~0x800u);
    ctrl = static_cast<uint16_t>(sc.scpresetena ? ctrl | 0x100 : ctrl & ~0x100u);
    ctrl = static_cast<uint16_t>(rec.RtPresetEna ? ctrl | 0x400 : ctrl & ~0x400u);
    ctrl = static_cast<uint16_t>(rec.LtPresetEna ? ctrl | 0x200 : ctrl & ~0x200u);
    rec.CtrlCopy = ctrl;
    // 6. The scalers' go/watch, load and arm registers.
    WriteCopy(m, kScalerGoWatch, rec.ScalerCopies[kCopy51], static_cast<uint16_t>((sc.scgowatch & 63) << 8));
    WriteRegister(m, kScalerLoad, static_cast<uint16_t>(rec.ScalerCopies[kCopy55] | 0x3F00));
    WriteRegister(m, kScalerLoad, rec.ScalerCopies[kCopy55]);
    WriteRegister(m, kScalerArm, static_cast<uint16_t>(rec.ScalerCopies[kCopy54] | 0x8000));
    WriteRegister(m, kScalerArm, rec.ScalerCopies[kCopy54]);
}

void ResetModuleFifo(int module)
{
    if (!PresentModule(module)) return;
    const int m = module;
    ModuleRecord& rec = gModuleRecord[m];
    // From its "readout off" to the last write of control 0 the reset is one sequence: the flush
    // pulse and the status stream, which write control 0 from its copy, wait for it.
    std::unique_lock<std::mutex> control0(Control0Lock(m));
    // 1. Control 0 from the server's own copy: register 0 reads as the board id.
    const uint16_t c0 = rec.Ctrl0Copy;
    int status;
    ReadRegister(m, 1, &status);
    const uint16_t mem = ReadOrShadow(m, 9);
    WriteRegister(m, kMemCtrl, static_cast<uint16_t>(mem & ~6u));
    // 2. The clock control's bits 0xC8 set for the reset of the FIFO.
    WriteRegister(m, kClockCtrl, static_cast<uint16_t>(rec.ClockCtrlCopy | 0xC8));
    HardwareDelayMs(kFifoPollMs);
    // 3. Control 0: readout off, reset pulsed; the clock control restored.
    WriteRegister(m, kCtrl0, static_cast<uint16_t>(c0 & ~1u));
    WriteRegister(m, kCtrl0, static_cast<uint16_t>((c0 & ~1u) | 8));
    HardwareDelayMs(kFifoPollMs);
    WriteRegister(m, kClockCtrl, rec.ClockCtrlCopy);
    HardwareDelayMs(kFifoPollMs);
    WriteRegister(m, kCtrl0, static_cast<uint16_t>(c0 & ~9u));
    // 4. - 5. The memory reports ready (status 0 bit 14).
    ReadRegister(m, 1, &status);
    uint16_t s0 = ReadOrShadow(m, 6);
    for (int i = 0; i < kFifoPolls && !(s0 & 0x4000); ++i) {
        HardwareDelayMs(kFifoPollMs);
        s0 = ReadOrShadow(m, 6);
    }
    if (!(s0 & 0x4000)) {
        WriteRegister(m, kClockCtrl, static_cast<uint16_t>(rec.ClockCtrlCopy | 1));
        HardwareDelayMs(kFifoPollMs);
        WriteRegister(m, kClockCtrl, rec.ClockCtrlCopy);
        s0 = ReadOrShadow(m, 6);
        for (int i = 0; i < kFifoPolls && !(s0 & 0x4000); ++i) {
            HardwareDelayMs(kFifoPollMs);
            s0 = ReadOrShadow(m, 6);
        }
        HardwareDelayMs(kFifoPollMs);
    }
    // 6. The sweep preset registers again (at least one sweep).
    if (rec.HwSweepPreset == 0) rec.HwSweepPreset = 1;
    WriteSweepPresetRegs(m);
    // 7. Status 0 bit 12 set: clock control bit 7 pulsed to clear it.
    if (s0 & 0x1000) {
        WriteRegister(m, kClockCtrl, static_cast<uint16_t>(rec.ClockCtrlCopy | 0x80));
        rec.ClockCtrlCopy &= static_cast<uint16_t>(~0x80u);
        WriteRegister(m, kClockCtrl, rec.ClockCtrlCopy);
        ReadRegister(m, 6, &status);
    }
    // 8. Readout on.
    WriteCopy(m, kCtrl0, rec.Ctrl0Copy, static_cast<uint16_t>((c0 | 1) & ~8u));
    // 9. Data left in the FIFO is read and thrown away: at most the module's memory, and for
    // at most 2 s, so that a module that keeps delivering cannot hold the server here. Not while
    // the module's readout threads run: what the FIFO delivers after the reset belongs to the
    // run, and the readout takes it into the list file and the spectra.
    if (!ReadoutThreadsExist(m) && (ReadOrShadow(m, 1) & 8)) {
        std::vector<uint8_t> buffer(DrainChunk(m));
        const uint32_t chunk = rec.MinTransfer && rec.MinTransfer <= buffer.size() ? rec.MinTransfer : kDrainBuffer;
        const uint64_t limit = FifoDrainLimit(m);
        const int64_t deadline = HardwareNowMs() + kDrainMs;
        uint64_t drained = 0;
        for (;;) {
            uint32_t got = 0;
            const int r = ReadBulkData(m, buffer.data(), chunk, &got);
            if (r != 0 || got == 0) break;
            drained += got;
            if (drained >= limit || HardwareNowMs() >= deadline) break;
        }
        WriteRegister(m, kCtrl0, static_cast<uint16_t>(rec.Ctrl0Copy | 2));
        WriteRegister(m, kCtrl0, rec.Ctrl0Copy);
        uint32_t got = 0;
        ReadBulkData(m, buffer.data(), chunk, &got);
        ReadRegister(m, 1, &status);
    }
    control0.unlock();
    // 10. The FIFO-full flag cleared and the status read afresh.
    rec.FifoFullSeen = 0;
    ReadModuleStatus(m);
}

void ArmModule(int module)
{
    if (!ValidModule(module)) return;
    const int m = module;
    ModuleRecord& rec = gModuleRecord[m];
    const uint16_t r7 = rec.CtrlCopy, r5 = rec.ClockCtrlCopy;
    // 1. - 2. Test modes.
    if (rec.ModeCopy & 3) {
        rec.CtrlCopy = 1;
        WriteRegister(m, kControl, 1);
        WriteRegister(m, kMemCtrl, 0);
        WriteRegister(m, kMode, static_cast<uint16_t>(rec.ModeCopy | 8));
        return;
    }
    if (rec.ModeCopy & 0x10) {
        rec.CtrlCopy = 1;
        WriteRegister(m, kControl, 1);
        WriteRegister(m, kMode, rec.ModeCopy);
        return;
    }
    // 3. The counter presets, loaded by clock control bit 8.
    WriteRegister(m, kClockCtrl, r5);
    WriteCounterPresets(m);
    WriteRegister(m, kClockCtrl, static_cast<uint16_t>(r5 | 0x100));
    WriteRegister(m, kClockCtrl, rec.ClockCtrlCopy);
    // 4. The memory control's minimum-rate bits.
    if (gModule[m].MIN_RATE) rec.MemCtrlSetup |= 6;
    else rec.MemCtrlSetup &= static_cast<uint16_t>(~6u);
    WriteRegister(m, kMemCtrl, rec.MemCtrlSetup);
    // 5. A test pattern generator on.
    if (rec.TestPatternMode) WriteRegister(m, kMode, static_cast<uint16_t>(rec.ModeCopy | 0x40));
    // 6. The module runs.
    WriteRegister(m, kControl, r7);
    // 7. The inputs, the scalers and the status stream on.
    WriteRegister(m, kInputCtrl, rec.DacCtrlCopy);
    StartScalers(m);
    WriteRegister(m, kInputEnable, rec.AuxCopy);
    SetStreamStatus(m, gIni.streamstatus);
}

void DisarmModule(int module)
{
    if (!ValidModule(module)) return;
    if (ReplayOn()) return;
    ModuleRecord& rec = gModuleRecord[module];
    if (!TakeRegisterMutex(module, kRegisterWaitTries, kRegisterWaitMs)) {
        rec.StopRetry.store(1, std::memory_order_relaxed);
        return;
    }
    WriteRegisterNoLock(module, kControl, static_cast<uint16_t>(rec.CtrlCopy & ~2u));
    rec.CtrlCopy = static_cast<uint16_t>((rec.CtrlCopy | 1) & ~0x802u);
    WriteRegisterNoLock(module, kControl, rec.CtrlCopy);
    ReleaseRegisterMutex(module);
}

int WriteCounterPresets(int module)
{
    if (!ValidModule(module)) return 0;
    const ModuleRecord& rec = gModuleRecord[module];
    for (int i = 0; i < 3; ++i) {
        WriteRegister(module, static_cast<uint16_t>(kRtPreset + i), static_cast<uint16_t>(rec.RtPresetTicks >> (16 * i)));
        WriteRegister(module, static_cast<uint16_t>(kLtPreset + i), static_cast<uint16_t>(rec.LtPresetTicks >> (16 * i)));
    }
    return 0;
}

int ReadModuleStatus(int module)
{
    if (!ValidModule(module)) return 0;
    const int m = module;
    ModuleRecord& rec = gModuleRecord[m];
    // 1. The status registers under the register semaphore.
    const uint16_t previous = rec.Status1;
    if (!TakeRegisterMutex(m, kStatusWaitTries, kStatusWaitMs)) return 0;
    // 2. A failed read takes the shadow.
    int status = 0;
    auto read = [&](unsigned n) {
        const uint16_t v = ReadRegisterNoLock(m, n, &status);
        return status == 0 && v != 65535 ? v : Shadow(m, n);
    };
    rec.Status1 = read(1);
    rec.Status0 = read(6);
    // 3. Latch the counters.
    WriteRegisterNoLock(m, kStrobes, 2);
    WriteRegisterNoLock(m, kStrobes, 0);
    // 4. The read of the lowest word brings the other two into the shadow.
    auto counter = [&](unsigned low) {
        const uint64_t v = read(low);
        return (uint64_t{Shadow(m, low + 2)} << 32) | (uint64_t{Shadow(m, low + 1)} << 16) | v;
    };
    rec.SweepCount = counter(0x1C);
    rec.RealTimeCount = counter(0x25);
    rec.LiveTimeCount = counter(0x28);
    // 5. FIFO level in 8-byte words.
    if (gModule[m].DDR_USE) {
        rec.FifoLevel = (uint32_t{read(0x20)} << 16) | Shadow(m, 0x1F);
    } else if (rec.Status1 & 2) {
        rec.FifoLevel = 1024;
    } else if ((rec.Status1 & 1) && !(previous & 1)) {
        rec.FifoLevel = 2944;
    } else {
        rec.FifoLevel = 0;
    }
    // 6. The semaphore released.
    ReleaseRegisterMutex(m);
    return status;
}
