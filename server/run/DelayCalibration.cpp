// The hardware input-delay calibration: the module measures the delays of its stop inputs
// itself; the server checks their spread and keeps the result as the module's 100 ps delay
// words.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "CalibrationState.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "HardwareClock.h"
#include "HardwareCommon.h"
#include "RunFlags.h"
#include "SpectrumMemory.h"
#include "SystemRun.h"
#include "ModuleRegisters.h"

namespace {

constexpr unsigned kDelayResult = 0x40;
constexpr uint16_t kCalibStart = 8;
constexpr uint16_t kCalibAbort = 16;
constexpr uint16_t kCalibDone = 1u << 3;
constexpr uint16_t kCalibError = 1u << 1;
constexpr uint32_t kCalibSweepMode = 0xA080;
constexpr int kPolls = 20;
constexpr int kPollMs = 50;
constexpr int kMaxSpread = 12;
constexpr int kMessageMs = 3000;

} // namespace

uint32_t DisableMissingInputs(int m, uint32_t mode)
{
    const int inputs = gModule[m].tofnum;
    switch (gModuleRecord[m].ModelType) {
    case 4:
        for (int k = std::max(inputs, 1); k <= 7; ++k) mode |= 1u << (15 + k);
        break;
    case 6:
        for (int k = std::max(inputs + 1, 1); k <= 8; ++k) mode |= 1u << (15 + k);
        break;
    case 5: mode |= 0x7E0000; break;
    default: break;
    }
    return mode;
}

namespace {

// The settings the calibration changes, as they were.
struct KeptSettings {
    uint32_t range;
    int32_t roiMax;
    double first, hold;
    uint32_t mode, prena, rtPreset, ltPreset;
};

// The registers the calibration changes, as they were.
struct KeptRegisters {
    uint16_t patch, input, clock, mem;
};

// The calibration's settings: its sweep mode (100 ps only on a module that has both
// resolutions; one that has not loses the bit for good), no presets, no window offsets, 2048
// channels.
KeptSettings CalibrationSettings(int m, ModuleRecord& rec)
{
    TAVSetting& tav = gTav[m];
    SettingData& first = gSetting[m];
    KeptSettings kept{first.range, first.roimax, tav.fstchan, tav.holdafter,
                      tav.sweepmode, tav.prena, rec.RtPresetEna, rec.LtPresetEna};
    uint32_t mode = kCalibSweepMode;
    if (kept.mode & SweepMode::Res100ps) {
        if (rec.Can80ps) {
            mode |= SweepMode::Res100ps;
        } else {
            kept.mode &= ~SweepMode::Res100ps;
            tav.sweepmode = kept.mode;
            SetModuleHardware(m, 0);
        }
    }
    if (rec.ModelType == 6) mode |= SweepMode::FirstChannelOption;
    tav.sweepmode = DisableMissingInputs(m, mode);
    rec.RtPresetEna = rec.LtPresetEna = 0;
    tav.prena = 0;
    tav.fstchan = 0;
    tav.holdafter = 0;
    first.range = 2048;
    return kept;
}

// The time patch on, every input on, the preset taps (shifted for the module's speed) in the
// delay registers, the calibration clock and no memory.
KeptRegisters CalibrationRegisters(int m, int shift)
{
    KeptRegisters kept{};
    kept.patch = ReadOrShadow(m, 0x0F);
    WriteRegister(m, kTimePatch, 1);
    kept.input = ReadOrShadow(m, 0x0B);
    WriteRegister(m, kInputCtrl, 0x85FF);
    for (int i = 0; i < 4; ++i) WriteRegister(m, static_cast<uint16_t>(kDelayTaps + i), static_cast<uint16_t>(0x1E1Eu << shift));
    kept.clock = ReadOrShadow(m, 0x05);
    kept.mem = ReadOrShadow(m, 0x09);
    WriteRegister(m, kClockCtrl, static_cast<uint16_t>(0x4020 | (kept.clock & 0x8000)));
    WriteRegister(m, kMemCtrl, 0);
    return kept;
}

// The module's calibration started and polled until it is done; its last status.
uint16_t RunModuleCalibration(int m)
{
    WriteRegister(m, kStrobes, kCalibStart);
    HardwareDelayMs(8);
    uint16_t status = 0;
    for (int i = 0; i < kPolls; ++i) {
        status = ReadOrShadow(m, kSpiStatus);
        if (status & kCalibDone) break;
        HardwareDelayMs(kPollMs);
    }
    return status;
}

// What became of the delay words.
enum class Words { Taken, Kept, Zeroed };

// The measured words taken, shifted for the module's speed, unless the module reports an error
// or no result (then the kept words stay) or their spread is too wide (then 0).
Words TakeMeasuredWords(int m, ModuleRecord& rec, uint16_t status, int shift)
{
    if (status & kCalibError) {
        HardwareWaitInfo(kMessageMs, "Calibration of input Delays failed!\n");
        WriteRegister(m, kStrobes, kCalibAbort);
        return Words::Kept;
    }
    if (!(status & kCalibDone)) {
        HardwareWaitInfo(kMessageMs, "Calibration of input Delays not ready!\n");
        WriteRegister(m, kStrobes, kCalibAbort);
        return Words::Kept;
    }
    ReadOrShadow(m, kDelayResult);
    uint16_t result[4];
    for (int i = 0; i < 4; ++i) result[i] = Shadow(m, kDelayResult + i);
    WriteRegister(m, kStrobes, 0);
    for (int i = 0; i < 4; ++i) rec.CalReg[i] = static_cast<uint16_t>(result[i] << shift);
    // The bytes of the stop inputs the module does not have: byte j is STOP j + 1.
    const int inputs = gModule[m].tofnum;
    for (int j = 0; j < 7; ++j) {
        if (j + 1 < inputs) continue;
        const int word = (j + 1) / 2, byteShift = (j % 2 == 0) ? 8 : 0;
        rec.CalReg[word] &= static_cast<uint16_t>(~(0xFFu << byteShift));
    }
    int32_t bytes[7];
    UnpackCalDelays(bytes, result);
    bool spread = false;
    for (int j = 0; j < inputs - 1 && j < 7; ++j) spread = spread || std::abs(bytes[j]) > kMaxSpread;
    if (spread) {
        HardwareWaitInfo(kMessageMs, "Calibration of input Delays failed!\n");
        for (uint16_t& w : rec.CalReg) w = 0;
    }
    for (int i = 0; i < 4; ++i) WriteRegister(m, static_cast<uint16_t>(kDelayTaps + i), rec.CalReg[i]);
    return spread ? Words::Zeroed : Words::Taken;
}

void Restore(int m, ModuleRecord& rec, const KeptRegisters& r, const KeptSettings& s)
{
    WriteRegister(m, kMemCtrl, r.mem);
    WriteRegister(m, kClockCtrl, r.clock);
    WriteRegister(m, kInputCtrl, r.input);
    WriteRegister(m, kTimePatch, r.patch);
    TAVSetting& tav = gTav[m];
    tav.fstchan = s.first;
    tav.holdafter = s.hold;
    gSetting[m].range = s.range;
    gSetting[m].roimax = s.roiMax;
    const int modules = ConfiguredModules();
    for (int j = 1; j < gModule[m].tofnum && j < kMaxInputs; ++j) {
        const int spectrum = m + j * modules;
        if (spectrum < kMaxSpectra) gSetting[spectrum].roimax = s.roiMax;
    }
    tav.prena = s.prena;
    tav.sweepmode = s.mode;
    rec.RtPresetEna = s.rtPreset;
    rec.LtPresetEna = s.ltPreset;
}

} // namespace

int CalibrateDelays(int module)
{
    // An absent module drops its request; one calibration at a time; a module that measures or
    // reads out is not reprogrammed under its run.
    ModuleRecord* const found = CalibrationModule(module);
    if (!found) return 0;
    ModuleRecord& rec = *found;
    const int m = module;
    if (gStatus[m].state & (StatusState::Running | StatusState::ReadingOut)) return 0;
    uint32_t idle = 0;
    if (!HwCalibRunning.compare_exchange_strong(idle, 1, std::memory_order_relaxed)) return 0;
    const KeptSettings settings = CalibrationSettings(m, rec);
    // The spectra and the module programmed for the calibration, its FIFO reset. A spectrum whose
    // section the calibration's range lays out anew loses its counts (made again for the
    // module's own range afterwards, it is empty).
    const int bases = std::clamp(gDef.nbase, 0, kMaxSpectra);
    uint64_t channelsBefore[kMaxSpectra];
    for (int s = 0; s < bases; ++s) channelsBefore[s] = gSections.MappedChannels[s];
    AllocSpectra();
    bool cleared[kMaxSpectra] = {};
    for (int s = 0; s < bases; ++s) cleared[s] = gSections.MappedChannels[s] != channelsBefore[s];
    SetModuleHardware(m, 0);
    ResetModuleFifo(m);
    // The delay taps scale with the speed code (7 counts as 6).
    const int speed = gModule[m].speed == 7 ? 6 : gModule[m].speed;
    const int shift = std::max(6 - speed, 0);
    const KeptRegisters registers = CalibrationRegisters(m, shift);
    HardwareDelayMs(kPollMs);
    const Words words = TakeMeasuredWords(m, rec, RunModuleCalibration(m), shift);
    Restore(m, rec, registers, settings);
    // A failed calibration leaves the preset taps in the delay registers: the module runs with
    // the words the server keeps instead.
    if (words == Words::Kept) WriteCalDelays(m);
    // The spectra, thresholds and programming of the module's own settings.
    AllocSpectra();
    SetDacThresholds(m);
    SetModuleHardware(m, 0);
    rec.CalibRequest = 0;
    CalibBusy.store(0, std::memory_order_relaxed);
    HwCalibRunning.store(0, std::memory_order_relaxed);
    gStatus[m].state = 0;
    // The spectra that lost their counts lose their run's statistics with them, as an erase
    // does, and the clients are told: they attach to the new sections and read the status.
    for (int s = 0; s < bases; ++s)
        if (cleared[s]) EraseSpectrum(s);
    PostLayoutStatus();
    return words == Words::Taken ? DelayCalibDone : DelayCalibFailed;
}
