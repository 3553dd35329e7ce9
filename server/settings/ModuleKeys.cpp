// Module keys: the acquisition setting of the module that the current spectrum belongs to, its
// input thresholds and delay words, and the server-wide hardware options that stand among them.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CalibrationKind.h"
#include "CycleRules.h"
#include "Evaluation.h"
#include "FirstChannel.h"
#include "Hardware.h"
#include "SettingKeys.h"
#include "SettingValues.h"
#include "Settings.h"
#include "SettingsLoader.h"
#include "SettingsReader.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "SystemDefinition.h"

namespace {

constexpr uint32_t kModelTwoInputs = 5;
constexpr uint32_t kModelWithoutStart = 6;
constexpr int kMaxTagBits = 16;
constexpr int kThresholdWords = 8;
constexpr int kOldDacWords = 6;      // "dac0=" .. "dac5="
constexpr int kTavThresholdWords = 6; // vdac0..vdac5 in the TAVSetting, 6 and 7 in the module record
constexpr uint32_t kDacCodeMask = 0x3FFF;
constexpr uint32_t kEdgeBits = 0xC000;
constexpr double kMaxThresholdVolts = 1.5;
constexpr double kScalerClockTicks = 32000.0; // the scaler time base is this divided by the clock in Hz

// Inputs the module lacks, switched off in its sweep mode (bit 16 + k for input k + 1): by the
// module's input count 1..7; a module with 8 inputs lacks none, a model 5 module always has its
// inputs 2 to 7 off.
constexpr uint32_t kInputsOffModel6[7] = {0xFE0000, 0xFC0000, 0xF80000, 0xF00000, 0xE00000, 0xC00000, 0x800000};
constexpr uint32_t kInputsOffOther[7] = {0x7F0000, 0x7E0000, 0x7C0000, 0x780000, 0x700000, 0x600000, 0x400000};
constexpr uint32_t kInputsOffModel5 = 0x7E0000;

void SetFirstChannel(int m, double v, bool force);

uint32_t InputsOff(uint32_t model, int inputs)
{
    if (model == kModelTwoInputs) return kInputsOffModel5;
    if (inputs < 1 || inputs > 7) return 0;
    return (model == kModelWithoutStart ? kInputsOffModel6 : kInputsOffOther)[inputs - 1];
}

// Threshold word k of module m: words 0..5 are vdac0..vdac5, 6 and 7 the module record's.
uint32_t ThresholdWord(int m, int k)
{
    return k < kTavThresholdWords ? gTav[m].vdac[k] : gModuleRecord[m].Thresholds[k];
}

void SetThresholdWord(int m, int k, uint32_t word)
{
    if (k < kTavThresholdWords) gTav[m].vdac[k] = word;
    else gModuleRecord[m].Thresholds[k] = static_cast<uint16_t>(word);
}

bool ThresholdVoltsOk(double v)
{
    return v >= -kMaxThresholdVolts && v <= kMaxThresholdVolts;
}

// The DAC code of word k from volts, the edge bits kept. False (nothing changed) outside the
// thresholds' range.
bool SetThresholdVolts(int m, int k, double v)
{
    if (!ThresholdVoltsOk(v)) return false;
    SetThresholdWord(m, k, (ThresholdWord(m, k) & ~kDacCodeMask) | (VoltToDac(v) & kDacCodeMask));
    return true;
}

void WriteThresholds(int m)
{
    if (!gModuleRecord[m].Absent) SetDacThresholds(m);
}

double ModuleClock(int m)
{
    return PllValueToFreq(gModule[m].PllValue);
}

} // namespace

uint32_t ConvertDacCode(uint32_t& word)
{
    const double code = 548.5 + 1500.0 * static_cast<double>(word & kDacCodeMask) / 8192.0;
    word = (static_cast<uint32_t>(code) & 0xFFF) | (word & kEdgeBits);
    return word;
}

int KeySequences(SettingLine& line)
{
    int32_t v;
    if (ScanInt(line.value, v)) gTav[line.module].sequences = std::max(v, 1);
    return 0;
}

// A new system word regroups the modules and their inputs: never while a module acquires,
// whose readout threads use the grouping and the inputs' active words.
int KeySysdef(SettingLine& line)
{
    uint32_t v;
    if (!ScanHex(line.value, v) || v == gDef.sysdef) return 0;
    for (int m = 0; m < ModuleCount(); ++m)
        if (ModuleAcquiring(m)) return 0;
    ApplySystemDefinition(v);
    return 0;
}

int KeyTagbits(SettingLine& line)
{
    int32_t v;
    if (!ScanInt(line.value, v)) return 0;
    TAVSetting& tav = gTav[line.module];
    tav.tagbits = std::clamp(v, 0, kMaxTagBits);
    ApplyTagCycleRule(tav, false);
    return 0;
}

// -1 is the start-up's request for a new calibration of a changed module: the file's value
// would cancel it.
int KeyDontcalib(SettingLine& line)
{
    int32_t& dontcalib = gModuleRecord[line.module].dontcalib;
    if (dontcalib == -1) {
        dontcalib = 0;
        return 0;
    }
    ScanInt(line.value, dontcalib);
    return 0;
}

int KeyModuleHex(SettingLine& line)
{
    uint32_t v;
    if (!ScanHex(line.value, v)) return 0;
    TAVSetting& tav = gTav[line.module];
    switch (line.arg) {
    case HexPrena: tav.prena = v; break;
    case HexFdac: tav.fdac = static_cast<uint16_t>(v); break;
    case HexRxdelay: tav.rxdelay = static_cast<uint16_t>(v); break;
    default: break;
    }
    return 0;
}

int KeyModuleInt(SettingLine& line)
{
    const int m = line.module;
    if (line.arg == IntPeriods) {
        ScanUnsigned(line.value, gTav[m].periods);
        return 0;
    }
    int32_t v;
    if (!ScanInt(line.value, v)) return 0;
    switch (line.arg) {
    case IntCycles:
        gTav[m].cycles = v;
        ApplyTagCycleRule(gTav[m], false);
        break;
    case IntRtPresetEna: gModuleRecord[m].RtPresetEna = static_cast<uint32_t>(v); break;
    case IntLtPresetEna: gModuleRecord[m].LtPresetEna = static_cast<uint32_t>(v); break;
    default: break;
    }
    return 0;
}

int KeyModuleDouble(SettingLine& line)
{
    TAVSetting& tav = gTav[line.module];
    switch (line.arg) {
    case DoubleTimepreset: ScanDouble(line.value, tav.timepreset); break;
    case DoubleSwpreset: ScanDouble(line.value, tav.swpreset); break;
    case DoubleHoldafter: ScanDouble(line.value, tav.holdafter); break;
    default: break;
    }
    return 0;
}

int KeySweepmode(SettingLine& line)
{
    uint32_t v;
    if (!ScanHex(line.value, v)) return 0;
    const int m = line.module;
    TAVSetting& tav = gTav[m];
    const uint32_t old = tav.sweepmode;
    tav.sweepmode = v | InputsOff(gModuleRecord[m].ModelType, gModule[m].tofnum);
    // The time base does not change under a running acquisition.
    const bool acquiring = ModuleAcquiring(m);
    if (acquiring) tav.sweepmode = (tav.sweepmode & ~SweepMode::Res100ps) | (old & SweepMode::Res100ps);
    // Sweeps that start at the start input again: the first channel follows the rule.
    SetFirstChannel(m, tav.fstchan, false);
    ApplyTagCycleRule(tav, (old & SweepMode::TagBits) != 0);
    // The clock follows a changed bit 26 when the line, or the file that holds it, has been
    // read (FollowTimeBaseBits): after the file's saved delay words and "dontcalib=".
    return 0;
}

// The saved input-delay words count as valid only in a file written after a calibration.
int KeyCalreg(SettingLine& line)
{
    uint32_t v;
    if (!ScanHex(line.value, v) || line.arg < 0 || line.arg >= 8) return 0;
    ModuleRecord& rec = gModuleRecord[line.module];
    const bool fast = line.arg >= 4;
    const int k = line.arg % 4;
    (fast ? rec.Cal80Reg : rec.CalReg)[k] = static_cast<uint16_t>(v);
    if (k == 0 && rec.dontcalib == 1) rec.SavedDelaySets |= fast ? 2u : 1u;
    return 0;
}

int KeySyncout(SettingLine& line)
{
    uint32_t v;
    if (ScanHex(line.value, v)) {
        uint32_t& syncout = gTav[line.module].syncout;
        syncout = (syncout & 0xFFFF0000u) | (v & 0xFFFFu);
    }
    return 0;
}

// Real-time and live-time presets in seconds, counted by the module in scaler clock ticks.
int KeyTimePreset(SettingLine& line)
{
    double v;
    if (!ScanDouble(line.value, v)) return 0;
    const int m = line.module;
    const double hz = ModuleClock(m);
    if (hz > 0) gShell.ScalerTimebase[m] = kScalerClockTicks / hz;
    if (v == 0) return 0;
    ModuleRecord& rec = gModuleRecord[m];
    const bool live = line.arg == 1;
    if (gShell.ScalerTimebase[m] > 0) (live ? rec.LtPresetTicks : rec.RtPresetTicks) = TruncToUint64(v / gShell.ScalerTimebase[m]);
    (live ? rec.LtPreset : rec.RtPreset) = v;
    return 0;
}

int KeyDacVolts(SettingLine& line)
{
    double v;
    if (line.arg < 0 || line.arg >= kThresholdWords || !ScanDouble(line.value, v)) return 0;
    if (!SetThresholdVolts(line.module, line.arg, v)) return kKeyRefused;
    WriteThresholds(line.module);
    return 0;
}

int KeyDacVoltsAdd(SettingLine& line)
{
    double v;
    if (!ScanDouble(line.value, v)) return 0;
    const int m = line.module;
    if (!SetThresholdVolts(m, 0, DacToVolt(ThresholdWord(m, 0)) + v)) return kKeyRefused;
    WriteThresholds(m);
    return 0;
}

int KeyDacOld(SettingLine& line)
{
    uint32_t v;
    if (line.arg < 0 || line.arg >= kOldDacWords || !ScanHex(line.value, v)) return 0;
    SetThresholdWord(line.module, line.arg, ConvertDacCode(v));
    return 0;
}

int KeyVdac(SettingLine& line)
{
    uint32_t v;
    if (line.arg >= 0 && line.arg < kThresholdWords && ScanHex(line.value, v)) SetThresholdWord(line.module, line.arg, v);
    return 0;
}

// Every input but the first.
int KeyDacVoltsAll(SettingLine& line)
{
    double v;
    if (!ScanDouble(line.value, v)) return 0;
    if (!ThresholdVoltsOk(v)) return kKeyRefused;
    for (int k = 1; k < kThresholdWords; ++k) SetThresholdVolts(line.module, k, v);
    WriteThresholds(line.module);
    return 0;
}

int KeyDacVoltsAllAdd(SettingLine& line)
{
    double v;
    if (!ScanDouble(line.value, v)) return 0;
    if (!ThresholdVoltsOk(v)) return kKeyRefused;
    const int m = line.module;
    for (int k = 1; k < kThresholdWords; ++k) SetThresholdVolts(m, k, DacToVolt(ThresholdWord(m, k)) + v);
    WriteThresholds(m);
    return 0;
}

// The digital I/O belongs to module A. A command file or a data file being run changes the
// outputs at once; a settings file read at start-up only stores the value.
int KeyDigio(SettingLine& line)
{
    if (line.arg == 0) {
        if (!ScanHex(line.value, gTav[0].digio)) return 0;
    } else {
        int32_t v;
        if (!ScanInt(line.value, v)) return 0;
        gTav[0].digval = static_cast<uint32_t>(v);
    }
    if (gShell.AutomationState.load(std::memory_order_relaxed) != 0) UpdateDigOutputs();
    return 0;
}

namespace {

// The first channel of module m from a key. A model 6 module that starts its sweeps at the start
// input takes at least 1 (FirstChannel.h), except from the header of a list file read for its
// replay: its words were recorded with the first channel it names (an older server ran such a
// module at 0), and they are decoded with the offset they had. Every input that holds the
// clock's time calibration takes the first channel's time as its offset, and the module's first
// spectrum has it in use; a user's calibration stays. `force`: also when the value stays.
void SetFirstChannel(int m, double v, bool force)
{
    TAVSetting& tav = gTav[m];
    if (gReader.LoadMode != LoadListHeader) v = RuledFirstChannel(gModuleRecord[m].ModelType, tav.sweepmode, v);
    if (!force && v == tav.fstchan) return;
    tav.fstchan = v;
    if (gModule[m].PllValue == 0) return;
    SetClockCalibrations(m);
    if (CarriesClockCalibration(m)) gSetting[m].caluse = 1;
}

} // namespace

// A first channel whose sweep the module cannot time is refused, and said so: taken, the
// programming would cut the sweep's end to 48 bits without a word. The message is shown by
// the main window after the line, never inside the message of the program that sent it.
int KeyFstchan(SettingLine& line)
{
    double v;
    if (!ScanDouble(line.value, v)) return 0;
    const int m = line.module;
    if (FirstChannelFits(m, gTav[m], gSetting[m], v)) {
        SetFirstChannel(m, v, true);
        return 0;
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "fstchan=%.17lg: the first channel of this range is at most %lld, or its sweep would end beyond the "
                  "module's time. It stays %.17lg.",
                  v, static_cast<long long>(MaxFirstChannel(m, gTav[m], gSetting[m])), gTav[m].fstchan);
    ShowRefusal(text);
    return kKeyRefused;
}

int KeyLstchan(SettingLine& line)
{
    double v;
    if (ScanDouble(line.value, v)) gModule[line.module].lstchan = TruncToInt64(v);
    return 0;
}
