// The threshold dialog "Input Thresholds and ROI Presets" on its view: the rows from the id
// tables, the sampling enables against sweepmode, the level, edge and pulse-width choices, the
// scroll bars, "Copy to All", the CFT limits, and the commit of OK and Apply.
#include "DacDlgModel.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "DacDlgIds.h"
#include "DialogFields.h"
#include "Dialogs.h"
#include "FirstChannel.h"
#include "Hardware.h"
#include "HardwDlgModel.h"
#include "Settings.h"
#include "StatusRecords.h"

namespace {

// The tables hold their rows in word and input order.
#define DAC_ROW_INDEX(k, ...) k,
// Moves thresholds, sampling enables, presets and CFT limits between a DacView and the working
// InputSetting of the selected module. InitDacView prepares and fills the controls; DacCommand and
// DacScroll then change the working words at once, except that typed thresholds and preset counts
// wait for CommitDac, or for "Copy to All" with the first two thresholds. CommitDac checks the
// fields, then updates the working and live records and programs a module that is present.
// gFilling is set while the dialog writes its own texts, so that DacCommand does not store them as
// typing.
constexpr int kWordRows[] = {DAC_APPLY(DAC_ROW_INDEX, DAC_WORD_0) DAC_APPLY(DAC_ROW_INDEX, DAC_WORD_1)
    DAC_APPLY(DAC_ROW_INDEX, DAC_WORD_2) DAC_APPLY(DAC_ROW_INDEX, DAC_WORD_3) DAC_APPLY(DAC_ROW_INDEX, DAC_WORD_4)
    DAC_APPLY(DAC_ROW_INDEX, DAC_WORD_5) DAC_APPLY(DAC_ROW_INDEX, DAC_WORD_6) DAC_APPLY(DAC_ROW_INDEX, DAC_WORD_7)};
constexpr int kInputRows[] = {DAC_APPLY(DAC_ROW_INDEX, DAC_INPUT_0) DAC_APPLY(DAC_ROW_INDEX, DAC_INPUT_1)
    DAC_APPLY(DAC_ROW_INDEX, DAC_INPUT_2) DAC_APPLY(DAC_ROW_INDEX, DAC_INPUT_3) DAC_APPLY(DAC_ROW_INDEX, DAC_INPUT_4)
    DAC_APPLY(DAC_ROW_INDEX, DAC_INPUT_5) DAC_APPLY(DAC_ROW_INDEX, DAC_INPUT_6) DAC_APPLY(DAC_ROW_INDEX, DAC_INPUT_7)};
#undef DAC_ROW_INDEX

// The sampling checks are 999..1006 for words 0..7, then 1007 for "CH 8" (the command handler
// and the rebuild of inputEnable take them as one range); input 0's preset is prena bit 3,
// inputs 1..7 the bits 5..11 (bit 4 is the starts preset).
constexpr bool TablesAsUsed()
{
    for (int k = 0; k < kThresholdWords; ++k) {
        if (kWordRows[k] != k || kInputRows[k] != k) return false;
        if (kDacWordIds[k].check != kDacWordIds[0].check + k) return false;
        // Input 0 stands apart at bit 3 and the rest follow on from RoiInputShift: input 1 has bit
        // 5, input 7 has bit 11.
        const int bit = k == 0 ? 3 : PresetEnable::RoiInputShift + k - 1;
        if (kDacInputIds[k].prenaBit != bit) return false;
    }
    return kDacWordIds[0].check == 999 && kDacWordIds[7].check + 1 == IDC_DAC_CH8;
}
// A renumbered control id or a reordered row stops the build here, instead of sending a control's
// value to the wrong word.
static_assert(TablesAsUsed());

static_assert(NimDacCode == 0x92C);
// Scroll positions run against the codes, position = 4095 - code, so the largest code gives the
// smallest position.
static_assert(kDacScrollMin == 4095 - kDacScrollMaxCode && kDacScrollMax == 4095 - kDacScrollMinCode);

constexpr int kModelVeror = 6;
constexpr int kClicked = 0;        // BN_CLICKED
constexpr int kSelChange = 1;      // CBN_SELCHANGE
constexpr int kEditChange = 0x300; // EN_CHANGE
constexpr int kStartCheck = kDacWordIds[0].check;
constexpr int kStopChecks = kDacWordIds[1].check; // "CH 1".."CH 7": 1000..1006
// Bit 7 of inputEnable has two meanings by model; bits 0 to 6 are "CH 1" to "CH 7" on each.
constexpr uint32_t kStartSampled = 1u << 7; // inputEnable: start input (models 4, 5) or "CH 8"
const char* const kLevels[] = {"Customized", "Fast NIM"};
const char* const kEdges[] = {"Falling", "Rising", "Both Edges", "Both + CFT"};
const char* const kPulseModes[] = {"Under threshold", "Over threshold"};

// The sampling checks retitled by model: the module letter, and the input count where "%d".
struct CheckTitle {
    int model;
    int id;
    const char* format;
};
constexpr CheckTitle kCheckTitles[] = {
    {4, kStartCheck, "START (%c%d)"}, {5, kStartCheck, "START (%c2)"}, {5, kStopChecks, "STOP (%c1)"},
};

// Set while the dialog writes its own texts: the edit notifications they cause are not typing.
bool gFilling = false;

// Sets gFilling for a scope and puts the earlier value back. Scopes nest: FillDacDialog calls
// ShowDacInput, whose guard must leave the flag set, or the ROI and CFT texts written afterwards
// would be stored as typing.
class Filling {
public:
    Filling() : was_(gFilling) { gFilling = true; }
    ~Filling() { gFilling = was_; }
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;

private:
    bool was_;
};

// Brings DlgModule into the range of existing modules. At least one module has to exist, since
// std::clamp needs an ordered range.
int Module()
{
    return std::clamp(DlgModule, 0, ModuleCount() - 1);
}

// The type in the module's record comes first; a zero there falls back to the type in the
// settings.
int Model(int m)
{
    const uint32_t type = gModuleRecord[m].ModelType;
    return type != 0 ? static_cast<int>(type) : gModule[m].type;
}

// The input count as the template has it: a count outside 1..7 takes the eight-input one.
int Inputs(int m)
{
    const int n = gModule[m].tofnum;
    return n >= 1 && n <= 7 ? n : kThresholdWords;
}

// A reference into the working settings, so a change through it takes effect there at once, before
// OK or Apply.
InputSetting& In()
{
    return DlgInputSetting[Module()];
}

std::string Volts(uint32_t code)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3lf", DacToVolt(code));
    return text;
}

std::vector<std::string> Entries(const char* const* first, const char* const* last)
{
    return std::vector<std::string>(first, last);
}

// Replaces the code alone; the bits outside CodeBits keep their values.
void SetCode(uint32_t& word, uint32_t code)
{
    word = (word & ~ThresholdWord::CodeBits) | (code & ThresholdWord::Code);
}

// The threshold word whose row holds control `id` in column `column` (a member pointer), or -1.
int WordOf(int id, int DacWordIds::*column)
{
    for (int k = 0; k < kThresholdWords; ++k)
        if (kDacWordIds[k].*column == id) return k;
    return -1;
}

int InputOf(int id, int DacInputIds::*column)
{
    for (int i = 0; i < kThresholdWords; ++i)
        if (kDacInputIds[i].*column == id) return i;
    return -1;
}

void ShowWord(DacView& view, int k, bool withLevel)
{
    const DacWordIds& r = kDacWordIds[k];
    ShowDacInput(view, withLevel, r.edit, r.bar, r.level, r.edge, In().vdac[k]);
}

// inputEnable from the checks that the template holds (an absent one reads unchecked).
uint32_t ChecksToInputEnable(const DacView& view)
{
    uint32_t enable = 0;
    for (int k = 0; k < 7; ++k)
        if (view.Checked(kStopChecks + k)) enable |= 1u << k;
    if (view.Checked(kStartCheck) || view.Checked(IDC_DAC_CH8)) enable |= kStartSampled;
    return enable;
}

// The box makes sense only with Multi-Start and is hidden otherwise. Its state is kept in
// gIni.showstarts, so it comes back unchanged when the user switches away and returns.
void ShowStartsCheck(DacView& view)
{
    const bool multi = view.Checked(IDC_DAC_MULTISTART);
    view.Show(IDC_DAC_SHOWSTARTS, multi);
    if (multi) view.Check(IDC_DAC_SHOWSTARTS, gIni.showstarts != 0);
}

// A field's text read by its rule (DacFields): false when the field does not take it.
bool ReadDacField(const DacView& view, int id, double& value)
{
    const std::vector<FieldRule> fields = DacFields();
    const FieldRule* rule = FieldRuleOf(fields, id);
    return rule && ReadFieldNumber(*rule, view.Text(id), value);
}

// "Copy to All" and the commit read an edit as a number; nothing is stored without one.
bool ReadVolts(const DacView& view, int edit, uint32_t& code)
{
    double v = 0;
    if (!ReadDacField(view, edit, v)) return false;
    code = VoltToDac(v);
    return true;
}

void CopyToAll(DacView& view)
{
    const int m = Module();
    InputSetting& in = In();
    uint32_t code = 0;
    // Typing in a threshold edit is not stored as it happens, so the text of "CH 1" is taken over
    // before its word is copied. If it is no valid number, the stored code is copied.
    if (ReadVolts(view, kDacWordIds[1].edit, code)) SetCode(in.vdac[1], code);
    // Words 2 to 7 take the whole low word of "CH 1", not just its code; the bits above stay their
    // own.
    for (int k = 2; k < kThresholdWords; ++k)
        in.vdac[k] = (in.vdac[k] & ~ThresholdWord::LowWord) | (in.vdac[1] & ThresholdWord::LowWord);
    if (ReadVolts(view, kDacWordIds[0].edit, code)) {
        SetCode(in.vdac[0], code);
        // Word 0 keeps its own threshold. On model 6 it serves "CH 8", so it also takes the edge
        // of "CH 1".
        if (Model(m) == kModelVeror)
            in.vdac[0] = (in.vdac[0] & ~ThresholdWord::LowWord) | (code & ThresholdWord::Code) |
                         (in.vdac[1] & ThresholdWord::Edge);
    }
    FillDacDialog(view);
}

} // namespace

// The number at the end is the input count, with 8 for any count outside 1 to 7: model 6 with 3
// inputs gives "DACADLGCFT3", model 4 with 0 gives "DACDLGCFT8".
std::string DacTemplateName(int model, int inputs)
{
    const int n = inputs >= 1 && inputs <= 7 ? inputs : 8;
    return (model == kModelVeror ? "DACADLGCFT" : "DACDLGCFT") + std::to_string(n);
}

std::string DacTemplateOf(int module)
{
    const int m = std::clamp(module, 0, ModuleCount() - 1);
    return DacTemplateName(Model(m), Inputs(m));
}

// sweepmode stores disabled inputs as set bits, so they are inverted here. Off bits 0x05 on model
// 6 give 0xFA. On the other models bit 7 comes from StartSpectrum, which is not inverted.
uint32_t InputEnableOf(int model, uint32_t sweepmode)
{
    const uint32_t off = sweepmode >> SweepMode::InputOffShift;
    if (model == kModelVeror) return ~off & 0xFFu;
    return (~off & 0x7Fu) | ((sweepmode & SweepMode::StartSpectrum) ? kStartSampled : 0u);
}

// The reverse of InputEnableOf; the other bits of sweepmode are kept. The old field is cleared
// first, as OR alone could not enable an input again. On model 6, inputEnable 0x05 is stored as
// off bits 0xFA; on models 4 and 5, 0x85 is stored as 0x7A plus StartSpectrum.
uint32_t SweepmodeWithInputEnable(int model, uint32_t sweepmode, uint32_t inputEnable)
{
    if (model == kModelVeror) {
        // Clears bits 15 to 23, one more than for the other models, because eight inputs have an
        // off bit here instead of seven.
        sweepmode &= ~(0x1FFu << 15);
        return sweepmode | ((~inputEnable & 0xFFu) << SweepMode::InputOffShift);
    }
    sweepmode &= ~(0xFFu << 15);
    sweepmode |= (~inputEnable & 0x7Fu) << SweepMode::InputOffShift;
    if (inputEnable & kStartSampled) sweepmode |= SweepMode::StartSpectrum;
    return sweepmode;
}

// Left means a smaller position and so a larger code. A thumb at 3000 gives code 1095 before the
// clamp. Requests not listed keep the code, but it is still brought into the scroll range.
int ScrolledDacCode(int code, int request, int thumb)
{
    switch (request) {
    case kLineLeft: code += 1; break;
    case kLineRight: code -= 1; break;
    case kPageLeft: code += 10; break;
    case kPageRight: code -= 10; break;
    case kThumbTrack: code = 4095 - thumb; break;
    default: break;
    }
    return std::clamp(code, kDacScrollMinCode, kDacScrollMaxCode);
}

namespace {

// What the fields take: the thresholds the dialog sets (its scroll bars' range), the presets
// and windows of the spectrum's words, the CFT words' 16 bits (the time in 1/256 steps).
constexpr double kMaxCount = 281474976710655.0; // 2^48 - 1
constexpr double kMaxCftTime = 255.996; // the largest 3-decimal time below 65535.5 / 256
// The fields' names, made once: "Threshold of CH 3", "ROI end of input 2".
enum FieldName { kThreshold, kPreset, kLow, kHigh, kCft, kWidth, kFieldNames };
const char* NameOf(FieldName kind, int k)
{
    static const char* const kFormats[kFieldNames] = {"Threshold of CH %d", "ROI preset of input %d",
        "ROI start of input %d", "ROI end of input %d", "CFT time of input %d", "CFT max. width of input %d"};
    static std::string names[kFieldNames][kThresholdWords];
    std::string& name = names[kind][k];
    // Each string is written on first use and not touched again, so the returned pointer stays
    // valid. Inputs are counted from 1 in the text: k = 1 gives "ROI end of input 2".
    if (name.empty()) {
        char text[64];
        std::snprintf(text, sizeof text, kFormats[kind], kind == kThreshold ? k : k + 1);
        name = kind == kThreshold && k == 0 ? "Threshold of the start input" : text;
    }
    return name.c_str();
}

} // namespace

// One list serves both the reading of a single field and the check before a commit, so the two
// cannot disagree about a range.
std::vector<FieldRule> DacFields()
{
    // The voltage falls as the code rises, so the largest code gives the lower limit.
    const double lowVolts = DacToVolt(kDacScrollMaxCode), highVolts = DacToVolt(kDacScrollMinCode);
    std::vector<FieldRule> fields;
    for (int k = 0; k < kThresholdWords; ++k)
        fields.push_back({kDacWordIds[k].edit, NameOf(kThreshold, k), FieldKind::Number, lowVolts, highVolts, "V", nullptr});
    for (int i = 0; i < kThresholdWords; ++i) {
        const DacInputIds& r = kDacInputIds[i];
        fields.push_back({r.count, NameOf(kPreset, i), FieldKind::Whole, 0, kMaxCount, "counts", nullptr});
        fields.push_back({r.roimin, NameOf(kLow, i), FieldKind::Whole, 0, 2147483647.0, nullptr, nullptr});
        fields.push_back({r.roimax, NameOf(kHigh, i), FieldKind::Whole, 0, 2147483647.0, nullptr, nullptr});
        fields.push_back({r.cftlow, NameOf(kCft, i), FieldKind::Number, 0, kMaxCftTime, nullptr, nullptr});
        fields.push_back({r.cfthigh, NameOf(kWidth, i), FieldKind::Whole, 0, 65535, nullptr, nullptr});
    }
    return fields;
}

bool CftLowFromText(const std::string& text, uint32_t& cftlow)
{
    double v = 0;
    const FieldRule rule{0, "CFT time", FieldKind::Number, 0, kMaxCftTime, nullptr, nullptr};
    if (!ReadFieldNumber(rule, text, v)) return false;
    // Rounds to the nearest 1/256 step: "1.5" gives 384. Three decimals are enough to get a shown
    // word back: 1 is shown as 0.004, and 0.004 * 256 + 0.5 = 1.524 is cut to 1. The upper limit
    // 255.996 gives 65535, which still fits 16 bits.
    cftlow = static_cast<uint32_t>(v * 256.0 + 0.5);
    return true;
}

bool CftHighFromText(const std::string& text, uint32_t& cfthigh)
{
    double v = 0;
    const FieldRule rule{0, "CFT max. width", FieldKind::Whole, 0, 65535, nullptr, nullptr};
    if (!ReadFieldNumber(rule, text, v)) return false;
    cfthigh = static_cast<uint32_t>(v);
    return true;
}

void InitDacView(DacView& view)
{
    Filling filling;
    const int m = Module();
    const int model = Model(m);
    const int inputs = Inputs(m);
    InputSetting& in = In();
    // 1. The check boxes titled for the model.
    for (const CheckTitle& t : kCheckTitles) {
        if (t.model != model) continue;
        char title[32];
        // Both arguments are passed for each format; a format without "%d" ignores the count.
        // Module 0 of model 4 with 4 inputs shows "START (A4)".
        std::snprintf(title, sizeof title, t.format, 'A' + m, inputs);
        view.SetText(t.id, title);
    }
    // 2., 3.
    in.inputEnable = InputEnableOf(model, DlgModSetting[m].sweepmode);
    // Inputs that the module lacks are hidden and their enable bits cleared, so a commit stores
    // them as off. With 3 inputs, "CH 4" to "CH 7" go and bits 3 to 6 are cleared.
    for (int k = 2; k <= 7; ++k) {
        view.Show(kStopChecks + k - 1, inputs >= k);
        if (inputs < k) in.inputEnable &= ~(1u << (k - 1));
    }
    if (model == kModelVeror) {
        view.Show(IDC_DAC_CH8, inputs >= 8);
        if (inputs < 8) in.inputEnable &= ~kStartSampled;
    }
    // 4. The threshold scroll bars and level lists.
    for (const DacWordIds& r : kDacWordIds) {
        view.SetScrollRange(r.bar, kDacScrollMin, kDacScrollMax);
        view.Fill(r.level, Entries(std::begin(kLevels), std::end(kLevels)));
        view.Fill(r.pulse, Entries(std::begin(kPulseModes), std::end(kPulseModes)));
        view.Fill(r.edge, Entries(std::begin(kEdges), std::end(kEdges)));
    }
    // 5. Nothing that programs the module while its first spectrum is busy.
    const bool idle = gStatus[m].state == 0;
    for (int id = kStartCheck; id <= IDC_DAC_CH8; ++id) view.Enable(id, idle);
    // Control 1 is IDOK. Cancel is not disabled, so the dialog can still be closed while the
    // module is busy.
    view.Enable(1, idle);
    view.Enable(IDC_DAC_APPLY, idle);
    // 6. The sampling enables.
    for (int k = 0; k < 7; ++k) view.Check(kStopChecks + k, (in.inputEnable >> k) & 1u);
    view.Check(model == kModelVeror ? IDC_DAC_CH8 : kStartCheck, (in.inputEnable & kStartSampled) != 0);
    if (model == kModelVeror) {
        // Read from the working sweepmode. A click on the two buttons does not change that word;
        // CommitDac does.
        const bool multi = (DlgModSetting[m].sweepmode & SweepMode::FirstChannelOption) != 0;
        view.Check(IDC_DAC_MULTISTART, multi);
        view.Check(IDC_DAC_STARTINPUT, !multi);
        ShowStartsCheck(view);
    }
    // 7. The threshold fields.
    FillDacDialog(view);
    // May change the edge in the start word and then redraws that one row itself.
    SyncStartEdge(view);
}

void FillDacDialog(DacView& view)
{
    Filling filling;
    const InputSetting& in = In();
    for (int k = 0; k < kThresholdWords; ++k) {
        ShowWord(view, k, true);
        view.Select(kDacWordIds[k].pulse, (in.vdac[k] & ThresholdWord::OverThreshold) ? 1 : 0);
    }
    view.Check(IDC_DAC_STARTRISING, (in.vdac[0] & ThresholdWord::StartRising) != 0);
    char text[64];
    for (int i = 0; i < kThresholdWords; ++i) {
        const DacInputIds& r = kDacInputIds[i];
        view.Check(r.check, (in.prena >> r.prenaBit) & 1u);
        // Padded on the right to 12 characters without decimals: 1000 is followed by eight blanks.
        std::snprintf(text, sizeof text, "%-12.0lf", in.evpreset[i]);
        view.SetText(r.count, text);
        // The word is shown as a signed number, so 0xFFFFFFFF appears as -1.
        view.SetText(r.roimin, std::to_string(static_cast<int32_t>(in.roimin[i])));
        view.SetText(r.roimax, std::to_string(static_cast<int32_t>(in.roimax[i])));
        std::snprintf(text, sizeof text, "%.3lf", in.cftlow[i] / 256.0);
        view.SetText(r.cftlow, text);
        view.SetText(r.cfthigh, std::to_string(in.cfthigh[i]));
    }
}

// Shows one threshold word in its row. Edit and bar are enabled first and disabled again only for
// "Fast NIM", so a row that leaves that level becomes usable. Without `withLevel` the level combo
// is not touched and the row stays enabled whatever the code.
void ShowDacInput(DacView& view, bool withLevel, int edit, int bar, int level, int edge, uint32_t word)
{
    Filling filling;
    const uint32_t code = word & ThresholdWord::Code;
    view.SetText(edit, Volts(code));
    view.Enable(edit, true);
    view.Enable(bar, true);
    view.SetScrollPos(bar, 4095 - static_cast<int>(code));
    if (withLevel) {
        // "Fast NIM" is not stored as such but recognized by its exact code: 0x92C is 2348, at
        // scroll position 1747.
        const bool nim = code == NimDacCode;
        view.Select(level, nim ? 1 : 0);
        if (nim) {
            view.Enable(edit, false);
            view.Enable(bar, false);
        }
    }
    // The edge field is used directly as the index into kEdges, so the order of that list is part
    // of the word's format.
    view.Select(edge, static_cast<int>((word & ThresholdWord::Edge) >> ThresholdWord::EdgeShift));
}

// Makes the start channel's edge follow the StartRising bit of word 0. It acts only when sweepmode
// has StartEvents, and on model 6 also FirstChannelOption; otherwise the edge stays as chosen.
void SyncStartEdge(DacView& view)
{
    const int m = Module();
    const uint32_t sweepmode = DlgModSetting[m].sweepmode;
    if (!(sweepmode & SweepMode::StartEvents)) return;
    const bool veror = Model(m) == kModelVeror;
    if (veror && !(sweepmode & SweepMode::FirstChannelOption)) return;
    InputSetting& in = In();
    // Model 6 starts with Multi-Start on "CH 1", keyed by the start word's bit.
    const int k = veror ? 1 : 0;
    uint32_t& word = in.vdac[k];
    const uint32_t edge = (word & ThresholdWord::Edge) >> ThresholdWord::EdgeShift;
    const bool rising = (in.vdac[0] & ThresholdWord::StartRising) != 0;
    // Only a plain contrary edge is turned: Falling (0) becomes Rising (1) or the reverse. The two
    // "Both" choices, 2 and 3, already contain the wanted edge and are kept.
    if (rising && edge == 0) word = (word & ~ThresholdWord::Edge) | (1u << ThresholdWord::EdgeShift);
    if (!rising && edge == 1) word &= ~ThresholdWord::Edge;
    ShowWord(view, k, true);
}

// Returns true when the id belongs to a control handled here, even if the notification changes
// nothing. False is returned for other ids, among them the threshold and preset count edits, whose
// texts are read later.
bool DacCommand(DacView& view, int id, int notification)
{
    InputSetting& in = In();
    if (id >= kStartCheck && id <= IDC_DAC_CH8) {
        // Rebuilds the whole mask from the boxes instead of changing one bit, so it matches what
        // is shown after any click.
        in.inputEnable = ChecksToInputEnable(view);
        return true;
    }
    switch (id) {
    case IDC_DAC_SHOWSTARTS:
        gIni.showstarts = view.Checked(IDC_DAC_SHOWSTARTS) ? 1 : 0;
        return true;
    case IDC_DAC_STARTINPUT:
    case IDC_DAC_MULTISTART:
        ShowStartsCheck(view);
        return true;
    case IDC_DAC_STARTRISING:
        in.vdac[0] ^= ThresholdWord::StartRising;
        view.Check(IDC_DAC_STARTRISING, (in.vdac[0] & ThresholdWord::StartRising) != 0);
        SyncStartEdge(view);
        return true;
    case IDC_DAC_COPYALL:
        CopyToAll(view);
        return true;
    default:
        break;
    }
    if (const int k = WordOf(id, &DacWordIds::level); k >= 0) {
        if (notification != kSelChange) return true;
        const int choice = view.Selection(id);
        if (choice == 1) {
            SetCode(in.vdac[k], NimDacCode);
            ShowWord(view, k, true);
        } else if (choice == 0) {
            // "Customized" keeps the code and just unlocks the row. The level must not be
            // refreshed here: the code may still be that of "Fast NIM", and the combo would jump
            // back and lock the row again.
            ShowWord(view, k, false);
        }
        return true;
    }
    if (const int k = WordOf(id, &DacWordIds::edge); k >= 0) {
        const int choice = view.Selection(id);
        if (notification != kSelChange || choice < 0 || choice > 3) return true;
        in.vdac[k] = (in.vdac[k] & ~ThresholdWord::Edge) | (static_cast<uint32_t>(choice) << ThresholdWord::EdgeShift);
        // The choice may be overruled: on models 4 and 5 with StartEvents, choosing "Falling"
        // while StartRising is set puts "Rising" back.
        if (k == 0) SyncStartEdge(view);
        return true;
    }
    if (const int k = WordOf(id, &DacWordIds::pulse); k >= 0) {
        const int choice = view.Selection(id);
        if (notification != kSelChange || choice < 0 || choice > 1) return true;
        in.vdac[k] = choice == 1 ? in.vdac[k] | ThresholdWord::OverThreshold : in.vdac[k] & ~ThresholdWord::OverThreshold;
        return true;
    }
    if (const int i = InputOf(id, &DacInputIds::check); i >= 0) {
        // The bit is toggled, not read from the box, so the two have to start out equal, as
        // FillDacDialog sets them.
        if (notification == kClicked) in.prena ^= 1u << kDacInputIds[i].prenaBit;
        return true;
    }
    // Storing the dialog's own texts would replace words by their displayed form, so only changes
    // made outside a Filling scope count.
    const bool typed = notification == kEditChange && !gFilling;
    double v = 0;
    if (const int i = InputOf(id, &DacInputIds::roimin); i >= 0) {
        if (typed && ReadDacField(view, id, v)) in.roimin[i] = static_cast<uint32_t>(v);
        return true;
    }
    if (const int i = InputOf(id, &DacInputIds::roimax); i >= 0) {
        if (typed && ReadDacField(view, id, v)) in.roimax[i] = static_cast<uint32_t>(v);
        return true;
    }
    if (const int i = InputOf(id, &DacInputIds::cftlow); i >= 0) {
        // Text that is out of range or no number, as can occur halfway through typing, leaves the
        // word unchanged.
        if (typed) CftLowFromText(view.Text(id), in.cftlow[i]);
        return true;
    }
    if (const int i = InputOf(id, &DacInputIds::cfthigh); i >= 0) {
        if (typed) CftHighFromText(view.Text(id), in.cfthigh[i]);
        return true;
    }
    return false;
}

void DacScroll(DacView& view, int bar, int request, int thumb)
{
    const int k = WordOf(bar, &DacWordIds::bar);
    if (k < 0) return;
    uint32_t& word = In().vdac[k];
    const int code = ScrolledDacCode(static_cast<int>(word & ThresholdWord::CodeBits), request, thumb);
    {
        Filling filling;
        view.SetText(kDacWordIds[k].edit, Volts(static_cast<uint32_t>(code)));
    }
    // The new position is set explicitly, mirrored like the range, since the bar's requests are
    // turned into a code and limited first.
    view.SetScrollPos(bar, 4095 - code);
    SetCode(word, static_cast<uint32_t>(code));
}

bool CommitDac(DacView& view)
{
    // Every field holds a value it takes, or nothing is committed.
    if (!FieldsTaken(view, DacFields())) return false;
    const int m = Module();
    const int model = Model(m);
    InputSetting& in = In();
    TAVSetting& work = DlgModSetting[m];
    TAVSetting& live = gTav[m];
    // 1. Model 6: the sweep starts on "CH 1" (Multi-Start) with no acquisition delay, or on the
    // start input with at least one.
    if (model == kModelVeror) {
        if (view.Checked(IDC_DAC_MULTISTART)) {
            work.sweepmode |= SweepMode::FirstChannelOption;
            live.sweepmode |= SweepMode::FirstChannelOption;
            // Multi-Start goes without an acquisition delay, so a first channel of 1 becomes 0 in
            // both records. The bin factors are recalculated only when the value changed.
            if (work.fstchan == 1) {
                work.fstchan = live.fstchan = 0;
                CalcBinFactors(m);
            }
        } else if (view.Checked(IDC_DAC_STARTINPUT)) {
            work.sweepmode &= ~SweepMode::FirstChannelOption;
            live.sweepmode &= ~SweepMode::FirstChannelOption;
            // FirstChannelOption has to be cleared before this call, because the rule is given the
            // new sweepmode.
            const double first = RuledFirstChannel(static_cast<uint32_t>(model), work.sweepmode, work.fstchan);
            if (first != work.fstchan) {
                work.fstchan = live.fstchan = first;
                CalcBinFactors(m);
            }
        }
    }
    // 2. Only an edit that holds a number changes its word or preset: an edit the template
    // lacks, or text that is no number, keeps what was there.
    for (int k = 0; k < kThresholdWords; ++k) {
        uint32_t code = 0;
        // SetCode leaves the word's other bits alone, so edge and pulse-width choices made earlier
        // survive the commit.
        if (ReadVolts(view, kDacWordIds[k].edit, code)) SetCode(in.vdac[k], code);
    }
    for (int i = 0; i < kThresholdWords; ++i) {
        double v = 0;
        if (ReadDacField(view, kDacInputIds[i].count, v)) in.evpreset[i] = v;
    }
    // 3. The threshold words into the working and live records.
    for (int k = 0; k < 6; ++k) work.vdac[k] = live.vdac[k] = in.vdac[k];
    // Words 6 and 7 are kept in the module's record, as their low 16 bits, while words 0 to 5 go
    // into the settings above.
    gModuleRecord[m].Thresholds[6] = static_cast<uint16_t>(in.vdac[6] & ThresholdWord::LowWord);
    gModuleRecord[m].Thresholds[7] = static_cast<uint16_t>(in.vdac[7] & ThresholdWord::LowWord);
    // Comes after the words are stored, and is left out for an absent module, whose records are
    // still updated.
    if (!gModuleRecord[m].Absent) SetDacThresholds(m);
    // 4. The sampling enables into the sweep modes.
    work.sweepmode = SweepmodeWithInputEnable(model, work.sweepmode, in.inputEnable);
    // Working and live modes are converted separately, so each keeps its other bits, including the
    // start option set in step 1.
    live.sweepmode = SweepmodeWithInputEnable(model, live.sweepmode, in.inputEnable);
    return true;
}
