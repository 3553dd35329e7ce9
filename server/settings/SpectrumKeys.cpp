// Spectrum keys: layout and kind, binning and presets, calibration, comment lines and the
// report lines of data headers. They write the spectrum of the current index; its module is
// the module of that index.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "CalibrationKind.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "RunControl.h"
#include "SettingKeys.h"
#include "SettingValues.h"
#include "Settings.h"
#include "SettingsLoader.h"
#include "SettingsReader.h"
#include "SpectrumMemory.h"

namespace {

constexpr uint32_t kModelWithoutStart = 6;
constexpr int kCmlin11 = 11;
constexpr int kCmlin12 = 12;
constexpr uint32_t kLowHalf = 0xFFFF;
// "calch%02d=" and "calvl%02d=": the point number at positions 5 and 6, the value behind "=".
constexpr int kPointDigitPos = 5;
constexpr int kPointEqualsPos = 7;
constexpr int kPointValuePos = 8;

void SetValue(int s, int index, double v)
{
    if (double* values = SpecValues(s)) values[index] = v;
}

// The input switches of the module follow an input spectrum's active word. Models 4 and 5
// count their start input as the last input: its spectrum is switched with sweep mode bit 15.
void SwitchInput(int s, int m, uint32_t active)
{
    const int k = s / ModuleCount();
    const bool model6 = gModuleRecord[m].ModelType == kModelWithoutStart;
    const int stops = model6 ? gModule[m].tofnum : gModule[m].tofnum - 1;
    uint32_t& sweepmode = gTav[m].sweepmode;
    if (k < stops && k < kMaxInputs) {
        const uint32_t bit = 1u << (SweepMode::InputOffShift + k);
        if (active) sweepmode &= ~bit;
        else sweepmode |= bit;
    } else if (k == stops && active && !model6) {
        sweepmode |= SweepMode::StartSpectrum;
    }
}

void CopyBitshift(int from, int to)
{
    if (IsSpectrum(to)) gSetting[to].bitshift = gSetting[from].bitshift;
}

// The module's bin width (low half) of its first input goes to its other inputs; each keeps its
// own high half: the lowest channel its derived spectra collect, or the largest edge distance
// of the interleaved pair it begins. Copied whole, the first input's distance (or threshold)
// would hide the early events of every input from the derived spectra.
void CopyBinShift(int from, int to)
{
    if (IsSpectrum(to)) gSetting[to].bitshift = (gSetting[to].bitshift & 0xFFFF0000u) | (gSetting[from].bitshift & 0xFFFFu);
}

// The point number of a "calch%02d=" or "calvl%02d=" line, or -1.
int CalPointNumber(const char* text)
{
    if (strnlen(text, kPointValuePos) < kPointValuePos || text[kPointEqualsPos] != '=') return -1;
    const char hi = text[kPointDigitPos], lo = text[kPointDigitPos + 1];
    if (hi < '0' || hi > '9' || lo < '0' || lo > '9') return -1;
    return (hi - '0') * 10 + (lo - '0');
}

// Channel or value of calibration point i; a value can raise the number of points.
void SetCalPoint(int s, bool value, int i, double v, bool countPoint)
{
    SetValue(s, (value ? SpectrumValue::calvl : SpectrumValue::calch) + i, v);
    if (value && countPoint) gSetting[s].calpoints = std::max(gSetting[s].calpoints, i + 1);
}

} // namespace

int KeySpectrumField(SettingLine& line)
{
    SettingData& d = gSetting[line.index];
    int32_t v;
    switch (line.arg) {
    case FieldRange:
        if (ScanInt(line.value, v)) d.range = static_cast<uint32_t>(v);
        break;
    case FieldXoffset:
    case FieldYoffset:
        if (ScanInt(line.value, v)) (line.arg == FieldXoffset ? d.xoffset : d.yoffset) = static_cast<uint16_t>(v);
        break;
    case FieldParam: ScanHex(line.value, d.param); break;
    case FieldCftfak: ScanHex(line.value, d.cftfak); break;
    case FieldXdim: ScanInt(line.value, d.xdim); break;
    case FieldRoimin: ScanInt(line.value, d.roimin); break;
    case FieldRoimax: ScanInt(line.value, d.roimax); break;
    case FieldCaluse: ScanInt(line.value, d.caluse); break;
    case FieldEvpreset: ScanDouble(line.value, d.evpreset); break;
    default: break;
    }
    return 0;
}

// The readout threads take the active words and input switches of a module as they were at
// its start: they change only while the module neither runs nor reads out. The server's
// start-up runs no readout either: its module settings files are read while the state word says
// "initialising" (and "calibrating" when a delay calibration waits), and their input switches
// and derived spectra must not be lost.
int KeyActive(SettingLine& line)
{
    const int s = line.index;
    const int m = line.module;
    uint32_t v;
    if (ModuleAcquiring(m) || !ScanHex(line.value, v)) return 0;
    gSetting[s].active = v;
    if (s < std::clamp(gDef.nbase, 0, kMaxSpectra)) SwitchInput(s, m, v);
    return 0;
}

// The first input's shift sets the module's bin width and goes to its further inputs; the
// last input's shift also goes to the eighth input slot. The inputs that hold the clock's time
// calibration take their new bin width as factor, and the module's first spectrum has it in
// use; a user's calibration stays.
int KeyBitshift(SettingLine& line)
{
    const int s = line.index;
    const int m = line.module;
    if (!ScanHex(line.value, gSetting[s].bitshift)) return 0;
    const int devices = ModuleCount();
    const int inputs = std::clamp(gModule[m].tofnum, 1, kMaxInputs);
    if (gModule[m].PllValue != 0 && s == m) {
        CopyBinShift(s, m + devices);
        for (int k = 2; k < inputs; ++k) CopyBinShift(s, m + k * devices);
        if (CarriesClockCalibration(s)) gSetting[s].caluse = 1;
    }
    if (s == m + (inputs - 1) * devices) CopyBitshift(s, m + (kMaxInputs - 1) * devices);
    if (s < std::clamp(gDef.nbase, 0, kMaxSpectra)) SetClockCalibrations(m);
    return 0;
}

int KeyCalPoint(SettingLine& line)
{
    const int s = line.index;
    double v;
    switch (line.arg) {
    // The one-digit forms of the first two points; only "calvl1=" counts its point.
    case CalCh0: if (ScanDouble(line.value, v)) SetCalPoint(s, false, 0, v, false); return 0;
    case CalVl0: if (ScanDouble(line.value, v)) SetCalPoint(s, true, 0, v, false); return 0;
    case CalCh1: if (ScanDouble(line.value, v)) SetCalPoint(s, false, 1, v, false); return 0;
    case CalVl1: if (ScanDouble(line.value, v)) SetCalPoint(s, true, 1, v, true); return 0;
    default: break;
    }
    const int i = CalPointNumber(line.text);
    if (i >= SpectrumValue::kCalPoints) return kKeyRefused;
    if (i < 0 || !ScanDouble(line.text + kPointValuePos, v)) return 0;
    SetCalPoint(s, line.arg == CalVlIndexed, i, v, true);
    return 0;
}

int KeyCalValue(SettingLine& line)
{
    double v;
    if (ScanDouble(line.value, v)) SetValue(line.index, line.arg, v);
    return 0;
}

int KeyCalunit(SettingLine& line)
{
    if (SpectrumTexts* texts = SpecTexts(line.index)) CopyText(texts->calunit, sizeof texts->calunit, line.value);
    return 0;
}

int KeyComment(SettingLine& line)
{
    SpectrumTexts* texts = SpecTexts(line.index);
    if (!texts) return 0;
    if (line.arg == kCmlin11) CopyText(texts->cmlin11, sizeof texts->cmlin11, line.value);
    else if (line.arg == kCmlin12) CopyText(texts->cmlin12, sizeof texts->cmlin12, line.value);
    else if (line.arg >= 0 && line.arg < static_cast<int>(std::size(texts->cmline)))
        CopyText(texts->cmline[line.arg], sizeof texts->cmline[line.arg], line.value);
    return 0;
}

// A data header's run values: the real time of each spectrum, the sweeps and starts of the
// module, so that a continued run counts on from them.
int KeyReport(SettingLine& line)
{
    const int s = line.index;
    const int m = line.module;
    double v;
    if (!ScanDouble(line.value, v)) return 0;
    switch (line.arg) {
    case ReportRealtime:
        gStatus[s].realtime = v;
        SetValue(s, SpectrumValue::realtime, v);
        gRun.AccumRealTime[m] = gStatus[m].realtime;
        break;
    case ReportSweeps:
        gStatus[m].sweeps = v;
        SetValue(m, SpectrumValue::sweeps, v);
        gRun.SweepBase[m] = v;
        break;
    case ReportStarts:
        gStatus[m].starts = v;
        SetValue(m, SpectrumValue::starts, v);
        break;
    default: break;
    }
    return 0;
}
