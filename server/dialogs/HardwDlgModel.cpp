// The module settings dialog "HARDWDLG2" on its view: the fill, the interlocks of its command
// handlers, the reading of the controls that are not tracked on change, and its commits.
#include "HardwDlgModel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "CycleRules.h"
#include "DialogFields.h"
#include "Dialogs.h"
#include "Evaluation.h"
#include "FirstChannel.h"
#include "Hardware.h"
#include "HardwDlgIds.h"
#include "Notify.h"
#include "Operations.h"
#include "Settings.h"
#include "SettingsFileNames.h"
#include "SettingsLoader.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "StatusDialog.h"
#include "StatusRecords.h"
#include "SystemDefinition.h"
#include "SystemRun.h"
#include "WaitInfo.h"
#include "LayoutQuestion.h"
#include "ModuleRegisters.h"

namespace {

constexpr int kMessageMs = 3000;
// Beyond this range of module A's spectra the derived spectra are removed at a commit.
constexpr uint32_t kLongSpectrum = 65536;
constexpr uint32_t kEdgeMask = 3u << 14;
constexpr uint32_t kEdgeRising = 1u << 14;
constexpr uint32_t kEdgeBoth = 2u << 14;
constexpr uint32_t kStartRising = 1u << 16;
constexpr uint32_t kTestRam = 1u << 1;
constexpr uint32_t kSeqMask = 0xEu; // bits 1..3; sequential cycles when they equal 4
constexpr uint32_t kRunControls[] = {IDC_HW_INSPECT, IDC_HW_LOAD, IDC_HW_APPLY, IDC_HW_OK, IDC_HW_SAVE};
constexpr int kTagControls[] = {IDC_HW_TAGCOUNT, IDC_HW_ONEHOT, IDC_HW_BINARY, IDC_HW_DONTSHOW};

int Module()
{
    return std::clamp(DlgModule, 0, ModuleCount() - 1);
}

int Model(int m)
{
    const uint32_t type = gModuleRecord[m].ModelType;
    return type != 0 ? static_cast<int>(type) : gModule[m].type;
}

TAVSetting& Work()
{
    return DlgModSetting[Module()];
}

InputSetting& Inputs()
{
    return DlgInputSetting[Module()];
}

uint32_t& SaveData()
{
    return DlgInputSetting[0].savedata;
}

bool Has(uint32_t word, uint32_t bit)
{
    return (word & bit) != 0;
}

void Set(uint32_t& word, uint32_t bit, bool on)
{
    word = on ? word | bit : word & ~bit;
}

std::string Format(const char* format, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

std::string FormatInt(long long v)
{
    return std::to_string(v);
}

double Unit()
{
    return TimeUnit64(gModule[Module()].PllValue);
}

bool SeqOn()
{
    return SequentialCyclesOn(Work().sweepmode);
}

// Sets the filling flag while a fill writes controls, also when fills nest.
class Filling {
public:
    Filling() : was_(HardwDlgFilling) { HardwDlgFilling = 1; }
    ~Filling() { HardwDlgFilling = was_; }
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;

private:
    int32_t was_;
};

void SeqOff(HardwView& view)
{
    Work().sweepmode &= ~SweepMode::SeqCycles;
    view.Check(IDC_HW_SEQCYCLES, false);
    view.Enable(IDC_HW_SEQUENCES, false);
    view.Enable(IDC_HW_SEQ_LABEL, false);
}

void ShowTagControls(HardwView& view, bool show)
{
    for (int id : kTagControls) view.Show(id, show);
}

void CheckTagRadios(HardwView& view)
{
    const uint32_t sm = Work().sweepmode;
    const bool oneHot = Has(sm, SweepMode::OneHotTags);
    const bool hidden = !oneHot && Has(sm, SweepMode::TagsHidden);
    view.Check(IDC_HW_ONEHOT, oneHot);
    view.Check(IDC_HW_DONTSHOW, hidden);
    view.Check(IDC_HW_BINARY, !oneHot && !hidden);
}

void TagBitsCmd(HardwView& view);
void SeqCyclesCmd(HardwView& view);
void SoftwareStartCmd(HardwView& view);
void TimeDiffCmd(HardwView& view);
void EndlessCmd(HardwView& view);

void TagBitsCmd(HardwView& view)
{
    TAVSetting& w = Work();
    w.sweepmode ^= SweepMode::TagBits;
    const bool on = Has(w.sweepmode, SweepMode::TagBits);
    view.Check(IDC_HW_TAGBITS, on);
    ShowTagControls(view, on);
    if (!on) {
        view.Enable(IDC_HW_YRANGE, true);
        w.cycles = 1;
        view.SetText(IDC_HW_YRANGE, FormatInt(w.cycles));
        return;
    }
    if (SeqOn()) SeqOff(view);
    w.sweepmode &= ~SweepMode::PulseWidth;
    view.Check(IDC_HW_PULSEWIDTH, false);
    w.tagbits = std::clamp(w.tagbits, 0, 16);
    view.Select(IDC_HW_TAGCOUNT, w.tagbits - 1);
    CheckTagRadios(view);
    ShowTagRange(view, w);
}

void SeqCyclesCmd(HardwView& view)
{
    TAVSetting& w = Work();
    if (SeqOn()) {
        SeqOff(view);
        return;
    }
    w.sweepmode &= ~kSeqMask;
    ShowRefChannel(view);
    w.sweepmode |= SweepMode::SeqCycles;
    InputSetting& in = Inputs();
    const bool startsPreset = Has(in.prena, PresetEnable::Starts);
    // The sweep counter in the data, a sweep preset for a starts preset: as every start does.
    ApplySequentialCycleRules(w.sweepmode, in.prena);
    view.Check(IDC_HW_NOSWEEPCOUNTER, false);
    in.prena &= ~PresetEnable::RealTime;
    view.Check(IDC_HW_TIMEPRESETCHK, false);
    view.Check(IDC_HW_SEQCYCLES, true);
    if (startsPreset) {
        view.Check(IDC_HW_STARTSPRESET, false);
        view.Check(IDC_HW_SWEEPPRESET, true);
    }
    if (Has(w.sweepmode, SweepMode::TagBits)) TagBitsCmd(view);
    view.Enable(IDC_HW_SEQUENCES, true);
    view.Enable(IDC_HW_SEQ_LABEL, true);
    SaveData() &= ~4u;
    view.Check(IDC_HW_NOHISTO, false);
    w.sweepmode &= ~SweepMode::PulseWidth;
    view.Check(IDC_HW_PULSEWIDTH, false);
    view.Enable(IDC_HW_YRANGE, true);
}

void SoftwareStartCmd(HardwView& view)
{
    Work().sweepmode ^= SweepMode::SoftwareStart;
    view.Check(IDC_HW_SOFTSTART, Has(Work().sweepmode, SweepMode::SoftwareStart));
}

void ChooseRef(HardwView& view, int radio)
{
    view.Check(IDC_HW_REFCH1, radio == IDC_HW_REFCH1);
    view.Check(IDC_HW_REFCH2, radio == IDC_HW_REFCH2);
    view.Check(IDC_HW_REFSTART, radio == IDC_HW_REFSTART);
}

void EnableRefRadios(HardwView& view, bool on)
{
    for (int id : {IDC_HW_REFCH1, IDC_HW_REFCH2, IDC_HW_REFSTART}) view.Enable(id, on);
}

// "Start" as the reference of time differences (endless mode, a model with a start input).
void ChooseStartRef(HardwView& view)
{
    Work().sweepmode = (Work().sweepmode | SweepMode::RefStart | SweepMode::StartSpectrum) & ~SweepMode::RefInput2;
    view.Enable(IDC_HW_REFSTART, true);
    ChooseRef(view, IDC_HW_REFSTART);
}

void TimeDiffCmd(HardwView& view)
{
    TAVSetting& w = Work();
    const int m = Module();
    w.sweepmode ^= SweepMode::TimeDiff;
    const uint32_t sm = w.sweepmode;
    view.Check(IDC_HW_TIMEDIFF, Has(sm, SweepMode::TimeDiff));
    if (!Has(sm, SweepMode::TimeDiff)) {
        view.Enable(IDC_HW_EOS, false);
        EnableRefRadios(view, false);
        if (Has(sm, SweepMode::Endless)) EndlessCmd(view);
        return;
    }
    const uint32_t in1Off = 1u << SweepMode::InputOffShift, in2Off = in1Off << 1;
    view.Enable(IDC_HW_REFCH1, !Has(sm, in1Off));
    view.Enable(IDC_HW_REFSTART, Has(sm, SweepMode::StartSpectrum) && Model(m) != kModelNoStart);
    view.Enable(IDC_HW_REFCH2, !Has(sm, in2Off));
    SaveData() &= ~4u;
    view.Check(IDC_HW_NOHISTO, false);
    w.sweepmode &= ~SweepMode::TagsHidden;
    if (!Has(sm, SweepMode::Endless)) view.Enable(IDC_HW_EOS, Unit() > 0.0);
    else if (Has(sm, SweepMode::StartSpectrum) && Model(m) != kModelNoStart) ChooseStartRef(view);
}

void EndlessCmd(HardwView& view)
{
    TAVSetting& w = Work();
    const int m = Module();
    InputSetting& in = Inputs();
    w.sweepmode ^= SweepMode::Endless;
    view.Check(IDC_HW_ENDLESS, Has(w.sweepmode, SweepMode::Endless));
    if (Has(w.sweepmode, SweepMode::Endless)) {
        view.SetText(IDC_HW_HOLD, "0.");
        w.holdafter = 0;
        view.Enable(IDC_HW_HOLD, false);
        in.prena &= ~(PresetEnable::Sweeps | PresetEnable::Starts);
        for (int id : {IDC_HW_SWEEPPRESET, IDC_HW_STARTSPRESET}) {
            view.Check(id, false);
            view.Enable(id, false);
        }
        if (!Has(w.sweepmode, SweepMode::TimeDiff)) {
            uint32_t& range = DlgSpecHead[m].range;
            uint32_t p = 1;
            while (p < range && p < 0x80000000u) p <<= 1;
            range = p;
            view.ShowRange(range);
        }
        view.Enable(IDC_HW_EOS, false);
        w.sweepmode &= ~SweepMode::TagsHidden;
        if (Has(w.sweepmode, SweepMode::TimeDiff) && Model(m) != kModelNoStart) ChooseStartRef(view);
        if (!Has(w.sweepmode, SweepMode::SoftwareStart) && Model(m) != kModelNoStart) SoftwareStartCmd(view);
        return;
    }
    for (int id : {IDC_HW_SWEEPPRESET, IDC_HW_STARTSPRESET, IDC_HW_HOLD}) view.Enable(id, true);
    if (!Has(gTav[m].sweepmode, SweepMode::StartSpectrum)) w.sweepmode &= ~SweepMode::StartSpectrum;
    if (Has(w.sweepmode, SweepMode::RefStart)) {
        w.sweepmode &= ~SweepMode::RefStart;
        ChooseRef(view, IDC_HW_REFCH1);
    }
    view.Enable(IDC_HW_REFSTART, false);
    if (Has(w.sweepmode, SweepMode::TimeDiff)) TimeDiffCmd(view);
    if (Has(w.sweepmode, SweepMode::SoftwareStart)) SoftwareStartCmd(view);
}

void StartEventsCmd(HardwView& view)
{
    TAVSetting& w = Work();
    InputSetting& in = Inputs();
    w.sweepmode ^= SweepMode::StartEvents;
    view.Check(IDC_HW_STARTEVENTS, Has(w.sweepmode, SweepMode::StartEvents));
    if (!Has(w.sweepmode, SweepMode::StartEvents)) {
        in.prena &= ~PresetEnable::Starts;
        view.Check(IDC_HW_STARTSPRESET, false);
        view.Enable(IDC_HW_STARTSPRESET, false);
        // Tag bits need the start events: they go off the way their own box takes them off.
        if (Has(w.sweepmode, SweepMode::TagBits)) TagBitsCmd(view);
        return;
    }
    view.Enable(IDC_HW_STARTSPRESET, true);
    if (Model(Module()) == kModelNoStart) return;
    // The start input's edge follows its "Start with rising edge" bit.
    uint32_t& start = in.vdac[0];
    const uint32_t edge = start & kEdgeMask;
    if (Has(start, kStartRising) && edge == 0) start = (start & ~kEdgeMask) | kEdgeRising;
    else if (!Has(start, kStartRising) && edge == kEdgeRising) start &= ~kEdgeMask;
}

void NoHistogramCmd(HardwView& view)
{
    TAVSetting& w = Work();
    SaveData() ^= 4u;
    const bool on = Has(SaveData(), 4u);
    view.Check(IDC_HW_NOHISTO, on);
    if (on) {
        w.sweepmode &= ~7u;
        view.Check(IDC_HW_TIMEDIFF, false);
        view.Check(IDC_HW_SEQCYCLES, false);
        EnableRefRadios(view, false);
        for (int id : {IDC_HW_EOS, IDC_HW_SEQUENCES, IDC_HW_SEQ_LABEL}) view.Enable(id, false);
        return;
    }
    if (Has(w.sweepmode, SweepMode::TimeDiff)) {
        view.Enable(IDC_HW_REFCH1, true);
        view.Enable(IDC_HW_REFCH2, true);
        if (!Has(w.sweepmode, SweepMode::Endless)) view.Enable(IDC_HW_EOS, Unit() > 0.0);
    }
}

void PulseWidthCmd(HardwView& view)
{
    TAVSetting& w = Work();
    w.sweepmode ^= SweepMode::PulseWidth;
    view.Check(IDC_HW_PULSEWIDTH, Has(w.sweepmode, SweepMode::PulseWidth));
    if (!Has(w.sweepmode, SweepMode::PulseWidth)) return;
    if (SeqOn()) SeqOff(view);
    if (Has(w.sweepmode, SweepMode::TagBits)) TagBitsCmd(view);
    if (w.cycles < 2) {
        w.cycles = 2;
        view.SetText(IDC_HW_YRANGE, FormatInt(w.cycles));
    }
}

// The edits: typing reaches the working copy at once, as soon as the whole text is a value the
// field takes (a text that is none changes nothing, and the commit refuses it); the texts a fill
// writes do not.
bool EditCmd(HardwView& view, int id)
{
    if (HardwDlgFilling) return true;
    const std::vector<FieldRule> fields = HardwFields();
    const FieldRule* rule = FieldRuleOf(fields, id);
    if (!rule) return false;
    TAVSetting& w = Work();
    double v = 0;
    if (id == IDC_HW_SETUP || id == IDC_HW_PERIODS) return true; // read at the commit
    if (!ReadFieldNumber(*rule, view.Text(id), v)) return true;
    switch (id) {
    case IDC_HW_SEQUENCES: w.sequences = static_cast<int32_t>(v); break;
    case IDC_HW_YRANGE:
        w.cycles = static_cast<int32_t>(Has(w.sweepmode, SweepMode::TagBits) ? std::min(v, 65536.0) : v);
        break;
    case IDC_HW_RANGE: DlgSpecHead[Module()].range = static_cast<uint32_t>(v); break;
    case IDC_HW_SWPRESET: w.swpreset = v; break;
    case IDC_HW_TIMEPRESET: w.timepreset = v; break;
    case IDC_HW_DELAY: FstchanFromNs(v, Unit(), w.fstchan); break;
    case IDC_HW_HOLD: HoldAfterFromNs(v, Unit(), w.holdafter); break;
    case IDC_HW_EOS:
        if (!Has(SaveData(), 4u) && !Has(w.sweepmode, SweepMode::Endless) && Has(w.sweepmode, SweepMode::TimeDiff))
            LstchanFromSeconds(v, Unit(), DlgLstChan[Module()]);
        break;
    default: break;
    }
    return true;
}

bool IsEdit(int id)
{
    return FieldRuleOf(HardwFields(), id) != nullptr;
}

constexpr int kEditChange = 0x300; // EN_CHANGE

} // namespace

int32_t HardwDlgFilling;

std::vector<FieldRule> HardwFields()
{
    // The module's clock gives the time fields their limits: the first channel and the hold-off
    // end are 48-bit times of the module (2 x units + 1), the hold-off is kept to 32 bits; the
    // sweep's end after the first channel and the range is one as well.
    const double unit = Unit();
    const double firstUnits = static_cast<double>(MaxFirstChannel(Module(), Work(), DlgSpecHead[Module()]));
    const double units32 = 4294967295.0;
    const double kMax48 = 281474976710655.0;
    constexpr const char* kNotInNames = "*?\"<>|";
    return {
        {IDC_HW_SWPRESET, "Sweep preset", FieldKind::Whole, 0, kMax48, "sweeps or starts", nullptr},
        {IDC_HW_TIMEPRESET, "Timepreset", FieldKind::Number, 0, 4294967295.0, "s", nullptr},
        {IDC_HW_YRANGE, "y-Range", FieldKind::Whole, 1, 2147483647.0, nullptr, nullptr},
        {IDC_HW_SEQUENCES, "Sequences", FieldKind::Whole, 1, 2147483647.0, nullptr, nullptr},
        {IDC_HW_RANGE, "Range", FieldKind::Whole, 1, 4294967232.0, nullptr, nullptr},
        {IDC_HW_PERIODS, "Periods", FieldKind::Whole, 2, 4294967295.0, nullptr, nullptr},
        {IDC_HW_EOS, "End of Sweep", FieldKind::Number, 0, kMax48 * unit * 1e-9, "s", nullptr},
        {IDC_HW_DELAY, "Acq. Delay", FieldKind::Number, 0, firstUnits * unit, "ns", nullptr},
        {IDC_HW_HOLD, "Hold aft.Sweep", FieldKind::Number, 0, units32 * unit, "ns", nullptr},
        {IDC_HW_SETUP, "Setup name", FieldKind::Name, 1, kSettingsNameTaken, nullptr, kNotInNames},
    };
}

bool HardwFieldsTaken(HardwView& view)
{
    return FieldsTaken(view, HardwFields());
}

void HardwView::ShowRange(uint32_t range)
{
    SetText(IDC_HW_RANGE, FormatInt(range));
}

void FillSourceCombos(HardwView& view)
{
    const int m = Module();
    const std::vector<std::string> list = SyncSourceList(Model(m), gModule[m].PllValue);
    view.Fill(IDC_HW_SYNC1, list);
    view.Fill(IDC_HW_SYNC2, list);
}

void ShowPeriodControls(HardwView& view, bool show)
{
    for (int id : {IDC_HW_PERIODS, IDC_HW_PERIODS_LABEL, IDC_HW_INTERLEAVED}) view.Show(id, show);
}

void ShowTagRange(HardwView& view, TAVSetting& setting)
{
    if (!Has(setting.sweepmode, SweepMode::TagBits)) return;
    setting.cycles = TagRangeCycles(setting);
    Filling filling;
    view.SetText(IDC_HW_YRANGE, FormatInt(setting.cycles));
    view.Enable(IDC_HW_YRANGE, false);
}

void ShowRefChannel(HardwView& view)
{
    TAVSetting& w = Work();
    const int model = Model(Module());
    const uint32_t in1Off = 1u << SweepMode::InputOffShift, in2Off = in1Off << 1;
    if (model == kModelNoStart) w.sweepmode &= ~SweepMode::RefStart;
    EnableRefRadios(view, true);
    if (!Has(w.sweepmode, SweepMode::StartSpectrum)) w.sweepmode &= ~SweepMode::RefStart;
    if (Has(w.sweepmode, in2Off)) w.sweepmode &= ~SweepMode::RefInput2;
    else if (Has(w.sweepmode, in1Off)) w.sweepmode |= SweepMode::RefInput2;
    const uint32_t sm = w.sweepmode;
    ChooseRef(view, Has(sm, SweepMode::RefInput2) ? IDC_HW_REFCH2 : Has(sm, SweepMode::RefStart) ? IDC_HW_REFSTART : IDC_HW_REFCH1);
    if (Has(sm, SweepMode::TimeDiff)) {
        view.Enable(IDC_HW_REFCH1, !Has(sm, in1Off));
        view.Enable(IDC_HW_REFCH2, !Has(sm, in2Off));
        view.Enable(IDC_HW_REFSTART, Has(sm, SweepMode::StartSpectrum));
    } else {
        EnableRefRadios(view, false);
    }
    view.Show(IDC_HW_REFSTART, model != kModelNoStart);
    view.Show(IDC_HW_REFCH2, model != kModelTwoInputs);
}

void InitHardwView(HardwView& view)
{
    CopySettingsToDlg();
    DlgModule = 0;
    Filling filling;
    view.Fill(IDC_HW_FIFO, {"0 GB", "1 GB", "2 GB", "4 GB", "8 GB", "16 GB"});
    std::vector<std::string> modules, tags, widths;
    for (int m = 0; m < ModuleCount(); ++m) modules.push_back(std::string(1, static_cast<char>('A' + m)));
    for (int t = 1; t <= 16; ++t) tags.push_back(FormatInt(t));
    for (int b = 0; b < kBinWidths; ++b) widths.push_back(FormatInt(1LL << b));
    view.Fill(IDC_HW_MODULE, modules);
    view.Fill(IDC_HW_TAGCOUNT, tags);
    view.Fill(IDC_HW_BINWIDTH, widths);
    view.Show(IDC_HW_AUTOCORR, false);
    view.Show(IDC_HW_MODULE, ModuleCount() > 1);
    view.Show(IDC_HW_MODULE_LABEL, ModuleCount() > 1);
    FillHardwView(view);
}

namespace {

// The time resolution, the scaler and FIFO size, and folding.
void FillModuleOptions(HardwView& view, int m, TAVSetting& w)
{
    const ModuleRecord& rec = gModuleRecord[m];
    const bool absent = rec.Absent != 0;
    const bool both = rec.Can80ps != 0 && (!absent || gModule[m].type == kModelKorv);
    for (int id : {IDC_HW_TIMERES, IDC_HW_80PS, IDC_HW_100PS}) view.Show(id, both);
    if (both) {
        view.Check(IDC_HW_100PS, Has(w.sweepmode, SweepMode::Res100ps));
        view.Check(IDC_HW_80PS, !Has(w.sweepmode, SweepMode::Res100ps));
    } else {
        w.sweepmode &= ~SweepMode::Res100ps;
    }
    view.Show(IDC_HW_SCALER, Has(rec.Capabilities, kCounters) || absent);
    view.Show(IDC_HW_FIFO, !absent);
    view.Show(IDC_HW_FIFO_LABEL, !absent);
    view.Select(IDC_HW_FIFO, static_cast<int>(std::min<uint32_t>(rec.MemorySize, kFifoSizes - 1)));
    view.Show(IDC_HW_FOLDED, gIni.folding != 0);
    if (gIni.folding) {
        ShowPeriodControls(view, true);
        view.Check(IDC_HW_FOLDED, Has(w.sweepmode, SweepMode::Folded));
        view.Check(IDC_HW_INTERLEAVED, Has(w.sweepmode, SweepMode::Interleaved));
        // A folded sweep has at least 2 periods; an unfolded one keeps its value (an OK that
        // changes nothing changes no setting), and 2 are shown for the folding to come.
        if (Has(w.sweepmode, SweepMode::Folded)) w.periods = std::max<uint32_t>(w.periods, 2);
        view.SetText(IDC_HW_PERIODS, FormatInt(std::max<uint32_t>(w.periods, 2)));
        if (!Has(w.sweepmode, SweepMode::Folded)) ShowPeriodControls(view, false);
    } else {
        ShowPeriodControls(view, false);
    }
}

// The clock and the lists, then the times: acquisition delay, end of sweep, hold-off and the PLL
// frequency. A module without a PLL value has no time unit: its time edits stay disabled and
// their values untouched.
void FillTimes(HardwView& view, int m, TAVSetting& w)
{
    const double f = PllValueToFreq(gModule[m].PllValue);
    const double unit = TimeUnit64(gModule[m].PllValue);
    FillSourceCombos(view);
    view.Select(IDC_HW_MODULE, m);
    view.SetText(IDC_HW_DELAY, Format("%lg", w.fstchan * unit));
    view.Enable(IDC_HW_DELAY, unit > 0.0);
    const int64_t t = static_cast<int64_t>(MaxTimeValue(m, w, DlgSpecHead[m]));
    DlgLstChan[m] = Has(w.sweepmode, SweepMode::TimeDiff) ? std::max(DlgLstChan[m], t) : t;
    view.SetText(IDC_HW_EOS, Format("%lg", static_cast<double>(DlgLstChan[m]) * unit * 1e-9));
    view.Enable(IDC_HW_EOS, unit > 0.0 && Has(w.sweepmode, SweepMode::TimeDiff) && !Has(w.sweepmode, SweepMode::Endless));
    if (Has(w.sweepmode, SweepMode::Endless)) w.holdafter = 0;
    view.SetText(IDC_HW_HOLD, Format("%lg", w.holdafter));
    view.Enable(IDC_HW_HOLD, unit > 0.0 && !Has(w.sweepmode, SweepMode::Endless));
    view.SetText(IDC_HW_PLLFREQ, Format("PLLfreq = %lg", f));
}

// The sync outputs and the pulse width, which needs a sampled input with both edges.
void FillSyncAndPulseWidth(HardwView& view, int model, TAVSetting& w, const InputSetting& in)
{
    view.Select(IDC_HW_SYNC1, SyncPositionOfCode(model, static_cast<int>(w.syncout & 0x3F)));
    view.Select(IDC_HW_SYNC2, SyncPositionOfCode(model, static_cast<int>((w.syncout >> 8) & 0x3F)));
    view.Check(IDC_HW_INVERT1, Has(w.syncout, 1u << 7));
    view.Check(IDC_HW_INVERT2, Has(w.syncout, 1u << 15));
    view.Check(IDC_HW_PULSEWIDTH, Has(w.sweepmode, SweepMode::PulseWidth));
    bool bothEdges = false;
    const bool startSampled = model == kModelNoStart ? !Has(w.sweepmode, 1u << 23) : Has(w.sweepmode, SweepMode::StartSpectrum);
    if (startSampled && (in.vdac[0] & kEdgeMask) == kEdgeBoth) bothEdges = true;
    for (int k = 1; k < 8; ++k)
        if (!Has(w.sweepmode, 1u << (15 + k)) && (in.vdac[k] & kEdgeMask) == kEdgeBoth) bothEdges = true;
    if (!bothEdges) {
        w.sweepmode &= ~SweepMode::PulseWidth;
        view.Check(IDC_HW_PULSEWIDTH, false);
    }
    view.Enable(IDC_HW_PULSEWIDTH, bothEdges);
}

// The RAM test, the decoders, the bin width, the y-range and the tag bits; whether tag bits are
// on.
bool FillDataWord(HardwView& view, int m, TAVSetting& w)
{
    const bool ramTest = Has(gModuleRecord[m].TestFlags, kTestRam);
    if (ramTest) w.sweepmode &= ~(SweepMode::NoSweepCounter | (0xFu << 16));
    view.Enable(IDC_HW_NOSWEEPCOUNTER, !ramTest);
    view.Check(IDC_HW_NOSWEEPCOUNTER, Has(w.sweepmode, SweepMode::NoSweepCounter));
    view.Check(IDC_HW_ONEDECODER, Has(w.sweepmode, SweepMode::OneDecoder));
    view.Select(IDC_HW_BINWIDTH, static_cast<int>(DlgSpecHead[m].bitshift & 0xFFFF));
    view.Enable(IDC_HW_YRANGE, true);
    view.SetText(IDC_HW_YRANGE, FormatInt(w.cycles));
    view.Select(IDC_HW_TAGCOUNT, w.tagbits - 1);
    CheckTagRadios(view);
    const bool tags = Has(w.sweepmode, SweepMode::TagBits);
    ShowTagControls(view, tags);
    if (tags) view.Enable(IDC_HW_YRANGE, false);
    return tags;
}

// Sequences and presets: a starts preset needs start events, a real-time preset ends sequential
// cycles, and sequential cycles need the sweep counter.
void FillPresets(HardwView& view, int m, TAVSetting& w, InputSetting& in)
{
    view.SetText(IDC_HW_SEQUENCES, FormatInt(w.sequences));
    view.SetText(IDC_HW_TIMEPRESET, Format("%-12.3lf", w.timepreset));
    view.SetText(IDC_HW_SWPRESET, Format("%-12.0lf", w.swpreset));
    view.ShowRange(DlgSpecHead[m].range);
    view.Check(IDC_HW_SWEEPPRESET, Has(in.prena, PresetEnable::Sweeps));
    if (Has(w.sweepmode, SweepMode::StartEvents)) {
        view.Enable(IDC_HW_STARTSPRESET, true);
        view.Check(IDC_HW_STARTSPRESET, Has(in.prena, PresetEnable::Starts));
    } else {
        in.prena &= ~PresetEnable::Starts;
        view.Check(IDC_HW_STARTSPRESET, false);
        view.Enable(IDC_HW_STARTSPRESET, false);
    }
    if (Has(in.prena, PresetEnable::RealTime)) w.sweepmode &= ~SweepMode::SeqCycles;
    view.Check(IDC_HW_TIMEPRESETCHK, Has(in.prena, PresetEnable::RealTime));
    const bool seq = SequentialCyclesOn(w.sweepmode);
    view.Check(IDC_HW_SEQCYCLES, seq);
    view.Enable(IDC_HW_SEQUENCES, seq);
    view.Enable(IDC_HW_SEQ_LABEL, seq);
    if (seq) {
        w.sweepmode &= ~SweepMode::NoSweepCounter;
        view.Check(IDC_HW_NOSWEEPCOUNTER, false);
    }
}

// The sweep mode's check boxes, the list file and the name of the settings file.
void FillSweepChecks(HardwView& view, const TAVSetting& w, bool tags)
{
    view.Check(IDC_HW_STARTEVENTS, Has(w.sweepmode, SweepMode::StartEvents));
    view.Check(IDC_HW_TAGBITS, tags);
    view.Check(IDC_HW_SOFTSTART, Has(w.sweepmode, SweepMode::SoftwareStart));
    view.Check(IDC_HW_ENDLESS, Has(w.sweepmode, SweepMode::Endless));
    view.Check(IDC_HW_TIMEDIFF, Has(w.sweepmode, SweepMode::TimeDiff));
    view.SetText(IDC_HW_LISTFILE, gDat.lumfmt != 0 ? "Write &Listfile (Binary)" : "Write &Listfile (ASCII)");
    view.Check(IDC_HW_LISTFILE, Has(SaveData(), 2u));
    view.Check(IDC_HW_NOHISTO, Has(SaveData(), 4u));
    view.SetText(IDC_HW_SETUP, SetupNameOf(SettingsFileName[0]));
}

} // namespace

void FillHardwView(HardwView& view)
{
    Filling filling;
    const int m = Module();
    TAVSetting& w = DlgModSetting[m];
    InputSetting& in = DlgInputSetting[m];
    FillModuleOptions(view, m, w);
    FillTimes(view, m, w);
    FillSyncAndPulseWidth(view, Model(m), w, in);
    const bool tags = FillDataWord(view, m, w);
    FillPresets(view, m, w, in);
    FillSweepChecks(view, w, tags);
    // Nothing that programs the module while its first spectrum is busy.
    const bool idle = gStatus[m].state == 0;
    for (uint32_t id : kRunControls) view.Enable(static_cast<int>(id), idle);
    ShowRefChannel(view);
}

void ReadHardwCombos(HardwView& view)
{
    const int m = Module();
    const int model = Model(m);
    TAVSetting& w = DlgModSetting[m];
    auto code = [&](int combo, int old) {
        const int position = view.Selection(combo);
        const int c = position >= 0 ? SyncCodeOfPosition(model, position) : old;
        return static_cast<uint32_t>(c >= 0 && c < kSyncCodes ? c : old);
    };
    const uint32_t code1 = code(IDC_HW_SYNC1, static_cast<int>(w.syncout & 0x3F)) | (view.Checked(IDC_HW_INVERT1) ? 0x80u : 0u);
    const uint32_t code2 = code(IDC_HW_SYNC2, static_cast<int>((w.syncout >> 8) & 0x3F)) | (view.Checked(IDC_HW_INVERT2) ? 0x80u : 0u);
    w.syncout = code1 | code2 << 8;
    const int width = view.Selection(IDC_HW_BINWIDTH);
    if (width >= 0 && width < kBinWidths)
        DlgSpecHead[m].bitshift = (DlgSpecHead[m].bitshift & 0xFFFF0000u) | static_cast<uint32_t>(width);
    Set(w.sweepmode, SweepMode::RefInput2, view.Checked(IDC_HW_REFCH2));
    w.prena = DlgInputSetting[m].prena;
    if (Has(w.sweepmode, SweepMode::Folded)) {
        double periods = 0;
        if (ReadFieldNumber(*FieldRuleOf(HardwFields(), IDC_HW_PERIODS), view.Text(IDC_HW_PERIODS), periods))
            w.periods = static_cast<uint32_t>(periods);
    }
    // The time base switches at once; only its bit goes live, every other bit waits for the
    // commit's checks (and is dropped by Cancel).
    if (Has(w.sweepmode ^ gTav[m].sweepmode, SweepMode::Res100ps)) {
        Set(gTav[m].sweepmode, SweepMode::Res100ps, Has(w.sweepmode, SweepMode::Res100ps));
        if (Has(w.sweepmode, SweepMode::Res100ps)) Set100psMode(m);
        else Set80psMode(m);
    }
    // A model 6 module that starts its sweeps at the start input has the first channel 1 at
    // least, outside service mode.
    if (gIni.factory == 0) w.fstchan = RuledFirstChannel(static_cast<uint32_t>(model), w.sweepmode, w.fstchan);
}

namespace {

// Another module chosen: the shown one's lists kept, the new one's settings shown.
void ModuleSelectionCmd(HardwView& view)
{
    const int selection = view.Selection(IDC_HW_MODULE);
    if (selection >= 0 && selection < ModuleCount() && selection != DlgModule) {
        // The shown module's fields are its settings: one that holds no value keeps it shown.
        if (!HardwFieldsTaken(view)) {
            view.Select(IDC_HW_MODULE, DlgModule);
            return;
        }
        ReadHardwCombos(view);
        DlgModule = selection;
        FillHardwView(view);
    }
}

// The time resolution, then the FIFO size (both kept whichever of them changed).
void ResolutionAndFifoCmd(HardwView& view, int id)
{
    if (id != IDC_HW_FIFO) Set(Work().sweepmode, SweepMode::Res100ps, id == IDC_HW_100PS);
    const int size = view.Selection(IDC_HW_FIFO);
    if (size >= 0 && size < kFifoSizes) gModuleRecord[Module()].MemorySize = static_cast<uint32_t>(size);
}

// The reference channel of the time differences; input 2 ends sequential cycles.
void RefChannelCmd(HardwView& view, int id)
{
    TAVSetting& w = Work();
    Set(w.sweepmode, SweepMode::RefStart, id == IDC_HW_REFSTART);
    Set(w.sweepmode, SweepMode::RefInput2, id == IDC_HW_REFCH2);
    if (id == IDC_HW_REFCH2) SeqOff(view);
    ChooseRef(view, id);
}

// The number of tag bits, or the way the tags are shown.
void TagFormatCmd(HardwView& view, int id)
{
    TAVSetting& w = Work();
    if (id == IDC_HW_TAGCOUNT) {
        const int selection = view.Selection(id);
        if (selection >= 0 && selection < 16) w.tagbits = selection + 1;
    } else {
        Set(w.sweepmode, SweepMode::OneHotTags, id == IDC_HW_ONEHOT);
        Set(w.sweepmode, SweepMode::TagsHidden, id == IDC_HW_DONTSHOW);
        CheckTagRadios(view);
    }
    ShowTagRange(view, w);
}

// The preset check boxes: a sweeps and a starts preset exclude each other, a starts preset or a
// real-time preset ends sequential cycles.
void PresetCmd(HardwView& view, int id)
{
    InputSetting& in = Inputs();
    switch (id) {
    case IDC_HW_SWEEPPRESET:
        in.prena ^= PresetEnable::Sweeps;
        if (Has(in.prena, PresetEnable::Sweeps)) in.prena &= ~PresetEnable::Starts;
        break;
    case IDC_HW_STARTSPRESET:
        in.prena ^= PresetEnable::Starts;
        if (Has(in.prena, PresetEnable::Starts)) {
            in.prena &= ~PresetEnable::Sweeps;
            if (SeqOn()) SeqCyclesCmd(view);
        }
        break;
    default: // IDC_HW_TIMEPRESETCHK
        in.prena ^= PresetEnable::RealTime;
        view.Check(id, Has(in.prena, PresetEnable::RealTime));
        if (Has(in.prena, PresetEnable::RealTime)) SeqOff(view);
        return;
    }
    view.Check(IDC_HW_SWEEPPRESET, Has(in.prena, PresetEnable::Sweeps));
    view.Check(IDC_HW_STARTSPRESET, Has(in.prena, PresetEnable::Starts));
}

// A sweep-mode bit of its own check box toggled.
void ToggleSweepBit(HardwView& view, int id, uint32_t bit)
{
    TAVSetting& w = Work();
    w.sweepmode ^= bit;
    view.Check(id, Has(w.sweepmode, bit));
}

} // namespace

bool HardwCommand(HardwView& view, int id, int notification)
{
    if (IsEdit(id)) return notification == kEditChange ? EditCmd(view, id) : true;
    switch (id) {
    case IDC_HW_MODULE: ModuleSelectionCmd(view); return true;
    case IDC_HW_80PS:
    case IDC_HW_100PS:
    case IDC_HW_FIFO: ResolutionAndFifoCmd(view, id); return true;
    case IDC_HW_REFCH1:
    case IDC_HW_REFCH2:
    case IDC_HW_REFSTART: RefChannelCmd(view, id); return true;
    case IDC_HW_NOSWEEPCOUNTER:
        ToggleSweepBit(view, id, SweepMode::NoSweepCounter);
        if (Has(Work().sweepmode, SweepMode::NoSweepCounter) && SeqOn()) SeqOff(view);
        return true;
    case IDC_HW_TAGCOUNT:
    case IDC_HW_ONEHOT:
    case IDC_HW_BINARY:
    case IDC_HW_DONTSHOW: TagFormatCmd(view, id); return true;
    case IDC_HW_ONEDECODER: ToggleSweepBit(view, id, SweepMode::OneDecoder); return true;
    case IDC_HW_STARTEVENTS: StartEventsCmd(view); return true;
    case IDC_HW_TAGBITS: TagBitsCmd(view); return true;
    case IDC_HW_ENDLESS: EndlessCmd(view); return true;
    case IDC_HW_SWEEPPRESET:
    case IDC_HW_STARTSPRESET:
    case IDC_HW_TIMEPRESETCHK: PresetCmd(view, id); return true;
    case IDC_HW_SOFTSTART: SoftwareStartCmd(view); return true;
    case IDC_HW_PULSEWIDTH: PulseWidthCmd(view); return true;
    case IDC_HW_LISTFILE:
        SaveData() ^= 2u;
        view.Check(id, Has(SaveData(), 2u));
        return true;
    case IDC_HW_NOHISTO: NoHistogramCmd(view); return true;
    case IDC_HW_TIMEDIFF: TimeDiffCmd(view); return true;
    case IDC_HW_SEQCYCLES: SeqCyclesCmd(view); return true;
    case IDC_HW_FOLDED:
        Work().sweepmode ^= SweepMode::Folded;
        FillHardwView(view);
        return true;
    case IDC_HW_INTERLEAVED: ToggleSweepBit(view, id, SweepMode::Interleaved); return true;
    default: return false;
    }
}

namespace {

// The first spectrum of every module as the commit will lay it out: the working copy's head,
// its range rounded where endless sweeps need a power of two, and the y-range of the tag bits.
// The inputs take their active words and threshold words from the working copies, as the commit
// writes them.
struct PlannedLayout {
    SettingData setting[kMaxSpectra];
    TAVSetting tav[kMaxModules];
    uint32_t thresholds67[kMaxModules][2] = {};
    PlannedLayout()
    {
        std::copy(std::begin(gSetting), std::end(gSetting), std::begin(setting));
        std::copy(std::begin(gTav), std::end(gTav), std::begin(tav));
        for (int m = 0; m < kMaxModules; ++m)
            for (int k = 0; k < 2; ++k) thresholds67[m][k] = gModuleRecord[m].Thresholds[6 + k];
        for (int m = 0; m < ModuleCount(); ++m) {
            std::memcpy(&setting[m], &DlgSpecHead[m], kSettingDialogBytes);
            tav[m] = DlgModSetting[m];
            const InputSetting& in = DlgInputSetting[m];
            for (int k = 0; k < 6; ++k) tav[m].vdac[k] = in.vdac[k];
            for (int k = 0; k < 2; ++k) thresholds67[m][k] = in.vdac[6 + k] & 0xFFFF;
            for (int i = 0; i < std::clamp(gModule[m].tofnum, 1, kMaxInputs); ++i)
                setting[InputSpectrum(m, i)].active = in.active[i];
            const uint32_t mode = tav[m].sweepmode;
            if (Has(mode, SweepMode::Endless) && !Has(mode, SweepMode::TimeDiff)) {
                uint64_t p = 1;
                while (p < setting[m].range && p < 0x80000000u) p <<= 1;
                setting[m].range = static_cast<uint32_t>(p);
            }
            if (Has(mode, SweepMode::TagBits)) tav[m].cycles = TagRangeCycles(tav[m]);
        }
    }
};

// False, with a message, when a module's range needs more channels than a spectrum can hold.
// Where its spectra hold cycles, the y-range is named with the range: either may be too large.
bool RangesFit(const PlannedLayout& planned)
{
    uint64_t channels = 0;
    const int s = OversizedBaseSpectrum(planned.setting, planned.tav, &channels);
    if (s < 0) return true;
    const int m = s % ModuleCount();
    const uint64_t range = ModuleRange(planned.setting, planned.tav, m);
    char text[320];
    if (channels > range && planned.tav[m].cycles > 1) {
        std::snprintf(text, sizeof text,
                      "The range %llu with the y-Range %d of module %c is more than it can have: its spectra would need "
                      "%llu x %d = %llu channels, and a spectrum holds at most %llu. Please enter a smaller y-Range or "
                      "range.",
                      static_cast<unsigned long long>(range), planned.tav[m].cycles, 'A' + m,
                      static_cast<unsigned long long>(range), planned.tav[m].cycles,
                      static_cast<unsigned long long>(channels), static_cast<unsigned long long>(kMaxCountsChannels));
    } else {
        std::snprintf(text, sizeof text,
                      "The range %llu of module %c is more than it can have: its spectra would need %llu channels, and "
                      "a spectrum holds at most %llu. Please enter a smaller range.",
                      static_cast<unsigned long long>(range), 'A' + m, static_cast<unsigned long long>(channels),
                      static_cast<unsigned long long>(kMaxCountsChannels));
    }
    ShowWaitInfo(kMessageMs, text);
    return false;
}

// True, with a message, when the layout would give a module another range than the one asked
// for (a multiple of 64 channels, at least 64; a power of two for endless sweeps without time
// differences): the range the layout takes is then shown in place of the one typed, nothing is
// applied, and the next OK or Apply takes it.
bool RangeAdjustmentNamed(HardwView& view, const PlannedLayout& planned)
{
    bool named = false;
    for (int m = 0; m < ModuleCount(); ++m) {
        const uint64_t asked = DlgSpecHead[m].range;
        const uint64_t taken = ModuleRange(planned.setting, planned.tav, m);
        if (taken == asked) continue;
        char text[400];
        std::snprintf(text, sizeof text,
                      "Range: module %c takes the range %llu in place of %llu (its spectra are laid out in multiples of "
                      "64 channels, at least 64, unless module A counts time differences or folds; endless sweeps "
                      "without time differences fill a power of two). Nothing was changed: the range shows %llu now, "
                      "and OK or Apply takes it.",
                      'A' + m, static_cast<unsigned long long>(taken), static_cast<unsigned long long>(asked),
                      static_cast<unsigned long long>(taken));
        ShowWaitInfo(kMessageMs, text);
        DlgSpecHead[m].range = static_cast<uint32_t>(taken);
        if (m == DlgModule) {
            Filling filling;
            view.ShowRange(DlgSpecHead[m].range);
            view.SelectField(IDC_HW_RANGE);
        }
        named = true;
    }
    return named;
}

// True when the commit removes the derived spectra: module A's spectra grow beyond 65536
// channels (the interleaved sums stay).
bool DerivedSpectraGo(const PlannedLayout& planned)
{
    return gDef.nused > 8 * ModuleCount() && planned.setting[0].range > kLongSpectrum;
}

// The derived spectra that the commit removes; none when they stay.
std::vector<int> DerivedSpectraRemoved(const PlannedLayout& planned)
{
    std::vector<int> removed;
    if (!DerivedSpectraGo(planned)) return removed;
    for (int s = std::clamp(gDef.nbase, 0, kMaxSpectra); s < kMaxSpectra; ++s) {
        const uint32_t active = gSetting[s].active;
        if ((active & ActiveBits::KindMask) == KindNone || (active & ActiveBits::NoCompression)) continue;
        removed.push_back(s);
    }
    return removed;
}

// The sections the commit lays out anew or frees, step by step as it lays them out: the two
// layouts of ApplyModuleSettings (before and after the system definition), then the one after
// the derived spectra were removed or updated.
LayoutPlan PlanCommit(const PlannedLayout& planned)
{
    LayoutPlan plan;
    const auto setting = std::make_unique<SettingData[]>(kMaxSpectra);
    std::copy(std::begin(planned.setting), std::end(planned.setting), setting.get());
    TAVSetting tav[kMaxModules];
    std::copy(std::begin(planned.tav), std::end(planned.tav), std::begin(tav));
    plan.Step(setting.get(), tav);
    PlanInputActiveWords(setting.get(), tav, planned.thresholds67, gDef.sysdef);
    plan.Step(setting.get(), tav);
    if (DerivedSpectraGo(planned)) {
        for (int s = std::clamp(gDef.nbase, 0, kMaxSpectra); s < kMaxSpectra; ++s)
            if (!(setting[s].active & ActiveBits::NoCompression)) std::memset(&setting[s], 0, kSettingDialogBytes);
    }
    PlanCalcSpectra(setting.get(), tav);
    plan.Step(setting.get(), tav);
    return plan;
}

// What in the working copies changes the layout, as a question names it: the first module's
// range, y-range or sweep mode that differs from the one in force.
std::string LayoutCause(const PlannedLayout& planned)
{
    char text[96];
    for (int m = 0; m < ModuleCount(); ++m) {
        const char letter = static_cast<char>('A' + m);
        const uint64_t range = ModuleRange(planned.setting, planned.tav, m);
        if (range != ModuleRange(gSetting, gTav, m)) {
            std::snprintf(text, sizeof text, "the range %llu of module %c", static_cast<unsigned long long>(range), letter);
            return text;
        }
        if (planned.tav[m].cycles != gTav[m].cycles) {
            std::snprintf(text, sizeof text, "the y-Range %d of module %c", planned.tav[m].cycles, letter);
            return text;
        }
        if (planned.tav[m].sweepmode != gTav[m].sweepmode) {
            std::snprintf(text, sizeof text, "the sweep mode of module %c", letter);
            return text;
        }
    }
    return "these settings";
}

// True when the commit may go on: it clears no counts and removes no derived spectrum, or the
// user agreed to the one question that names them all. The question is computed from the
// layout's own rule (LayoutPlan), step by step as the commit lays the sections out.
bool LayoutAgreed(const PlannedLayout& planned)
{
    const std::vector<int> removed = DerivedSpectraRemoved(planned);
    std::vector<int> cleared;
    for (const int s : CountsCleared(PlanCommit(planned)))
        if (std::find(removed.begin(), removed.end(), s) == removed.end()) cleared.push_back(s);
    if (removed.empty()) return CountsClearAgreed(cleared, LayoutCause(planned), "the settings");
    std::string text = "With the range " + std::to_string(planned.setting[0].range) +
                       " of module A there is no room for derived spectra: spectra " + SpectraNamed(removed) +
                       " would be removed with their counts and ROIs";
    if (!cleared.empty()) text += ", and the counts of spectra " + SpectraNamed(cleared) + " are cleared";
    text += ". Remove them and apply the settings?";
    return ServerMessageBox(text.c_str(), kMbYesNo | kMbDefButton2) == kIdYes;
}

// The messages that say the commit gave a module a smaller range than the one asked for (its
// bin width and time format allow no more); none when every module has its range.
std::vector<std::string> LoweredRanges(const PlannedLayout& planned)
{
    std::vector<std::string> texts;
    for (int m = 0; m < ModuleCount(); ++m) {
        const uint32_t asked = planned.setting[m].range, taken = gSetting[m].range;
        if (taken >= asked) continue;
        char text[256];
        std::snprintf(text, sizeof text,
                      "The range %u is more than module %c can have with these settings (its bin width and time "
                      "format): it has the range %u.",
                      asked, 'A' + m, taken);
        texts.push_back(text);
    }
    return texts;
}

// A question of the commit is open: the dialog's buttons are not taken meanwhile.
bool gQuestionOpen = false;
struct QuestionTime {
    QuestionTime() { gQuestionOpen = true; }
    ~QuestionTime() { gQuestionOpen = false; }
    QuestionTime(const QuestionTime&) = delete;
    QuestionTime& operator=(const QuestionTime&) = delete;
};

// True, with the message a commit during a run gets, when a module acquires: a run that began
// while a question of the commit was open (a run event runs inside every message loop) is not
// reprogrammed under it.
bool RefusedWhileAcquiring()
{
    if (!AnyModuleAcquiring()) return false;
    ShowWaitInfo(kMessageMs, "Measurement is running! Please stop first!");
    return true;
}

// The commit's own checks once the combos are read: a range that the layout adjusts is named,
// one that no spectrum can hold refused, and a commit that removes derived spectra or lays out
// sections that hold counts anew asks first (the dialog takes no button meanwhile); then the
// modules are looked at again. False when nothing may be applied; nothing has changed then.
bool CommitAgreed(HardwView& view, const PlannedLayout& planned)
{
    if (RangeAdjustmentNamed(view, planned) || !RangesFit(planned)) return false;
    {
        const QuestionTime questions;
        if (!LayoutAgreed(planned)) return false;
    }
    return !RefusedWhileAcquiring();
}

} // namespace

void LayOutDerivedSpectraAfterCommit()
{
    // Long spectra leave no room for calculated ones beyond the inputs.
    if (gDef.nused > 8 * ModuleCount() && gSetting[0].range > kLongSpectrum) ClearCalcSpectra(1);
    // The calculated spectra follow their sources; the sections are laid out again.
    UpdateCalcSpectra();
    AllocSpectra();
}

bool HardwLayoutAgreed(HardwView& view)
{
    if (gQuestionOpen) return false;
    const auto planned = std::make_unique<PlannedLayout>();
    return CommitAgreed(view, *planned);
}

bool TakeSetupName(HardwView& view)
{
    std::string name = view.Text(IDC_HW_SETUP).substr(0, 75);
    // The name as shown is the set in force (the built-in set shows as "KORV").
    if (name == SetupNameOf(SettingsFileName[0])) return true;
    if (name.size() > static_cast<size_t>(kSettingsNameTaken)) {
        ShowWaitInfo(kMessageMs, "Please use a shorter filename!");
        return false;
    }
    if (name.empty()) return true;
    SetSettingsFileName(name.c_str());
    Filling filling;
    view.SetText(IDC_HW_SETUP, SetupNameOf(SettingsFileName[0]));
    return true;
}

bool HardwQuestionOpen() { return gQuestionOpen; }

int CommitHardw(HardwView& view, int button)
{
    // An OK, Save or Apply while a question of a commit is open is not taken.
    if (gQuestionOpen) return -1;
    // The commit reprograms every module and re-creates sections that readout threads write.
    if (RefusedWhileAcquiring()) return -1;
    // The commit is an operation: a command that arrives during one of its messages or
    // questions runs after it, with the settings in force.
    OperationScope operation(ScopeKind::Operation);
    // Every field holds a value it takes, or nothing is committed.
    if (!HardwFieldsTaken(view)) return -1;
    const int devices = ModuleCount();
    // 1. The combos read. A range that no spectrum can hold is refused, and a commit that
    // removes derived spectra or lays out sections that hold counts anew asks first: either way
    // nothing has changed yet. The state is looked at again after the question.
    ReadHardwCombos(view);
    const auto planned = std::make_unique<PlannedLayout>();
    if (!CommitAgreed(view, *planned)) return -1;
    // The working copies committed; a corrected range is shown. A range that the module's time
    // field (or the memory) could not take was lowered: the dialog says so once the modules are
    // programmed, and stays open with the range in force.
    int corrected = ApplyModuleSettings([](void* v, uint32_t range) { static_cast<HardwView*>(v)->ShowRange(range); }, &view);
    const std::vector<std::string> lowered = LoweredRanges(*planned);
    if (!lowered.empty()) corrected = 1;
    CopySettingsToDlg();
    ShowTagRange(view, Work());
    // 2., 3. The derived spectra and the sections laid out again.
    LayOutDerivedSpectraAfterCommit();
    // 4. Every module's thresholds and programming.
    for (int m = 0; m < devices; ++m) {
        SetDacThresholds(m);
        SetModuleHardware(m, 0);
        LimitTimeResolution(m);
    }
    // 5. The system definition applied, every spectrum's setting published.
    ApplySystemDefinition(gDef.sysdef);
    for (int s = 0; s < kMaxSpectra; ++s) {
        StoreSpectrumSetting(s);
        if (gShell.hStatusDlg) EnableStatusControls(gShell.hStatusDlg, s);
    }
    // 6. The input-delay calibrations that the commit asked for.
    bool calibration = false;
    for (int m = 0; m < devices; ++m) {
        if (!(gModuleRecord[m].CalibRequest & 1u)) continue;
        calibration = true;
        if (gIni.fastcalib) CalibrateDelays(m);
    }
    // 7. The status published and the clients told of the layout.
    PublishAllStatus();
    RebuildStatusDialog();
    PostLayoutStatus();
    for (const std::string& text : lowered) ShowWaitInfo(kMessageMs, text.c_str());
    // 8. Save: the settings files written from the start directory.
    if (button == IDC_HW_SAVE) {
        if (!TakeSetupName(view)) return -1;
        std::error_code error;
        std::filesystem::current_path(gShell.StartDirectory, error);
        SaveAllSettings();
    }
    // 9. A corrected value or Apply keeps the dialog open with the values in force.
    if (!calibration && (corrected || button == IDC_HW_APPLY)) {
        FillHardwView(view);
        return -1;
    }
    return 1;
}

void LoadHardwSettings(HardwView& view)
{
    // An operation, as a commit: a command that arrives during its question runs after it.
    OperationScope operation(ScopeKind::Operation);
    if (!TakeSetupName(view)) return;
    const int devices = ModuleCount();
    const char* names[kMaxModules];
    int modules[kMaxModules];
    for (int m = 0; m < devices; ++m) {
        names[m] = SettingsFileName[m];
        modules[m] = m;
    }
    // Refused while a module acquires or when a file is missing: nothing is cleared then. Counts
    // that the files' layout clears go only after a question, as at a commit.
    const auto agreed = [&](const LayoutPlan& plan) {
        const QuestionTime question;
        std::string cause = devices > 1 ? "the settings files " : "the settings file ";
        for (int m = 0; m < devices; ++m) cause += (m > 0 ? ", " : "") + std::string(names[m]);
        return CountsClearAgreed(CountsCleared(plan), cause, "the settings");
    };
    if (LoadSettingsOnRequest(devices, names, modules, true, agreed) != 0) return;
    CopySettingsToDlg();
    for (int s = 0; s < std::clamp(gDef.nused, 0, kMaxSpectra); ++s) StoreSpectrumSetting(s);
    FillHardwView(view);
    if (hDataDlg) FillDataDlg(hDataDlg);
    ApplySystemDefinition(gDef.sysdef);
    PostLayoutStatus();
}
