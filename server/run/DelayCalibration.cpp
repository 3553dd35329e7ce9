// The hardware input-delay calibration: the module measures the delays of its stop inputs
// itself; the server checks their spread and keeps the result as the module's 100 ps delay
// words.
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

int CalibrateDelays(int module)
{
    // An absent module drops its request; one calibration at a time.
    ModuleRecord* const found = CalibrationModule(module);
    if (!found) return 0;
    ModuleRecord& rec = *found;
    const int m = module;
    uint32_t idle = 0;
    if (!HwCalibRunning.compare_exchange_strong(idle, 1, std::memory_order_relaxed)) return 0;
    TAVSetting& tav = gTav[m];
    SettingData& first = gSetting[m];
    // 2. The settings the calibration changes, kept.
    const uint32_t savedRange = first.range;
    const int32_t savedRoiMax = first.roimax;
    const double savedFirst = tav.fstchan, savedHold = tav.holdafter;
    uint32_t savedMode = tav.sweepmode;
    const uint32_t savedPrena = tav.prena;
    const uint32_t savedRt = rec.RtPresetEna, savedLt = rec.LtPresetEna;
    // 3. The calibration's settings.
    uint32_t mode = kCalibSweepMode;
    if (savedMode & SweepMode::Res100ps) {
        if (rec.Can80ps) {
            mode |= SweepMode::Res100ps;
        } else {
            savedMode &= ~SweepMode::Res100ps;
            tav.sweepmode = savedMode;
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
    // 4. The spectra and the module programmed for the calibration, its FIFO reset.
    AllocSpectra();
    SetModuleHardware(m, 0);
    ResetModuleFifo(m);
    // 5. - 7.
    const uint16_t savedPatch = ReadOrShadow(m, 0x0F);
    WriteRegister(m, kTimePatch, 1);
    const uint16_t savedInput = ReadOrShadow(m, 0x0B);
    WriteRegister(m, kInputCtrl, 0x85FF);
    int speed = gModule[m].speed;
    if (speed == 7) speed = 6;
    const int k = std::max(6 - speed, 0);
    for (int i = 0; i < 4; ++i) WriteRegister(m, static_cast<uint16_t>(kDelayTaps + i), static_cast<uint16_t>(0x1E1Eu << k));
    const uint16_t savedClock = ReadOrShadow(m, 0x05);
    const uint16_t savedMem = ReadOrShadow(m, 0x09);
    WriteRegister(m, kClockCtrl, static_cast<uint16_t>(0x4020 | (savedClock & 0x8000)));
    WriteRegister(m, kMemCtrl, 0);
    HardwareDelayMs(kPollMs);
    // 8. The module's calibration started and polled until it is done.
    WriteRegister(m, kStrobes, kCalibStart);
    HardwareDelayMs(8);
    uint16_t status = 0;
    for (int i = 0; i < kPolls; ++i) {
        status = ReadOrShadow(m, kSpiStatus);
        if (status & kCalibDone) break;
        HardwareDelayMs(kPollMs);
    }
    // 9. The measured words taken unless the module reports an error, no result or too wide a spread.
    bool keepOld = true;
    if (status & kCalibError) {
        HardwareWaitInfo(kMessageMs, "Calibration of input Delays failed!\n");
        WriteRegister(m, kStrobes, kCalibAbort);
    } else if (status & kCalibDone) {
        keepOld = false;
        ReadOrShadow(m, kDelayResult);
        uint16_t result[4];
        for (int i = 0; i < 4; ++i) result[i] = Shadow(m, kDelayResult + i);
        WriteRegister(m, kStrobes, 0);
        for (int i = 0; i < 4; ++i) rec.CalReg[i] = static_cast<uint16_t>(result[i] << k);
        // The bytes of the stop inputs the module does not have: byte j is STOP j + 1.
        const int inputs = gModule[m].tofnum;
        for (int j = 0; j < 7; ++j) {
            if (j + 1 < inputs) continue;
            const int word = (j + 1) / 2, shift = (j % 2 == 0) ? 8 : 0;
            rec.CalReg[word] &= static_cast<uint16_t>(~(0xFFu << shift));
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
    } else {
        HardwareWaitInfo(kMessageMs, "Calibration of input Delays not ready!\n");
        WriteRegister(m, kStrobes, kCalibAbort);
    }
    // 10. The registers and settings back.
    WriteRegister(m, kMemCtrl, savedMem);
    WriteRegister(m, kClockCtrl, savedClock);
    WriteRegister(m, kInputCtrl, savedInput);
    WriteRegister(m, kTimePatch, savedPatch);
    tav.fstchan = savedFirst;
    tav.holdafter = savedHold;
    first.range = savedRange;
    first.roimax = savedRoiMax;
    const int modules = ConfiguredModules();
    for (int j = 1; j < gModule[m].tofnum && j < kMaxInputs; ++j) {
        const int s = m + j * modules;
        if (s < kMaxSpectra) gSetting[s].roimax = savedRoiMax;
    }
    tav.prena = savedPrena;
    tav.sweepmode = savedMode;
    rec.RtPresetEna = savedRt;
    rec.LtPresetEna = savedLt;
    // A failed calibration leaves the preset taps in the delay registers: the module runs with
    // the words the server keeps instead.
    if (keepOld) WriteCalDelays(m);
    // 11. The spectra, thresholds and programming of the module's own settings.
    AllocSpectra();
    SetDacThresholds(m);
    SetModuleHardware(m, 0);
    rec.CalibRequest = 0;
    CalibBusy.store(0, std::memory_order_relaxed);
    HwCalibRunning.store(0, std::memory_order_relaxed);
    gStatus[m].state = 0;
    return 0;
}
