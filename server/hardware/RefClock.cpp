// The PLL of a module and its reference: the internal oscillator, the oven oscillator
// ("ovenosc=") or an external clock at the "Ref Clock" connector (the module's extclk).
#include "RefClock.h"

#include <string>

#include "DeviceFunctions.h"
#include "StatusRecords.h"
#include "HardwareClock.h"
#include "HardwareCommon.h"
#include "HardwareState.h"
#include "RegisterMutex.h"
#include "RunFlags.h"
#include "ModuleRegisters.h"

namespace {

constexpr uint16_t kPllSpiHigh = 0x8034;
constexpr uint16_t kPllSpiLow = 0x8033;
constexpr unsigned kMeasured = 0x0A;
constexpr uint16_t kPllSpiStrobe = 1u << 0;
constexpr uint16_t kPllSpiReady = 1u << 0;
constexpr int kPllSpiPolls = 10;
constexpr int kMeasurePolls = 10;
constexpr uint16_t kMeasureBusy = 1u << 10;

// Register 0x08: bits 0-1 the clock in use after the lock, bits 2-3 the PLL reference, bit 4
// the measurement strobe, bits 6-7 the calibration pulses to the inputs.
constexpr uint16_t kInUseMask = 0x0003;
constexpr uint16_t kInUseInternal = 1;
constexpr uint16_t kInUseOven = 2;
constexpr uint16_t kRefMask = 0x000C;
constexpr uint16_t kRefInternal = 4;
constexpr uint16_t kRefOven = 8;
constexpr uint16_t kRefExternal = 12;
constexpr uint16_t kMeasureStrobe = 1u << 4;
constexpr uint16_t kCalPulses = 0x00C0;
constexpr uint16_t kDacPulseStrobe = 0x8000;

// Register 0x05 while the PLL is set up: bit 5 always, bits 3 and 7; bit 15 100 ps, bit 14
// sweepmode bit 30, bit 13 "lowpass="; bit 4 the PLL reset pulse.
constexpr uint16_t kPllControl = 0x00A8;
constexpr uint16_t kClock100ps = 0x8000;
constexpr uint16_t kSweepModeBit30 = 0x4000;
constexpr uint16_t kLowPass = 0x2000;
constexpr uint16_t kPllReset = 0x0010;

constexpr int kOvenMHz = 10;
constexpr int kDefaultMHz = 10;
constexpr double kMinExternalMHz = 4.9;
constexpr double kMaxExternalMHz = 160.0;
constexpr int kSourceOven = 1;
constexpr int kSourceExternal = 2;

uint16_t WithReference(uint16_t r, uint16_t reference)
{
    return static_cast<uint16_t>((r & ~kRefMask) | reference);
}

uint16_t InternalReference(int m)
{
    return gModule[m].ovenosc ? kRefOven : kRefInternal;
}

bool Locked(uint16_t status0)
{
    return (status0 & kAllLocked) == kAllLocked;
}

// Status 0 after the measurement strobe: up to 10 reads, 1 ms apart, until it is not busy.
void WaitMeasurement(int m)
{
    for (int i = 0; i < kMeasurePolls; ++i) {
        if (!(ReadOrShadow(m, kStatus0) & kMeasureBusy)) return;
        HardwareDelayMs(1);
    }
}

double MeasuredMHz(int m)
{
    return ReadOrShadow(m, kMeasured) / 200.0;
}

// "status0 = %x, not all PLL frequencies locked!\nnot locked: PLL, Timing System Clocks".
std::string NotLockedText(uint16_t status0)
{
    char text[96];
    std::snprintf(text, sizeof text, "status0 = %x, not all PLL frequencies locked!\nnot locked:", status0);
    std::string s = text;
    if (!(status0 & kPllLocked)) s += " PLL,";
    if (!(status0 & kClocksLocked)) s += " Timing System Clocks";
    return s;
}

void ShowText(const std::string& text)
{
    HardwareMessage("%s", text.c_str());
}

// The PLL at 10 MHz, once more when it did not lock.
uint16_t SetupPllWithRetry(int m)
{
    uint16_t status0 = SetupPll(m, kDefaultMHz);
    if (!Locked(status0)) status0 = SetupPll(m, kDefaultMHz);
    return status0;
}

// 1. An external clock: true when the set-up is over (the clock kept, or a start-up fallback
// done), false when the module goes on with its internal references.
bool SetupExternalClock(int m, int userRequest, uint16_t& r)
{
    ModuleRecord& rec = gModuleRecord[m];
    const uint16_t s = Shadow(m, kStatus0);
    const int unit = rec.UnitNumber16;
    // 1.1 At start-up an external clock already selected is kept while it is locked.
    if (!userRequest && (r & kRefMask) == kRefExternal) {
        if (Locked(s)) return true;
        r = WithReference(r, InternalReference(m));
        WriteCopy(m, kRefClock, rec.RefClockCopy, r);
        SetupPll(m, kDefaultMHz);
        TellFrame();
        HardwareMessage("Module #%d not locked to external clock, switched back to internal clock", unit);
        gTav[m].extclk = 0;
        return true; // nothing more to set up
    }
    // 1.2 - 1.3 The user connects the clock; it is measured.
    r &= static_cast<uint16_t>(~kInUseMask);
    WriteRegister(m, kRefClock, r);
    if (!gIni.nomessages) {
        TellFrame();
        HardwareMessage("Please connect now the external Clock Signal\nto the Ref Clock BNC-connector of module #%d", unit);
    }
    r = static_cast<uint16_t>(WithReference(r, kRefExternal) & ~kMeasureStrobe);
    WriteRegister(m, kRefClock, r);
    WriteRegister(m, kRefClock, r | kMeasureStrobe);
    WaitMeasurement(m);
    const double f = MeasuredMHz(m);
    const int n = static_cast<int>(f + 0.5);
    // 1.4 - 1.5
    uint16_t status0;
    if (f >= kMinExternalMHz && f <= kMaxExternalMHz) {
        HardwareMessage("External Clock Signal with %g MHz detected, switching to external %d MHz", f, n);
        status0 = SetupPll(m, n);
    } else {
        HardwareMessage("Could not measure external Clock, assuming 10 MHz");
        status0 = SetupPll(m, kDefaultMHz);
    }
    if (Locked(status0)) return true;
    std::string text = NotLockedText(status0);
    TellFrame();
    text += "\nswitching back to internal clock\nPlease remove external clock signal";
    ShowText(text);
    gTav[m].extclk = 0;
    return false;
}

// 2. The oven oscillator or the internal one.
void SetupInternalClock(int m, uint16_t& r)
{
    ModuleRecord& rec = gModuleRecord[m];
    if (!gHardware.OvenOscAbsent[m]) MeasureRefClock(m, kSourceOven);
    r = WithReference(r, InternalReference(m));
    WriteRegister(m, kRefClock, r);
    uint16_t status0 = SetupPllWithRetry(m);
    if (Locked(status0)) {
        r = static_cast<uint16_t>((r & ~kInUseMask) | (gModule[m].ovenosc ? kInUseOven : kInUseInternal));
        WriteCopy(m, kRefClock, rec.RefClockCopy, r);
        return;
    }
    std::string text = NotLockedText(status0);
    TellFrame();
    if (!gModule[m].ovenosc) {
        ShowText(text);
        return;
    }
    // The oven oscillator did not lock: the standard internal one.
    ShowText(text + "\nswitching to standard internal clock,\noven oscillator not used");
    gModule[m].ovenosc = 0;
    r = WithReference(r, kRefInternal);
    WriteRegister(m, kRefClock, r);
    status0 = SetupPllWithRetry(m);
    if (Locked(status0)) return;
    TellFrame();
    ShowText(NotLockedText(status0));
}

// Writes the DAC pulse strobe: bit 15 set, then clear.
void StrobeDacPulse(int m)
{
    const uint16_t ctrl = gModuleRecord[m].DacCtrlCopy;
    WriteRegisterNoLock(m, kInputCtrl, ctrl | kDacPulseStrobe);
    WriteRegisterNoLock(m, kInputCtrl, static_cast<uint16_t>(ctrl & ~kDacPulseStrobe));
}

void SetAllDacs(int m, uint16_t code)
{
    for (int channel = 0; channel < 8; ++channel) WriteDacNoLock(m, channel, code);
}

} // namespace

uint16_t WritePllSpi(int module, int bits16to23, int bits8to15, int bits0to7)
{
    if (!ValidModule(module)) return 0;
    WriteRegister(module, kPllSpiHigh, static_cast<uint16_t>(bits16to23 & 0xFF));
    WriteRegister(module, kPllSpiLow, static_cast<uint16_t>((bits8to15 & 0xFF) << 8 | (bits0to7 & 0xFF)));
    WriteRegister(module, kStrobes, kPllSpiStrobe);
    ReadOrShadow(module, kSpiData);
    bool ready = false;
    for (int i = 0; i < kPllSpiPolls && !ready; ++i) {
        int status;
        const uint16_t v = ReadRegister(module, kSpiStatus, &status);
        ready = status == 0 && v != 65535 && (v & kPllSpiReady);
    }
    if (!ready) {
        HardwareMessage("still waiting for PLL_SPI_READY");
        ReadOrShadow(module, kSpiStatus);
    }
    WriteRegister(module, kStrobes, 0);
    return ReadOrShadow(module, kSpiData);
}

uint16_t SetupPll(int module, int mhz)
{
    if (!ValidModule(module)) return 0;
    ModuleRecord& rec = gModuleRecord[module];
    // 1. The reference word, then two fixed words.
    WritePllSpi(module, 0x06, mhz >> 6, ((mhz & 63) << 2) | 1);
    WritePllSpi(module, 0x0F, 0xF9, 0x24);
    HardwareDelayMs(20);
    WritePllSpi(module, 0x00, 0x7D, 0x02);
    // 2. Register 5's group brings status 0.
    int status;
    ReadRegister(module, 5, &status);
    if (!(Shadow(module, kStatus0) & kPllLocked)) {
        if (ConfiguredModules() < 2) HardwareMessage("setup PLL failed: 125 MHz PLL not locked!");
        else HardwareMessage("device %c (#%d): setup PLL failed: 125 MHz PLL not locked!", 'A' + module, rec.UnitNumber16);
    }
    // 3. The control value, then the PLL reset pulse.
    const uint32_t sweepmode = gTav[module].sweepmode;
    uint16_t c = kPllControl;
    if (sweepmode & SweepMode::Res100ps) c |= kClock100ps;
    if (sweepmode & SweepMode::OneDecoder) c |= kSweepModeBit30;
    if (gIni.lowpass) c |= kLowPass;
    WriteCopy(module, kClockCtrl, rec.ClockCtrlCopy, c);
    HardwareDelayMs(20);
    ReadOrShadow(module, kStatus0);
    WriteRegister(module, kClockCtrl, c | kPllReset);
    HardwareDelayMs(20);
    WriteRegister(module, kClockCtrl, c);
    HardwareDelayMs(100);
    const uint16_t status0 = ReadOrShadow(module, kStatus0);
    // 4. Delays that do not fit the module any more: an input-delay calibration is due.
    if (rec.SavedDelaysState != 1) {
        rec.CalibRequest |= 1;
        uint32_t idle = 0;
        CalibBusy.compare_exchange_strong(idle, 1, std::memory_order_relaxed);
        gStatus[module].state |= StatusState::Calibrating;
    }
    return status0;
}

double MeasureRefClock(int module, int source)
{
    if (!ValidModule(module)) return 0.0;
    ModuleRecord& rec = gModuleRecord[module];
    uint16_t r = Shadow(module, 8) & static_cast<uint16_t>(~kRefMask);
    if (source == kSourceOven) {
        r |= kRefOven;
    } else if (source == kSourceExternal) {
        r &= static_cast<uint16_t>(~kInUseMask);
        r |= kRefExternal;
    } else {
        r |= kRefInternal;
    }
    r &= static_cast<uint16_t>(~kMeasureStrobe);
    WriteRegister(module, kRefClock, r);
    WriteRegister(module, kRefClock, r | kMeasureStrobe);
    WaitMeasurement(module);
    const double f = MeasuredMHz(module);
    if (source == kSourceOven && static_cast<int>(f + 0.5) != kOvenMHz) {
        gModule[module].ovenosc = 0;
        gHardware.OvenOscAbsent[module] = 1;
    }
    WriteCopy(module, kRefClock, rec.RefClockCopy, r);
    return f;
}

void SetupRefClock(int module, int userRequest)
{
    if (!ValidModule(module)) return;
    ModuleRecord& rec = gModuleRecord[module];
    uint16_t r = Shadow(module, 8);
    if (gTav[module].extclk && SetupExternalClock(module, userRequest, r)) {
        rec.RefClockCopy = r;
        return;
    }
    SetupInternalClock(module, r);
    rec.RefClockCopy = r;
}

void EnableCalPulses(int module)
{
    if (!ValidModule(module)) return;
    WriteRegister(module, kRefClock, Shadow(module, 8) | kCalPulses);
    WriteRegister(module, kInputCtrl, static_cast<uint16_t>(gModuleRecord[module].DacCtrlCopy & ~kDacPulseStrobe));
}

void DisableCalPulses(int module)
{
    if (!ValidModule(module)) return;
    WriteRegister(module, kRefClock, static_cast<uint16_t>(Shadow(module, 8) & ~kCalPulses));
    WriteRegister(module, kInputCtrl, gModuleRecord[module].DacCtrlCopy);
}

void PulseDacs(int module)
{
    PulseDacTrain(module, 1);
}

void PulseDacTrain(int module, int count)
{
    if (!ValidModule(module)) return;
    if (!TakeRegisterMutex(module, kRegisterWaitTries, kRegisterWaitMs)) return;
    const uint16_t low = static_cast<uint16_t>(VoltToDac(-1.0));
    const uint16_t high = static_cast<uint16_t>(VoltToDac(1.0));
    for (int i = 0; i < count; ++i) {
        SetAllDacs(module, low);
        HardwareDelayMs(1);
        StrobeDacPulse(module);
        SetAllDacs(module, high);
        HardwareDelayMs(1);
        StrobeDacPulse(module);
        HardwareDelayMs(1);
    }
    ReleaseRegisterMutex(module);
}
