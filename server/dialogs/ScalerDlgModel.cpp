/*
 * Fills, reads and commits the scaler settings through DlgControls, the view that stands for the
 * dialog's controls. OpenScalerDlg copies the live settings into DlgScSetting and shows one
 * counter of one module; FillScalerDlg and ReadScalerDlg then move that counter's fields between
 * copy and controls. Both work on whatever ScalerDlgModule and ScalerDlgCounter name at the time,
 * so ScalerDlgCommand reads the fields back before it changes either. ScalerDlgOk checks the
 * fields, reads them a last time and writes the copies live. The realtime and livetime presets
 * have no working copy: they are held in gModuleRecord.
 */
#include "ScalerDlgModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DataLib.h"
#include "DialogFields.h"
#include "Dialogs.h"
#include "ModuleRecord.h"
#include "ScalerDlgIds.h"
#include "ScalerRules.h"
#include "Scalers.h"
#include "Settings.h"
#include "SettingsPlatform.h"
#include "ShellState.h"
#include "StatusRecords.h"

ScSetting DlgScSetting[kMaxModules];
int32_t ScalerDlgModule;
int32_t ScalerDlgCounter;

namespace {

constexpr uint32_t kUpDownCounters = 1u << 28; // Capabilities
// Compared with RegisterShadow[3] of the module record; below it the two time-stamp boxes are
// hidden.
constexpr uint16_t kStampFirmware = 0x360;     // firmware from which counters go into the data word
constexpr uint32_t kControlGateHigh = 2;
constexpr uint32_t kControlClearHigh = 4;
constexpr uint32_t kGateLowBits = 0xFF;        // gate word without the up/down bits
constexpr int kNameChars = 59;
// A double holds whole numbers exactly up to 2^53, so this limit and the presets below it survive
// the trip through the text field unrounded.
constexpr double kPresetMax = 281474976710655.0; // 2^48 - 1

// The controls that a user edits: greyed while the module measures.
constexpr int kEditable[] = {IDC_SC_GATE_HIGH, IDC_SC_CLEAR_HIGH, IDC_SC_PRESET_ON, IDC_SC_PRESET, IDC_SC_ENABLE,
                             IDC_SC_TIMER, IDC_SC_GO, IDC_SC_EXT_CLEAR, IDC_SC_COMMON_GATE, IDC_SC_IND_GATE,
                             IDC_SC_IND_GATE_HIGH, IDC_SC_SET_ALL, IDC_SC_RT_ON, IDC_SC_RT, IDC_SC_LT_ON, IDC_SC_LT};
constexpr int kAllControls[] = {IDC_SC_MODULE, IDC_SC_GATE_HIGH, IDC_SC_CLEAR_HIGH, IDC_SC_NAME, IDC_SC_COUNTER,
                                IDC_SC_ENABLE, IDC_SC_SET_ALL, IDC_SC_PRESET_ON, IDC_SC_PRESET, IDC_SC_TIMER,
                                IDC_SC_POLARITY, IDC_SC_GO, IDC_SC_EXT_CLEAR, IDC_SC_COMMON_GATE, IDC_SC_UPDN,
                                IDC_SC_GATE, IDC_SC_IND_GATE, IDC_SC_IND_GATE_HIGH, IDC_SC_STATUS_WINDOW,
                                IDC_SC_RATEMETER, IDC_SC_RT_ON, IDC_SC_RT, IDC_SC_LT_ON, IDC_SC_LT,
                                IDC_SC_STAMP1, IDC_SC_STAMP12};

int Modules() { return std::clamp(gIni.devices, 1, kMaxModules); }
// Module and counter are clamped at each use, so the array indexes and shifts built from them stay
// in range whatever the globals hold.
int M() { return std::clamp<int32_t>(ScalerDlgModule, 0, kMaxModules - 1); }
int Counter() { return std::clamp<int32_t>(ScalerDlgCounter, 0, kScalerCounterCount - 1); }
ScSetting& Work() { return DlgScSetting[M()]; }
bool UpDown(int m) { return (gModuleRecord[m].Capabilities & kUpDownCounters) != 0; }
// Mask of the shown counter in the per-counter words: "#3" has index 2 and so bit value 4.
uint32_t Bit() { return 1u << Counter(); }

// The bit argument may be a mask of several bits; Set All passes the mask of all counters.
void SetBit(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

std::string Number(const char* format, double value)
{
    // snprintf cuts a longer text to fit the buffer. The format must take exactly one double.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A field's text read by its rule (ScalerFields): false when the field does not take it (the old
// value stays then; OK refuses it).
bool ParseNumber(const DlgControls&, int id, const std::string& text, double* value)
{
    // The same rules serve here and in FieldsTaken, so what OK accepts is also what gets stored.
    // An id without a rule gives false.
    const std::vector<FieldRule> fields = ScalerFields();
    const FieldRule* rule = FieldRuleOf(fields, id);
    return rule && ReadFieldNumber(*rule, text, *value);
}

constexpr double kMsPerSecond = 1000.0;

// A time preset typed in ms: the module record keeps it in seconds, with its ticks (rounded to
// the nearest, as a module's programming rounds them). A negative time, or no number, keeps the
// old preset; with no time base yet the ticks stay as they are.
void ReadTimePreset(const DlgControls& view, int id, double timebase, double* seconds, uint64_t* ticks)
{
    double ms;
    if (!ParseNumber(view, id, view.Text(id), &ms)) return;
    *seconds = ms / kMsPerSecond;
    // Example: 1500 ms gives 1.5 s; with a time base of 0.4 s that is 3.75, plus 0.5 and floored 4
    // ticks. The test is written as a negated "greater", so a NaN time base also returns here.
    if (!(timebase > 0.0)) return;
    const double t = std::floor(*seconds / timebase + 0.5);
    // 1.8e19 lies just below 2^64: converting a larger double to uint64_t would be undefined, so
    // the ticks are left alone then.
    if (t < 1.8e19) *ticks = static_cast<uint64_t>(t);
}

void Relabel(DlgControls& view, bool upDown)
{
    // The same two boxes serve both meanings and keep writing the same bits of scgateena and
    // scgatepol; only the captions tell the user which meaning holds.
    view.SetText(IDC_SC_IND_GATE, upDown ? "Up-Down Count&ing Enable    " : "&Individual Gate Enable              ");
    view.SetText(IDC_SC_IND_GATE_HIGH, upDown ? "Gate &High means counting Up" : "Individual Gate Polarity active &High");
}

// The up/down choice shown only on a module with up/down counters; without, the gate word
// keeps only its gate bits.
void ShowUpDownChoice(DlgControls& view, int m)
{
    const bool upDown = UpDown(m);
    view.Show(IDC_SC_UPDN_GROUP, upDown);
    view.Show(IDC_SC_UPDN, upDown);
    view.Show(IDC_SC_GATE, upDown);
    // Clears the up/down bits 8 and 9, so a setting carried over from another kind of module
    // cannot ask for up/down counting here: 0x103 becomes 0x03.
    if (!upDown) DlgScSetting[m].scgateena &= kGateLowBits;
}

void SelectDisplayChoice(DlgControls& view, int m)
{
    view.Check(IDC_SC_RATEMETER, DlgScSetting[m].scratemeter != 0);
    view.Check(IDC_SC_STATUS_WINDOW, DlgScSetting[m].scratemeter == 0);
}

void RecomputeTimebase(int m)
{
    gShell.ScalerTimebase[m] = ScalerTimebaseFor(gModule[m].PllValue, gShell.ScalerTimebase[m]);
}

} // namespace

void OpenScalerDlg(DlgControls& view)
{
    // 1. The working copies of the scaler settings.
    gShell.ScalerModuleCount = Modules();
    for (int m = 0; m < kMaxModules; ++m) DlgScSetting[m] = gScSetting[m];
    // 2. The module and counter shown.
    ScalerDlgModule = DlgModule >= 0 && DlgModule < Modules() ? DlgModule : 0;
    // The counter is not reset on opening, only brought into range; the module, in contrast,
    // follows the one shown in the module settings dialog.
    ScalerDlgCounter = Counter();
    const int m = M();
    // 3. The time stamps only with a firmware that has them.
    const ModuleRecord& rec = gModuleRecord[m];
    // An absent module has no firmware to judge by and keeps the time-stamp boxes visible.
    const bool oldFirmware = !rec.Absent && rec.RegisterShadow[3] < kStampFirmware;
    view.Show(IDC_SC_STAMP1, !oldFirmware);
    view.Show(IDC_SC_STAMP12, !oldFirmware);
    // 4. The display choice and the module letters.
    SelectDisplayChoice(view, m);
    std::vector<std::string> letters;
    for (int k = 0; k < Modules(); ++k) letters.push_back(std::string(1, static_cast<char>('A' + k)));
    view.Fill(IDC_SC_MODULE, letters);
    view.Select(IDC_SC_MODULE, m);
    view.Show(IDC_SC_MODULE, Modules() > 1);
    view.Show(IDC_SC_MODULE_LABEL, Modules() > 1);
    std::vector<std::string> counters;
    for (int k = 1; k <= kScalerCounterCount; ++k) counters.push_back("#" + std::to_string(k));
    view.Fill(IDC_SC_COUNTER, counters);
    view.Select(IDC_SC_COUNTER, Counter());
    // 5. The counting direction.
    ShowUpDownChoice(view, m);
    // 6. The fields of the counter shown.
    FillScalerDlg(view);
}

void FillScalerDlg(DlgControls& view)
{
    const int m = M();
    const int k = Counter();
    const ScSetting& w = Work();
    const ModuleRecord& rec = gModuleRecord[m];
    // Everything is enabled first, because the greying at the end only disables: without this,
    // controls greyed for a measuring module would stay grey after a switch to an idle one.
    for (int id : kAllControls) view.Enable(id, true);
    // ReadScalerDlg turns the time presets into ticks with this time base, so it has to be up to
    // date for the module before the fields are read back.
    RecomputeTimebase(m);
    // The presets are seconds in the record and in the settings files, ms here.
    view.SetText(IDC_SC_RT, Number("%12.0lf", rec.RtPreset * kMsPerSecond));
    view.SetText(IDC_SC_LT, Number("%12.0lf", rec.LtPreset * kMsPerSecond));
    view.Check(IDC_SC_RT_ON, rec.RtPresetEna != 0);
    view.Check(IDC_SC_LT_ON, rec.LtPresetEna != 0);
    // strnlen stops at 59 characters even if the stored name has no ending zero.
    view.SetText(IDC_SC_NAME, std::string(w.scname[k], strnlen(w.scname[k], kNameChars)));
    view.Check(IDC_SC_GATE_HIGH, (w.sccontrl & kControlGateHigh) != 0);
    view.Check(IDC_SC_CLEAR_HIGH, (w.sccontrl & kControlClearHigh) != 0);
    // Only "#5" and "#6" (index 4 and 5) have a preset; their enable bits are 0 and 1 of
    // scpresetena, so "#6" tests 1 << 1 = 2.
    const bool presetCounter = k >= 4;
    view.Show(IDC_SC_PRESET_ON, presetCounter);
    view.Show(IDC_SC_PRESET, presetCounter);
    if (presetCounter) {
        view.Check(IDC_SC_PRESET_ON, (w.scpresetena & (1u << (k - 4))) != 0);
        view.SetText(IDC_SC_PRESET, Number("%10.0lf", static_cast<double>(k == 4 ? w.scpreset1 : w.scpreset2)));
    }
    view.Check(IDC_SC_STAMP1, (w.scstamp & 1) != 0);
    view.Check(IDC_SC_STAMP12, (w.scstamp & 2) != 0);
    // One box stands for all counters: it shows checked as soon as one of them is armed, and
    // reading it back arms all or none.
    view.Check(IDC_SC_ENABLE, (w.scarm & kScalerCounterMask) != 0);
    view.Check(IDC_SC_TIMER, (w.sctimermode & Bit()) != 0);
    view.Check(IDC_SC_POLARITY, (w.scpolarity & Bit()) != 0);
    view.Check(IDC_SC_GO, (w.scgowatch & Bit()) != 0);
    view.Check(IDC_SC_EXT_CLEAR, (w.scloadena & Bit()) != 0);
    view.Check(IDC_SC_COMMON_GATE, (w.sccommongate & Bit()) != 0);
    const bool gated = k < 2;
    view.Show(IDC_SC_IND_GATE, gated);
    view.Show(IDC_SC_IND_GATE_HIGH, gated);
    view.Show(IDC_SC_UPDN, gated && UpDown(m));
    view.Show(IDC_SC_GATE, gated && UpDown(m));
    if (gated) {
        // The up/down bit sits eight above the counter's gate bit: "#1" uses 0x100, "#2" 0x200.
        const bool upDown = UpDown(m) && (w.scgateena & (1u << (k + 8)));
        if (UpDown(m)) {
            view.Check(IDC_SC_UPDN, upDown);
            view.Check(IDC_SC_GATE, !upDown);
        }
        Relabel(view, upDown);
        view.Check(IDC_SC_IND_GATE, (w.scgateena & Bit()) != 0);
        view.Check(IDC_SC_IND_GATE_HIGH, (w.scgatepol & Bit()) != 0);
    }
    // The module and counter lists are not among the greyed controls, so the settings can still be
    // browsed during a measurement.
    if (gStatus[m].state != 0)
        for (int id : kEditable) view.Enable(id, false);
}

// Stores the shown fields in the working copy and the time presets directly in the live module
// record, on every change of module or counter as well as on OK. The display choice and the
// up/down choice are not read here: the callers store the first, ScalerDlgCommand the second as
// soon as it is clicked.
void ReadScalerDlg(const DlgControls& view)
{
    const int m = M();
    const int k = Counter();
    ScSetting& w = Work();
    ModuleRecord& rec = gModuleRecord[m];
    const std::string name = view.Text(IDC_SC_NAME).substr(0, kNameChars);
    // Zeroed first, so that a shorter name leaves no tail of the old one.
    std::memset(w.scname[k], 0, sizeof w.scname[k]);
    std::memcpy(w.scname[k], name.data(), name.size());
    const double timebase = gShell.ScalerTimebase[m];
    ReadTimePreset(view, IDC_SC_RT, timebase, &rec.RtPreset, &rec.RtPresetTicks);
    ReadTimePreset(view, IDC_SC_LT, timebase, &rec.LtPreset, &rec.LtPresetTicks);
    rec.RtPresetEna = view.Checked(IDC_SC_RT_ON);
    rec.LtPresetEna = view.Checked(IDC_SC_LT_ON);
    w.sccontrl = (view.Checked(IDC_SC_GATE_HIGH) ? kControlGateHigh : 0) | (view.Checked(IDC_SC_CLEAR_HIGH) ? kControlClearHigh : 0);
    if (k >= 4) {
        SetBit(w.scpresetena, 1u << (k - 4), view.Checked(IDC_SC_PRESET_ON));
        double preset;
        // A preset outside the counter's 48 bits, or no number, keeps the old one.
        if (ParseNumber(view, IDC_SC_PRESET, view.Text(IDC_SC_PRESET), &preset))
            (k == 4 ? w.scpreset1 : w.scpreset2) = static_cast<uint64_t>(preset);
    }
    w.scstamp = (view.Checked(IDC_SC_STAMP1) ? 1u : 0u) | (view.Checked(IDC_SC_STAMP12) ? 2u : 0u);
    w.scarm = view.Checked(IDC_SC_ENABLE) ? kScalerCounterMask : 0;
    SetBit(w.sctimermode, Bit(), view.Checked(IDC_SC_TIMER));
    SetBit(w.scpolarity, Bit(), view.Checked(IDC_SC_POLARITY));
    SetBit(w.scgowatch, Bit(), view.Checked(IDC_SC_GO));
    SetBit(w.scloadena, Bit(), view.Checked(IDC_SC_EXT_CLEAR));
    SetBit(w.sccommongate, Bit(), view.Checked(IDC_SC_COMMON_GATE));
    if (k < 2) {
        // Changes the gate bit alone; the up/down bit of the same word keeps what the last click
        // put there.
        SetBit(w.scgateena, Bit(), view.Checked(IDC_SC_IND_GATE));
        SetBit(w.scgatepol, Bit(), view.Checked(IDC_SC_IND_GATE_HIGH));
    }
}

bool ScalerDlgCommand(DlgControls& view, int id)
{
    // Bound to the module shown on entry: in the module case it still means the module being left
    // after ScalerDlgModule has changed.
    ScSetting& w = Work();
    switch (id) {
    case IDC_SC_MODULE: {
        const int chosen = view.Selection(IDC_SC_MODULE);
        if (chosen < 0 || chosen >= Modules()) return true;
        // The shown counter's fields are its settings: one that holds no value keeps it shown.
        if (chosen != M() && !FieldsTaken(view, ScalerFields())) {
            view.Select(IDC_SC_MODULE, M());
            return true;
        }
        // The order matters: read with the old module, switch, then fill with the new one.
        // Choosing the shown module again skips the check above, and the refill then replaces a
        // number that was not taken by the stored one.
        ReadScalerDlg(view);
        w.scratemeter = view.Checked(IDC_SC_RATEMETER);
        ScalerDlgModule = chosen;
        SelectDisplayChoice(view, chosen);
        ShowUpDownChoice(view, chosen);
        FillScalerDlg(view);
        return true;
    }
    case IDC_SC_COUNTER: {
        const int chosen = view.Selection(IDC_SC_COUNTER);
        if (chosen < 0 || chosen >= kScalerCounterCount) return true;
        if (chosen != Counter() && !FieldsTaken(view, ScalerFields())) {
            view.Select(IDC_SC_COUNTER, Counter());
            return true;
        }
        ReadScalerDlg(view);
        ScalerDlgCounter = chosen;
        FillScalerDlg(view);
        return true;
    }
    case IDC_SC_STAMP1:
    case IDC_SC_STAMP12: {
        const int other = id == IDC_SC_STAMP1 ? IDC_SC_STAMP12 : IDC_SC_STAMP1;
        // The two stamps exclude each other, but both may be off: a click leaves scstamp at 0, 1
        // or 2.
        if (view.Checked(id)) view.Check(other, false);
        w.scstamp = (view.Checked(IDC_SC_STAMP1) ? 1u : 0u) | (view.Checked(IDC_SC_STAMP12) ? 2u : 0u);
        return true;
    }
    case IDC_SC_UPDN:
    case IDC_SC_GATE:
        if (Counter() >= 2) return true;
        // The clicked button's id decides, not its check state. "#2" switched to up/down sets 1 <<
        // 9.
        SetBit(w.scgateena, 1u << (Counter() + 8), id == IDC_SC_UPDN);
        Relabel(view, id == IDC_SC_UPDN);
        return true;
    case IDC_SC_SET_ALL: {
        // Copies the state of a shown box to all counters of this module: checked sets the whole
        // mask, unchecked clears it.
        const auto all = [&](int control, uint32_t& mask) { SetBit(mask, kScalerCounterMask, view.Checked(control)); };
        all(IDC_SC_ENABLE, w.scarm);
        all(IDC_SC_TIMER, w.sctimermode);
        all(IDC_SC_POLARITY, w.scpolarity);
        all(IDC_SC_GO, w.scgowatch);
        all(IDC_SC_EXT_CLEAR, w.scloadena);
        all(IDC_SC_COMMON_GATE, w.sccommongate);
        if (view.Checked(IDC_SC_PRESET_ON)) {
            // Both preset counters get the same enable and the same value; a text that is no valid
            // preset still enables them but keeps their old values.
            w.scpresetena |= 3;
            double preset;
            if (ParseNumber(view, IDC_SC_PRESET, view.Text(IDC_SC_PRESET), &preset))
                w.scpreset1 = w.scpreset2 = static_cast<uint64_t>(preset);
        } else {
            w.scpresetena &= ~3u;
        }
        // With up/down counters these two boxes can mean the counting direction, so they are not
        // spread over the other counters.
        if (!UpDown(M())) {
            all(IDC_SC_IND_GATE, w.scgateena);
            all(IDC_SC_IND_GATE_HIGH, w.scgatepol);
        }
        return true;
    }
    default:
        return false;
    }
}

std::vector<FieldRule> ScalerFields()
{
    return {
        {IDC_SC_NAME, "Scaler Name", FieldKind::Name, 0, kNameChars, nullptr, nullptr},
        {IDC_SC_PRESET, "Preset", FieldKind::Whole, 0, kPresetMax, "counts", nullptr},
        {IDC_SC_RT, "Realtime preset", FieldKind::Number, 0, kPresetMax, "ms", nullptr},
        {IDC_SC_LT, "Livetime preset", FieldKind::Number, 0, kPresetMax, "ms", nullptr},
    };
}

bool ScalerDlgOk(DlgControls& view)
{
    // Checked before anything is written: on false no setting has changed.
    if (!FieldsTaken(view, ScalerFields())) return false;
    ReadScalerDlg(view);
    Work().scratemeter = view.Checked(IDC_SC_RATEMETER);
    const int modules = std::clamp<int32_t>(gShell.ScalerModuleCount, 0, kMaxModules);
    for (int m = 0; m < modules; ++m) {
        // Derived from scarm before the copy goes live, so that gScSetting and the module driver
        // receive a matching scalnum.
        DlgScSetting[m].scalnum = static_cast<uint32_t>(HighestEnabledCounter(DlgScSetting[m].scarm));
        gScSetting[m] = DlgScSetting[m];
        // The gRovud entries are function pointers that may be null; the live settings are updated
        // either way.
        if (gRovud.SetScSetting) gRovud.SetScSetting(&gScSetting[m], m);
    }
    // StartRatemeter runs only if NotifyRatemeter returns false; otherwise the scaler info of each
    // module is fetched anew.
    if (NotifyRatemeter()) {
        if (gRovud.GetScInfo)
            for (int m = 0; m < modules; ++m) gRovud.GetScInfo(&gScInfo[m], m);
    } else {
        StartRatemeter();
    }
    return true;
}
