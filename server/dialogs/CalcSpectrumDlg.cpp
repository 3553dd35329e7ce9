// "CALCSPEC" (sum, difference, copy, sweep history) and the interleaved 40 ps sums
// "CALCSPEC3"/"CALCSPEC4" on their views.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DialogFields.h"
#include "Dialogs.h"
#include "HardwDlgModel.h"
#include "ModuleRecord.h"
#include "Settings.h"
#include "SpectrumDefIds.h"
#include "SpectrumDefModel.h"
#include "SpectrumMemory.h"
#include "SpectrumRefs.h"
#include "WaitInfo.h"

namespace {

// The values index kOpIds and kOpKinds, so the three must keep the same order: Copy is 2, its
// button is kOpIds[2] and its stored kind is kOpKinds[2].
enum class Op { Sum, Dif, Copy, Sweep };
constexpr int kOpIds[] = {IDC_CS_SUM, IDC_CS_DIF, IDC_CS_COPY, IDC_CS_SWEEP};
constexpr uint32_t kOpKinds[] = {KindSum, KindDif, KindCop, KindSweepHistory};

// The ranges behind the range combo in entry order. FillCalcSourceCombos rebuilds it together with
// the combo, so a selected position can be used as an index here.
std::vector<uint32_t> gCalcRanges;
int gCalcShift; // the doublings from the chosen range to its source's live range, kept between OKs

// The first source of the definition being edited, taken from the low half of param. It reads the
// working copy, so StartEdit must have run before.
int Left()
{
    return DecodeSpecRef(static_cast<uint16_t>(DlgSpecEdit.def.param & 0xFFFF));
}

int Right()
{
    return DecodeSpecRef(static_cast<uint16_t>(DlgSpecEdit.def.param >> 16));
}

// Falls back to Sum when no operation button is checked, so callers need no case for "none".
Op CurrentOp(const SpectrumDefView& view)
{
    for (int i = 0; i < 4; ++i)
        if (view.Checked(kOpIds[i])) return static_cast<Op>(i);
    return Op::Sum;
}

// Sets all four buttons, which leaves exactly one checked whatever was checked before.
void CheckOp(SpectrumDefView& view, Op op)
{
    for (int i = 0; i < 4; ++i) view.Check(kOpIds[i], i == static_cast<int>(op));
}

} // namespace

// A reference outside the table gives module 0, and the clamp keeps the result usable as a combo
// position.
int ModuleOfSource(int s)
{
    return IsTableSlot(s) ? std::clamp(ModuleOfSpectrum(s), 0, ModuleCount() - 1) : 0;
}

std::string Num(long long v)
{
    return std::to_string(v);
}

// A threshold as the edits show it: a stored 0 is shown as 50.
std::string ThresholdText(int s)
{
    // The threshold lives in the upper 16 bits of bitshift; the lower 16 belong to something else
    // and must survive each store.
    const uint32_t t = IsTableSlot(s) ? DlgSpecHead[s].bitshift >> 16 : 0;
    return Num(t == 0 ? 50 : t);
}

// Slots below WorkBase() are the inputs, those from WorkBase() on hold derived spectra. Only
// inputs carry a threshold.
bool IsBaseSlot(int s)
{
    return s >= 0 && s < WorkBase();
}

// The bound on s is tested before activewords is indexed; bit 0 of the word marks the input as
// active.
bool InputActive(int s)
{
    return IsBaseSlot(s) && s < kDefDataSpectra && (DlgDefBlock.activewords[s] & 1u);
}

// Writes straight into the table entry of the source, not into the working copy, so it may run
// only once OK can no longer be refused. A value at or above `limit` is dropped without a message
// and the old threshold stays.
void StoreThreshold(int s, const std::string& text, int32_t limit)
{
    // The commit has refused a text the field does not take; a field the dialog left empty
    // gives the threshold shown for a stored 0.
    double v = 0;
    int32_t t = ReadFieldNumber(ThresholdRule(0, "Threshold", limit), text, v) ? static_cast<int32_t>(v) : 50;
    if (!IsTableSlot(s) || t >= limit) return;
    // Only the upper half is replaced: a threshold of 50 gives 0x0032 there. The flag below
    // records that this slot's threshold was edited.
    DlgSpecHead[s].bitshift = (DlgSpecHead[s].bitshift & 0xFFFFu) | (static_cast<uint32_t>(t) << 16);
    DlgSectionEdits[s].threshold = true;
}

// Encodes a slot as a 16-bit reference: an input is its slot number with bit 15 set, a derived
// slot is its distance from WorkBase() in 8 bits with bit 15 clear. Slot 3 as first source and
// slot WorkBase() + 2 as second give param 0x00028003.
void SetSourceHalf(int half, int s)
{
    const uint32_t value = IsBaseSlot(s) ? static_cast<uint32_t>(s) | 0x8000u : static_cast<uint32_t>(s - WorkBase()) & 0xFFu;
    uint32_t& param = DlgSpecEdit.def.param;
    param = half == 0 ? (param & 0xFFFF0000u) | value : (param & 0xFFFFu) | (value << 16);
}

// With a single module there is nothing to choose, so the combo and its label are hidden, though
// still filled.
void FillModuleCombo(SpectrumDefView& view)
{
    std::vector<std::string> letters;
    for (int m = 0; m < ModuleCount(); ++m) letters.push_back(std::string(1, static_cast<char>('A' + m)));
    view.Fill(IDC_DEF_MODULE, letters);
    view.Show(IDC_DEF_MODULE, ModuleCount() > 1);
    view.Show(IDC_DEF_MODULE_LABEL, ModuleCount() > 1);
}

// Loads the working copy from the edited slot. The copy is zeroed first, so a slot outside the
// table starts as an empty definition, and only the first kSettingDialogBytes come from the table.
void StartEdit()
{
    DlgSpecEdit = {};
    if (IsTableSlot(DlgEditSpectrum)) std::memcpy(&DlgSpecEdit.def, &DlgSpecHead[DlgEditSpectrum], kSettingDialogBytes);
}

// The counterpart of StartEdit: the definition reaches the table only here, which is why leaving
// with Cancel needs no undo.
void FinishEdit()
{
    if (IsTableSlot(DlgEditSpectrum)) std::memcpy(&DlgSpecHead[DlgEditSpectrum], &DlgSpecEdit.def, kSettingDialogBytes);
}

// The sources offered for module m: its active inputs ("%c%d"), then the derived slots that
// `derived` accepts, by name. DlgSrcMap keeps the slot of each entry.
std::vector<std::string> SourceEntries(int m, bool (*derived)(int slot, int module))
{
    // `entries` and DlgSrcMap grow in step; an entry added to one without the other would make
    // each later selection pick the wrong slot.
    std::vector<std::string> entries;
    DlgSrcCount = 0;
    const int devices = ModuleCount();
    for (int k = 0; k < kMaxInputs; ++k) {
        // Inputs are interleaved across modules: with two modules, input 3 of module B (m = 1, k =
        // 2) is slot 1 + 2 * 2 = 5.
        const int s = m + k * devices;
        if (!InputActive(s)) continue;
        char text[8];
        std::snprintf(text, sizeof text, "%c%d", 'A' + m, k + 1);
        entries.push_back(text);
        DlgSrcMap[DlgSrcCount++] = s;
    }
    for (int s = WorkBase(); s < kMaxSpectra; ++s) {
        if (!derived(s, m) || DlgSrcCount >= kMaxSpectra) continue;
        entries.push_back(SlotName(s));
        DlgSrcMap[DlgSrcCount++] = s;
    }
    return entries;
}

// The inverse of DlgSrcMap: -1 when the slot is not among the entries last built by SourceEntries.
int SourcePosition(int s)
{
    for (int p = 0; p < DlgSrcCount; ++p)
        if (DlgSrcMap[p] == s) return p;
    return -1;
}

// The order matters: StartEdit loads the definition that Left() decodes, and DlgSourceModule must
// be set before FillCalcSourceCombos builds the lists for it.
void InitCalcSpec(SpectrumDefView& view)
{
    StartEdit();
    FillModuleCombo(view);
    DlgSourceModule = ModuleOfSource(Left());
    view.Select(IDC_DEF_MODULE, DlgSourceModule);
    FillCalcSourceCombos(view);
    FillConditionCombo(view);
}

// Runs at opening and again after a change of module. It may rewrite both sources and the range of
// the working copy, so a caller that needs the name to match calls MakeCalcSpecName afterwards.
void FillCalcSourceCombos(SpectrumDefView& view)
{
    SettingData& d = DlgSpecEdit.def;
    const int m = std::clamp(DlgSourceModule, 0, ModuleCount() - 1);
    const int devices = ModuleCount();
    view.Show(IDC_CS_DLL, false);
    view.Show(IDC_CS_DLLEDIT, false);
    const int left = Left();
    // The sources are kept only if the left one is an input of module m. Otherwise both halves are
    // reset to that module's inputs 1 and 2: for m = 1 of two modules these are slots 1 and 3,
    // param 0x80038001. A new definition with param 0 gets its start values this way too.
    if (!(d.param & 0x8000) || !IsBaseSlot(left) || ModuleOfInput(left) != m)
        d.param = (0x8000u + static_cast<uint32_t>(m)) | ((0x8000u + static_cast<uint32_t>(m + devices)) << 16);
    gCalcRanges = RangeList(gSetting[m].range);
    view.Fill(IDC_DEF_RANGE, RangeEntries(gCalcRanges));
    // The module argument is ignored: derived sums and TOF spectra are offered whichever module is
    // chosen.
    const auto sources = SourceEntries(m, [](int s, int) {
        const uint32_t low = DlgSpecHead[s].active & 0xFF;
        return low == KindSum || low == KindTof;
    });
    view.Fill(IDC_DEF_SOURCE1, sources);
    view.Fill(IDC_DEF_SOURCE2, sources);
    view.Select(IDC_DEF_SOURCE1, SourcePosition(Left()));
    view.Select(IDC_DEF_SOURCE2, SourcePosition(Right()));
    view.Show(IDC_DEF_THRESHOLD1, true);
    view.Show(IDC_DEF_THRESHOLD2, true);
    view.SetText(IDC_CS_SWEEP, "Sweep History (left)");
    // The stored kind decides which controls apply. For a sweep history, bits 0x10 and 0x20 of
    // `active` are the wrap and truncate options; OK writes the same two bits back.
    const uint32_t kind = d.active & ActiveBits::KindMask;
    const bool sweep = kind == KindSweepHistory;
    view.Enable(IDC_DEF_CONDITION, !sweep);
    view.Show(IDC_CS_WRAP, sweep);
    view.Show(IDC_CS_TRUNC, sweep);
    if (sweep) {
        view.Check(IDC_CS_WRAP, d.active & 0x10);
        view.Check(IDC_CS_TRUNC, d.active & 0x20);
    }
    switch (kind) {
    case KindSum: CheckOp(view, Op::Sum); break;
    case KindDif: CheckOp(view, Op::Dif); break;
    case KindCop: CheckOp(view, Op::Copy); break;
    case KindSweepHistory: CheckOp(view, Op::Sweep); break;
    // A slot without one of the four kinds is treated as a new sum, and its range starts as the
    // live range of the left source unless one is already set.
    default:
        CheckOp(view, Op::Sum);
        if (d.range == 0) d.range = LiveRange(Left());
        break;
    }
    // The thresholds that OK takes are shown for a new definition too: an empty field is no
    // threshold.
    view.SetText(IDC_DEF_THRESHOLD1, ThresholdText(Left()));
    view.SetText(IDC_DEF_THRESHOLD2, ThresholdText(Right()));
    // The slot's name is shown only when it already holds a calculated spectrum; for another kind
    // the field is not filled here.
    if (kind == KindSum || kind == KindDif || kind == KindCop || kind == KindDll || sweep)
        view.SetText(IDC_DEF_NAME, SlotName(DlgEditSpectrum));
    // A range that is not in the list, such as one typed for a sweep history, has no position and
    // is shown as plain text instead.
    const int p = PositionOfRange(gCalcRanges, d.range);
    view.Select(IDC_DEF_RANGE, p);
    if (p < 0) view.SetText(IDC_DEF_RANGE, Num(d.range));
}

// Besides composing the name, this brings the controls in line with the chosen operation, so it
// must run after the operation, a source or the module has changed in the working copy.
void MakeCalcSpecName(SpectrumDefView& view)
{
    const int devices = ModuleCount();
    const char letter = static_cast<char>('A' + std::clamp(DlgSourceModule, 0, devices - 1));
    // Turns a slot back into a 1-based input number: with two modules, slots 1 and 3 give 1 / 2 +
    // 1 = 1 and 3 / 2 + 1 = 2, so a sum in module B is named "SUMB1_B2".
    const int i = Left() / devices + 1;
    const int j = Right() / devices + 1;
    const Op op = CurrentOp(view);
    char name[128];
    switch (op) {
    case Op::Sum: std::snprintf(name, sizeof name, "SUM%c%d_%c%d", letter, i, letter, j); break;
    case Op::Dif: std::snprintf(name, sizeof name, "DIF%c%d_%c%d", letter, i, letter, j); break;
    case Op::Copy: std::snprintf(name, sizeof name, "CP_%.20s", SlotName(Left()).c_str()); break;
    case Op::Sweep:
        std::snprintf(name, sizeof name, "SW_%.20s%s", SlotName(Left()).c_str(), view.Checked(IDC_CS_TRUNC) ? "_T" : "");
        break;
    }
    const bool sweep = op == Op::Sweep;
    view.Show(IDC_CS_WRAP, sweep);
    view.Show(IDC_CS_TRUNC, sweep);
    view.Enable(IDC_DEF_CONDITION, !sweep);
    // A sweep history starts with 65536 when its range is no larger than that of spectrum 0. A
    // larger range is left alone, so a value the user entered survives later calls.
    if (sweep && DlgSpecEdit.def.range <= gSetting[0].range) {
        view.SetText(IDC_DEF_RANGE, "65536");
        DlgSpecEdit.def.range = 65536;
    }
    view.SetText(IDC_DEF_NAME, name);
}

// Returns -1 while the dialog stays open, 0 for Cancel and 1 after OK has stored the definition.
// Ids 1 and 2 are Windows' IDOK and IDCANCEL; only id 1 leaves the switch and reaches the store
// below.
int CalcSpecCommand(SpectrumDefView& view, int id, int notification)
{
    SettingData& d = DlgSpecEdit.def;
    switch (id) {
    case IDC_CS_SUM: case IDC_CS_DIF: case IDC_CS_COPY: case IDC_CS_SWEEP:
        // The position of the id in kOpIds is the Op value. The case labels list the same four
        // ids, so the search succeeds.
        CheckOp(view, static_cast<Op>(std::find(std::begin(kOpIds), std::end(kOpIds), id) - std::begin(kOpIds)));
        MakeCalcSpecName(view);
        return -1;
    case IDC_CS_TRUNC:
        MakeCalcSpecName(view);
        return -1;
    case IDC_DEF_SOURCE1: case IDC_DEF_SOURCE2: {
        // Other notifications of the combo are ignored, and the position is checked against
        // DlgSrcCount before it indexes DlgSrcMap.
        if (notification != kNotifySelChange) return -1;
        const int p = view.Selection(id);
        if (p < 0 || p >= DlgSrcCount) return -1;
        const int s = DlgSrcMap[p];
        const int edit = id == IDC_DEF_SOURCE1 ? IDC_DEF_THRESHOLD1 : IDC_DEF_THRESHOLD2;
        // A derived source has no threshold of its own: its edit is disabled and keeps the old
        // text, which CalcSpecFields and StoreThreshold then leave unread.
        view.Enable(edit, IsBaseSlot(s));
        if (IsBaseSlot(s)) view.SetText(edit, ThresholdText(s));
        // The reference must be stored before the name is made, because MakeCalcSpecName reads the
        // sources through Left() and Right().
        SetSourceHalf(id == IDC_DEF_SOURCE1 ? 0 : 1, s);
        MakeCalcSpecName(view);
        return -1;
    }
    case IDC_DEF_RANGE:
        // Only a sweep history accepts a typed range. Text that is not a number leaves the last
        // valid range in place.
        if (CurrentOp(view) == Op::Sweep) {
            int32_t value = 0;
            if (notification == kNotifyEditChange && ParseIntText(view.Text(id).substr(0, 70), value))
                d.range = static_cast<uint32_t>(value);
            else if (notification == kNotifySelChange && view.Selection(id) >= 0)
                d.range = RangeAt(gCalcRanges, view.Selection(id));
        } else if (notification == kNotifySelChange && view.Selection(id) >= 0) {
            // The other operations take a range from the list only, capped at the range of
            // spectrum 0.
            d.range = std::min(RangeAt(gCalcRanges, view.Selection(id)), gSetting[0].range);
        }
        return -1;
    case IDC_DEF_MODULE:
        if (notification != kNotifySelChange || view.Selection(id) < 0) return -1;
        DlgSourceModule = std::clamp(view.Selection(id), 0, ModuleCount() - 1);
        FillCalcSourceCombos(view);
        MakeCalcSpecName(view);
        return -1;
    case 2:
        return 0;
    case 1:
        break;
    default:
        return -1;
    }
    // OK
    const int s1 = Left();
    // Both checks that can refuse come before the first write. After a -1 the working definition
    // and the table are as they were, and the user can correct the field and press OK again.
    const int s2 = Right();
    const Op op = CurrentOp(view);
    if (RefusedAcrossModules(view, kOpKinds[static_cast<int>(op)])) return -1;
    if (!FieldsTaken(view, CalcSpecFields())) return -1;
    // Clears the kind, its option bits and the shift in bits 8 to 15, so nothing of an earlier
    // operation remains when the new ones are ORed in. The upper 16 bits are kept.
    d.active &= 0xFFFF0000u;
    if (op != Op::Sweep) {
        const int p = view.Selection(IDC_DEF_RANGE);
        // The range may not exceed the source's live range. Choosing 4096 for a source whose live
        // range is 16384 leaves two doublings in gCalcShift. A sweep history skips this block and
        // keeps the range set by the commands.
        if (p >= 0) {
            d.range = std::min(RangeAt(gCalcRanges, p), LiveRange(s1));
            gCalcShift = Doublings(d.range, LiveRange(s1));
        } else {
            d.range = WorkRange(s1);
        }
    }
    if (op == Op::Sum || op == Op::Dif || op == Op::Copy) {
        // The shift compares the range with the source's work range, less the doublings already
        // counted against its live range; sum and difference add one. With range 4096, live range
        // 8192 and work range 16384 a sum gets 2 - 1 + 1 = 2, a copy 1.
        int shift = Doublings(d.range, WorkRange(s1)) - gCalcShift + (op == Op::Copy ? 0 : 1);
        // Negative when the work range is smaller than the live range allowed for. The definition
        // then takes the work range itself with the smallest shift, 1 for a sum or difference and
        // 0 for a copy.
        if (shift < 0) {
            shift = op == Op::Copy ? 0 : 1;
            d.range = WorkRange(s1);
        }
        // The shift occupies bits 8 to 15; the cap at 0xFF keeps it from running into the upper
        // half.
        d.active |= (static_cast<uint32_t>(std::min(shift, 0xFF)) << 8) | kOpKinds[static_cast<int>(op)];
    } else {
        d.active |= KindSweepHistory | (view.Checked(IDC_CS_WRAP) ? 0x10u : 0u) | (view.Checked(IDC_CS_TRUNC) ? 0x20u : 0u);
    }
    std::string name = view.Text(IDC_DEF_NAME).substr(0, 59);
    // An empty name is replaced by the composed one, which MakeCalcSpecName puts into the field,
    // so it is read back from there.
    if (name.empty()) {
        MakeCalcSpecName(view);
        name = view.Text(IDC_DEF_NAME).substr(0, 59);
    }
    SetPendingName(DlgEditSpectrum, name);
    // The cap keeps a range above INT32_MAX from turning into a negative limit, which would make
    // StoreThreshold drop every value.
    const int32_t limit = static_cast<int32_t>(std::min<uint32_t>(DlgSpecHead[0].range, INT32_MAX));
    StoreThreshold(s1, view.Text(IDC_DEF_THRESHOLD1), limit);
    // A copy has only the left source, so the second slot's threshold must stay untouched.
    if (op != Op::Copy) StoreThreshold(s2, view.Text(IDC_DEF_THRESHOLD2), limit);
    TakeCondition(view, d.active);
    // Must stay last: it copies the working definition into the table, and a later change to `d`
    // would be lost.
    FinishEdit();
    return 1;
}

// ----- interleaved sums -------------------------------------------------------------------------

namespace {

// One row of the dialog: the pair's two inputs are first[i] and the one after it, where i is 0 for
// models 4 and 5 and 1 for model 6.
struct PairRow {
    int first[2]; // first input (1..8) of the pair: models 4/5, model 6
    int nameId;
    int checkId;
    int distId;
};
constexpr PairRow kPairs[3] = {
    {{2, 3}, IDC_IS_NAME1, IDC_IS_CHECK1, IDC_IS_DIST1},
    {{4, 5}, IDC_IS_NAME2, IDC_IS_CHECK2, IDC_IS_DIST2},
    {{6, 7}, IDC_IS_NAME3, IDC_IS_CHECK3, IDC_IS_DIST3},
};
// The active word of each pair while the dialog is open; bit 0x80 means checked. InitInterleaved
// fills it, a click toggles it and OK reads it instead of the check boxes.
uint32_t gPairState[3];

// `n` counts from 1: with two modules, input 3 of module 1 is slot 1 + 2 * 2 = 5.
int InputSlot(int n)
{
    const int m = std::clamp(DlgModule, 0, ModuleCount() - 1);
    return m + (n - 1) * ModuleCount();
}

int PairInput(int p, bool model6, int which)
{
    return kPairs[p].first[model6 ? 1 : 0] + which;
}

std::string DefaultPairName(int p, bool model6)
{
    return "ISUM" + std::to_string(PairInput(p, model6, 0)) + "_" + std::to_string(PairInput(p, model6, 1));
}

// Both sources are inputs, hence bit 15 in each half. With one module of model 4 or 5, the first
// pair is inputs 2 and 3, slots 1 and 2, giving 0x80028001.
uint32_t PairParam(int p, bool model6)
{
    const uint32_t a = static_cast<uint32_t>(InputSlot(PairInput(p, model6, 0)));
    const uint32_t b = static_cast<uint32_t>(InputSlot(PairInput(p, model6, 1)));
    return (a | 0x8000u) | ((b | 0x8000u) << 16);
}

// The start pair has no definition of its own; its distance is kept on this input: input 1 for
// model 6, input 8 for the others.
int StartInputSlot(bool model6)
{
    return InputSlot(model6 ? 1 : 8);
}

bool Free(int s)
{
    return IsTableSlot(s) && s >= WorkBase() && DlgSpecHead[s].active == 0;
}

// Empties a derived slot and also resets its pending unit and calibration, so the next spectrum
// put there does not inherit them. Inputs and slots outside the table are left alone.
void ClearPairSlot(int s)
{
    if (!IsTableSlot(s) || s < WorkBase()) return;
    SettingData& d = DlgSpecHead[s];
    d.active = 0;
    d.range = 0;
    d.param = 0;
    d.caluse = 0;
    SetPendingName(s, "");
    SectionEdit& e = DlgSectionEdits[s];
    e.unit = true;
    std::memset(e.unitbuf, 0, sizeof e.unitbuf);
    e.cal = true;
    e.caloff = 0.0;
    e.calfact = 1.0;
}

// A pending edit takes precedence over the stored value, so a calibration changed but not yet
// applied is already used. Without either, the offset is 0 and the factor 1.
double CalValue(int s, int index)
{
    if (DlgSectionEdits[s].cal) return index == SpectrumValue::caloff ? DlgSectionEdits[s].caloff : DlgSectionEdits[s].calfact;
    const double* values = SpecValues(s);
    return values ? values[index] : (index == SpectrumValue::calfact ? 1.0 : 0.0);
}

// Uses the same upper half of bitshift as the threshold, so for one input the two overwrite each
// other. Unlike ThresholdText, a 0 here is a real value and is not replaced by 50.
void StoreDistance(int s, const std::string& text, int m)
{
    double v = 0;
    if (!IsBaseSlot(s) || !ReadFieldNumber(DistanceRule(0, "Distance", m), text, v)) return;
    DlgSpecHead[s].bitshift = (DlgSpecHead[s].bitshift & 0xFFFFu) | (static_cast<uint32_t>(v) << 16);
    DlgSectionEdits[s].threshold = true;
}

} // namespace

void InitInterleaved(SpectrumDefView& view, bool model6)
{
    const int lo = std::min({DlgIsumSlots[0], DlgIsumSlots[1], DlgIsumSlots[2]});
    const int hi = std::max({DlgIsumSlots[0], DlgIsumSlots[1], DlgIsumSlots[2]});
    for (int p = 0; p < 3; ++p) {
        gPairState[p] = 0;
        view.SetText(kPairs[p].nameId, "");
        for (int s : DlgIsumSlots) {
            if (!IsTableSlot(s) || s < lo || s > hi) continue;
            // Bits 4 to 6 are ignored when recognising a pair. The next test masks bit 15 of both
            // halves, so only the slot numbers of the two inputs are compared.
            if ((DlgSpecHead[s].active & 0x8F) != 0x85) continue;
            if ((DlgSpecHead[s].param & 0x7FFF7FFFu) != (PairParam(p, model6) & 0x7FFF7FFFu)) continue;
            gPairState[p] = DlgSpecHead[s].active;
            view.SetText(kPairs[p].nameId, SlotName(s).substr(0, 59));
        }
        view.Check(kPairs[p].checkId, gPairState[p] & 0x80);
        const int first = InputSlot(PairInput(p, model6, 0));
        view.SetText(kPairs[p].distId, IsBaseSlot(first) ? Num(DlgSpecHead[first].bitshift >> 16) : "0");
        // A pair can be edited only if both of its inputs are active; otherwise its check box,
        // distance and name are disabled together.
        const bool usable = InputActive(first) && InputActive(InputSlot(PairInput(p, model6, 1)));
        view.Enable(kPairs[p].checkId, usable);
        view.Enable(kPairs[p].distId, usable);
        view.Enable(kPairs[p].nameId, usable);
    }
    const int start = StartInputSlot(model6);
    view.SetText(IDC_IS_STARTDIST, IsBaseSlot(start) ? Num(DlgSpecHead[start].bitshift >> 16) : "0");
}

// Returns -1 to stay open, 0 for Cancel and 1 after OK. Until OK only gPairState and the controls
// change.
int InterleavedCommand(SpectrumDefView& view, int id, bool model6)
{
    for (int p = 0; p < 3; ++p) {
        if (id != kPairs[p].checkId) continue;
        // Toggles the bits that mark a pair: 0 becomes 0x85, and 0x85 becomes 0 again.
        gPairState[p] ^= 0x85;
        const bool on = gPairState[p] & 0x80;
        view.Check(id, on);
        // Unchecking empties the name; checking proposes a default only if the field is empty, so
        // a name typed before is kept.
        if (!on) view.SetText(kPairs[p].nameId, "");
        else if (view.Text(kPairs[p].nameId).empty()) view.SetText(kPairs[p].nameId, DefaultPairName(p, model6));
        return -1;
    }
    if (id == 2) return 0;
    if (id != 1) return -1;
    // Must precede the loop, which writes directly into the table without a working copy that
    // could be dropped.
    if (!FieldsTaken(view, InterleavedFields())) return -1;
    const int m = std::clamp(DlgModule, 0, ModuleCount() - 1);
    bool any = false;
    const int a = DlgIsumSlots[0];
    const int b = DlgIsumSlots[1];
    const int c = DlgIsumSlots[2];
    for (int p = 0; p < 3; ++p) {
        // A reference on purpose: a pair that moves to another slot updates DlgIsumSlots, while a,
        // b and c keep the slots as they were before the loop.
        int& slot = DlgIsumSlots[p];
        if (!(gPairState[p] & 0x80)) {
            ClearPairSlot(slot);
            continue;
        }
        // Checked pairs move down into slots freed by earlier ones. With slots 10, 11, 12 and pair
        // 1 unchecked, pair 2 moves to 10 and pair 3 to 11. This relies on the ascending loop,
        // which has already cleared or filled the lower slots.
        if (p == 1 && Free(a) && b > a) {
            ClearPairSlot(b);
            slot = a;
        } else if (p == 2 && Free(b) && c > b) {
            ClearPairSlot(c);
            slot = b;
            if (Free(a) && a < slot) slot = a;
        }
        if (!IsTableSlot(slot) || slot < WorkBase()) continue;
        any = true;
        const int src1 = InputSlot(PairInput(p, model6, 0));
        const int src2 = InputSlot(PairInput(p, model6, 1));
        SettingData& d = DlgSpecHead[slot];
        std::memset(&d, 0, kSettingDialogBytes);
        d.active = 0x85;
        // The sum of two channel numbers can reach nearly twice the range of one input, so the
        // pair gets double the live range.
        d.range = 2 * LiveRange(m);
        d.param = PairParam(p, model6);
        d.caluse = 1;
        std::string name = view.Text(kPairs[p].nameId).substr(0, 59);
        SetPendingName(slot, name.empty() ? DefaultPairName(p, model6) : name);
        SectionEdit& e = DlgSectionEdits[slot];
        const double caloff = (IsTableSlot(src1) ? CalValue(src1, SpectrumValue::caloff) : 0.0) + (IsTableSlot(src2) ? CalValue(src2, SpectrumValue::caloff) : 0.0);
        // The doubled channel number is offset by half the factor: 0.08 per channel becomes 0.04.
        // Only the first input's factor is used.
        const double calfact = (IsTableSlot(src1) ? CalValue(src1, SpectrumValue::calfact) : 1.0) / 2;
        e.cal = true;
        e.caloff = caloff;
        e.calfact = calfact;
        e.unit = true;
        std::memset(e.unitbuf, 0, sizeof e.unitbuf);
        std::strcpy(e.unitbuf, "nsec");
        // The distance is stored on the pair's first input, where InitInterleaved reads it back.
        StoreDistance(src1, view.Text(kPairs[p].distId), m);
    }
    // Without any pair the start distance has no use, so that input's threshold is not
    // overwritten.
    if (any) StoreDistance(StartInputSlot(model6), view.Text(IDC_IS_STARTDIST), m);
    return 1;
}

// Warns when one stored number serves two purposes: the upper half of an input's bitshift is the
// largest edge distance of a pair and also the threshold for other derived spectra. It reads the
// settings in gSetting, not the dialog's table, while the module still comes from DlgModule.
void TellThresholdsThatArePairDistances(bool model6)
{
    // The pairs 1 to 3 and the start pair, by the template's labels.
    static const char* const kPairLabels[2][4] = {{"STOP2 + STOP3", "STOP4 + STOP5", "STOP6 + STOP7", "START + STOP1"},
                                                  {"STOP3 + STOP4", "STOP5 + STOP6", "STOP7 + STOP8", "STOP1 + STOP2"}};
    // The clamps keep base <= used <= kMaxSpectra, so the loops stay inside gSetting whatever the
    // counts hold.
    const int base = std::clamp(gDef.nbase, 0, kMaxSpectra);
    const int used = std::clamp(gDef.nused, base, kMaxSpectra);
    bool defined[3] = {};
    for (int s = base; s < used; ++s) {
        const SettingData& d = gSetting[s];
        if (!(d.active & ActiveBits::NoCompression)) continue;
        for (int p = 0; p < 3; ++p)
            if ((d.param & 0x7FFF7FFFu) == (PairParam(p, model6) & 0x7FFF7FFFu)) defined[p] = true;
    }
    if (!defined[0] && !defined[1] && !defined[2]) return;
    // k = 3 is the start pair, which is examined as soon as any of the three pairs is defined.
    for (int k = 0; k < 4; ++k) {
        if (k < 3 && !defined[k]) continue;
        const int input = k < 3 ? InputSlot(PairInput(k, model6, 0)) : StartInputSlot(model6);
        if (!IsSpectrum(input) || input >= base) continue;
        const uint32_t distance = gSetting[input].bitshift >> 16;
        if (distance == 0) continue;
        // A derived spectrum that is no interleaved pair and collects this input per sweep.
        bool collected = false;
        // Interleaved pairs are skipped because they use the number as a distance. The right
        // source does not count for a copy, and a KindDll spectrum has a third source in the upper
        // half of its own bitshift.
        for (int s = base; s < used && !collected; ++s) {
            const SettingData& d = gSetting[s];
            const uint32_t kind = d.active & ActiveBits::KindMask;
            if (d.active & ActiveBits::NoCompression) continue;
            if (kind != KindMap && kind != KindPos && kind != KindSum && kind != KindDif && kind != KindCop && kind != KindDll)
                continue;
            collected = DecodeSpecRef(static_cast<uint16_t>(d.param & 0xFFFF)) == input ||
                        (kind != KindCop && DecodeSpecRef(static_cast<uint16_t>(d.param >> 16)) == input) ||
                        (kind == KindDll && DecodeSpecRef(static_cast<uint16_t>(d.bitshift >> 16)) == input);
        }
        if (!collected) continue;
        const int modules = ModuleCount();
        char text[256];
        std::snprintf(text, sizeof text,
                      "%c%d: its threshold %u is also the largest edge distance of the interleaved pair %s; the derived "
                      "spectra of %c%d take none of its events below channel %u",
                      'A' + input % modules, input / modules + 1, distance, kPairLabels[model6 ? 1 : 0][k],
                      'A' + input % modules, input / modules + 1, distance);
        ShowWaitInfo(3000, text);
    }
}

// Accepts 1 to limit - 1, matching StoreThreshold, which drops values from `limit` on. The inner
// maximum keeps the interval from being empty when the limit is 0 or 1.
FieldRule ThresholdRule(int id, const char* name, int64_t limit)
{
    return {id, name, FieldKind::Whole, 1, static_cast<double>(std::max<int64_t>(limit - 1, 1)), "channels", nullptr};
}

FieldRule DistanceRule(int id, const char* name, int module)
{
    const int m = std::clamp(module, 0, ModuleCount() - 1);
    // The lower bound of 1 makes the largest distance 0 for an empty range instead of -1.
    const double range = std::max<uint32_t>(DlgSpecHead[m].range, 1);
    return {id, name, FieldKind::Whole, 0, range - 1, "x 80 ps", nullptr};
}

// Built anew for each check, because which fields count depends on the sources chosen at that
// moment.
std::vector<FieldRule> CalcSpecFields()
{
    const int64_t limit = std::min<uint32_t>(DlgSpecHead[0].range, INT32_MAX);
    std::vector<FieldRule> fields = {NameRule(IDC_DEF_NAME, "Name")};
    // A threshold is an input's: the field of another source is not read.
    if (IsBaseSlot(Left())) fields.push_back(ThresholdRule(IDC_DEF_THRESHOLD1, "Threshold", limit));
    if (IsBaseSlot(Right())) fields.push_back(ThresholdRule(IDC_DEF_THRESHOLD2, "Threshold (2)", limit));
    return fields;
}

// Lists all three pairs whether checked or not; the distances share one upper limit, taken from
// the module's first input.
std::vector<FieldRule> InterleavedFields()
{
    const int m = std::clamp(DlgModule, 0, ModuleCount() - 1);
    return {DistanceRule(IDC_IS_STARTDIST, "Max distance of the start pair", m),
            DistanceRule(IDC_IS_DIST1, "Max distance of pair 1", m), NameRule(IDC_IS_NAME1, "Name of pair 1"),
            DistanceRule(IDC_IS_DIST2, "Max distance of pair 2", m), NameRule(IDC_IS_NAME2, "Name of pair 2"),
            DistanceRule(IDC_IS_DIST3, "Max distance of pair 3", m), NameRule(IDC_IS_NAME3, "Name of pair 3")};
}
