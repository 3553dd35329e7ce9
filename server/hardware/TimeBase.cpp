#include "TimeBase.h"

#include <cmath>

#include "CalibrationKind.h"
#include "CalibrationState.h"
#include "HardwareCommon.h"
#include "RunFlags.h"
#include "ScalerRules.h"
#include "SectionTable.h"
#include "Settings.h"
#include "ShellState.h"
#include "StatusRecords.h"
#include "ModuleRegisters.h"

namespace {

// Register 0x05: bit 5 always, bit 15 100 ps (clear: 80 ps), bit 14 sweepmode bit 30, bit 13
// "lowpass=".
constexpr uint16_t k80psControl = 0x0020;
constexpr uint16_t k100psBit = 0x8000;
constexpr uint16_t kSweepModeBit30 = 0x4000;
constexpr uint16_t kLowPass = 0x2000;
// Bits of SavedDelaySets: the saved 100 ps and 80 ps delay words are valid.
constexpr uint32_t kSaved100ps = 1u << 0;
constexpr uint32_t kSaved80ps = 1u << 1;
constexpr double kCounterTickScale = 32000.0; // counter tick in seconds = 32000 / fPLL
constexpr uint64_t kMax48 = (1ull << 48) - 1;

// A preset in seconds as counter ticks, rounded; none below 0, at most 48 bits.
uint64_t PresetTicks(double seconds, double tick)
{
    const double ticks = std::floor(seconds / tick + 0.5);
    if (!(ticks > 0.0)) return 0;
    return ticks >= static_cast<double>(kMax48) ? kMax48 : static_cast<uint64_t>(ticks);
}

void SetTimeBase(int m, bool mode80)
{
    ModuleRecord& rec = gModuleRecord[m];
    // 1. The time base the module runs in now, when it can be read.
    bool known = false, was100 = false;
    if (!rec.Absent) {
        int status;
        const uint16_t v = ReadRegister(m, 5, &status);
        known = status == 0 && v != 65535;
        was100 = (v & k100psBit) != 0;
    }
    // 2. The clock control of the new mode.
    uint16_t value = mode80 ? k80psControl : static_cast<uint16_t>(k80psControl | k100psBit);
    if (gIni.lowpass) value |= kLowPass;
    if (gTav[m].sweepmode & SweepMode::OneDecoder) value |= kSweepModeBit30;
    WriteCopy(m, kClockCtrl, rec.ClockCtrlCopy, value);
    // 3. A change of time base on a module with the 80 ps mode: the saved delays of the new time
    // base, or a new input-delay calibration, which the next start of the module runs before its
    // run (what the spectra hold now stays: a loaded file's counts, a replay's). Back at a time
    // base with saved delays, a calibration that waited for the start is not needed any more.
    if (known && was100 == mode80 && rec.Can80ps) {
        const uint32_t saved = mode80 ? kSaved80ps : kSaved100ps;
        if (rec.dontcalib == 1 && (rec.SavedDelaySets & saved)) {
            WriteCalDelays(m);
            if (rec.CalibRequest & kCalibRequestAtStart) rec.CalibRequest &= ~(kCalibRequestDelay | kCalibRequestAtStart);
        } else {
            rec.CalibRequest |= kCalibRequestDelay | kCalibRequestAtStart;
        }
    }
    // 4. The PLL value and bin factors of the new clock.
    gModule[m].PllValue = FreqToPllValue(mode80 ? kClock80ps : kClock100ps);
    CalcBinFactors(m);
}

} // namespace

uint32_t FreqToPllValue(double hz)
{
    return static_cast<uint32_t>(std::llround(hz / 10000.0)) * 2u;
}

double PllValueToFreq(uint32_t value)
{
    return value * 5000.0;
}

uint64_t MaxTimeValue(int module, const TAVSetting& setting, const SettingData& spectrum)
{
    constexpr uint64_t kLimit = (1ull << 48) - 1;
    if (setting.sweepmode & SweepMode::Endless) {
        const bool tags = (setting.sweepmode & SweepMode::TagBits) && setting.tagbits >= 6;
        return (tags ? (1ull << 36) : (1ull << 47)) - 1;
    }
    int speed = gModule[module].speed;
    if (speed == 7) speed = 6;

    // 128-bit arithmetic: range x periods shifted left can pass 64 bits; the result is clamped.
    unsigned __int128 n = spectrum.range;
    if (spectrum.roimax > 0 && static_cast<uint32_t>(spectrum.roimax) > spectrum.range) n = static_cast<uint32_t>(spectrum.roimax);
    if (setting.sweepmode & SweepMode::Folded) n *= setting.periods;

    const int k = static_cast<int>(spectrum.bitshift & 0xFFFF) - speed;
    if (k > 0) n = k >= 64 ? (n ? kLimit + 1 : 0) : n << k;
    else if (k < 0) n = -k >= 64 ? 0 : n >> -k;
    // A negative or unrepresentable first channel counts as 0.
    uint64_t first = 0;
    if (setting.fstchan >= 1.0) first = setting.fstchan >= 0x1p48 ? kLimit : static_cast<uint64_t>(setting.fstchan);
    const unsigned __int128 v = first + n + 1;
    return v <= kLimit ? static_cast<uint64_t>(v) : kLimit;
}

int64_t MaxFirstChannel(int module, const TAVSetting& setting, const SettingData& spectrum)
{
    constexpr int64_t kMax47 = (int64_t{1} << 47) - 1;
    // Endless sweeps end at a fixed time: only the first channel's own time bounds it.
    if (setting.sweepmode & SweepMode::Endless) return kMax47;
    TAVSetting at0 = setting;
    at0.fstchan = 0.0;
    const uint64_t end = MaxTimeValue(module, at0, spectrum); // n + 1
    return end >= static_cast<uint64_t>(kMax47) ? 0 : kMax47 - static_cast<int64_t>(end);
}

bool FirstChannelFits(int module, const TAVSetting& setting, const SettingData& spectrum, double fstchan)
{
    if (!std::isfinite(fstchan)) return false;
    return fstchan < 1.0 || std::trunc(fstchan) <= static_cast<double>(MaxFirstChannel(module, setting, spectrum));
}

void Set80psMode(int module)
{
    if (ValidModule(module)) SetTimeBase(module, true);
}

void Set100psMode(int module)
{
    if (ValidModule(module)) SetTimeBase(module, false);
}

int WriteCalDelays(int module)
{
    if (!PresentModule(module)) return -1;
    const ModuleRecord& rec = gModuleRecord[module];
    const bool use100 = !rec.Can80ps || (gTav[module].sweepmode & SweepMode::Res100ps);
    const uint16_t* words = use100 ? rec.CalReg : rec.Cal80Reg;
    for (int i = 0; i < 4; ++i) WriteRegister(module, static_cast<uint16_t>(kDelayTaps + i), words[i]);
    return 0;
}

void UnpackCalDelays(int32_t out[7], const uint16_t words[4])
{
    auto byte = [](uint32_t b) { return static_cast<int32_t>(b >= 129 ? b - 256 : b); };
    out[0] = byte(words[0] >> 8);
    for (int w = 1; w < 4; ++w) {
        out[2 * w - 1] = byte(words[w] & 0xFF);
        out[2 * w] = byte(words[w] >> 8);
    }
}

void PackCalDelays(uint16_t words[4], const int32_t delays[7])
{
    auto byte = [](int32_t d) { return static_cast<uint32_t>(d) & 0xFFu; };
    words[0] = static_cast<uint16_t>(byte(delays[0]) << 8);
    for (int w = 1; w < 4; ++w) words[w] = static_cast<uint16_t>(byte(delays[2 * w - 1]) | byte(delays[2 * w]) << 8);
}

double CalcBinWidth(double hz, int module, int shift)
{
    const int n = gModule[module].speed - shift;
    if (n == 0) return 6.4e10 / hz;
    if (n > 0) return 6.4e10 / (hz * std::ldexp(1.0, n));
    return 6.4e10 * std::ldexp(1.0, -n) / hz;
}

double AcquisitionDelayNs(int module, double fstchan)
{
    const uint32_t pll = gModule[module].PllValue;
    if (pll == 0) return 0.0;
    return CalcBinWidth(PllValueToFreq(pll), module, 0) * std::ldexp(1.0, gModule[module].speed) * fstchan;
}

void SetClockCalibrations(int module)
{
    if (!ValidModule(module)) return;
    const uint32_t pll = gModule[module].PllValue;
    // Without a clock there is no time calibration to derive; none is copied from another
    // spectrum either.
    if (pll == 0) return;
    const double hz = PllValueToFreq(pll);
    const double delay = AcquisitionDelayNs(module, gTav[module].fstchan);
    const int inputs = std::clamp(gModule[module].tofnum, 1, kMaxInputs);
    for (int k = 0; k < inputs; ++k) {
        const int s = InputSpectrum(module, k);
        double* values = s < kMaxSpectra ? SpecValues(s) : nullptr;
        if (!values || !CarriesClockCalibration(s)) continue;
        // Each input's own bin width: the decoders bin every input by its own shift.
        values[SpectrumValue::caloff] = delay;
        values[SpectrumValue::calfact] = CalcBinWidth(hz, module, static_cast<int>(gSetting[s].bitshift & 0xFFFF));
    }
}

void CalcBinFactors(int module)
{
    if (!ValidModule(module)) return;
    SetClockCalibrations(module);
    CalcPresetTicks(module);
}

void CalcPresetTicks(int module)
{
    if (!ValidModule(module)) return;
    ModuleRecord& rec = gModuleRecord[module];
    const uint32_t pll = gModule[module].PllValue;
    // Without a clock there is no tick: no preset is programmed.
    if (pll == 0) {
        rec.RtPresetTicks = 0;
        rec.LtPresetTicks = 0;
        return;
    }
    const double tick = kCounterTickScale / PllValueToFreq(pll);
    rec.RtPresetTicks = PresetTicks(rec.RtPreset, tick);
    rec.LtPresetTicks = PresetTicks(rec.LtPreset, tick);
    // The scalers count the same ticks.
    gShell.ScalerTimebase[module] = ScalerTimebaseFor(pll, gShell.ScalerTimebase[module]);
}
