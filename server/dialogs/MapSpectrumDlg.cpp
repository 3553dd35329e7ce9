// "LISTMAP" (two-parameter maps), "CALCTOF" (TOF spectra) and "SCALERTOF" (scaler spectra) on
// their views.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "DialogFields.h"
#include "HardwDlgModel.h"
#include "ModuleRecord.h"
#include "Settings.h"
#include "SpectrumDefIds.h"
#include "SpectrumDefModel.h"
#include "SpectrumMemory.h"
#include "SpectrumRefs.h"
#include "TimeBase.h"
#include "WordFormats.h"

namespace {

// The range combos hold positions in these lists, not sizes, so a list and its combos must be
// filled together. OK turns the selected position back into a size through the same list.
std::vector<uint32_t> gMapRanges;
std::vector<uint32_t> gScalerRanges;

int Source(int half)
{
    // One param word holds both sources: the low 16 bits for half 0 (x) and the high 16 bits for
    // half 1 (y). A TOF spectrum uses half 0 as its source.
    const uint32_t p = DlgSpecEdit.def.param;
    return DecodeSpecRef(static_cast<uint16_t>(half == 0 ? p & 0xFFFF : p >> 16));
}

int Module()
{
    return std::clamp(DlgSourceModule, 0, ModuleCount() - 1);
}

uint32_t Shift4(int n)
{
    // Each compression has a field of four bits in the active word; a larger number would spill
    // into the neighbouring bits.
    return static_cast<uint32_t>(std::clamp(n, 0, 15));
}

// x size x y size within the largest counts section: the y size gives way.
void LimitSizes(uint64_t xsize, uint64_t& ysize)
{
    // The product is formed in 64 bits, so it cannot wrap for sizes that fit in 32 bits. The
    // division rounds down, which keeps x size times y size at or below the limit; an x size of 0
    // is left alone and would otherwise divide by zero.
    if (xsize > 0 && xsize * ysize > kMaxCountsChannels) ysize = kMaxCountsChannels / xsize;
}

// Where a name line is empty, a base input chosen as a map source gets "CHN%c%d" ("CHN%d"
// with one module) at once: it only fills an empty line.
void NameUnnamedInput(int s)
{
    if (!IsBaseSlot(s)) return;
    SpectrumTexts* texts = SpecTexts(s);
    // A pending name edit counts as a name even while the stored line is still empty, so a name
    // typed elsewhere in the dialogs is not overwritten.
    if (!texts || texts->cmline[kCmlineName][0] != '\0' || DlgSectionEdits[s].name) return;
    const int devices = ModuleCount();
    char name[60];
    // Inputs of several modules are interleaved by slot: the remainder gives the module and the
    // quotient the input. With two modules slot 5 becomes "CHNB3" (5 % 2 = 1, 5 / 2 + 1 = 3); with
    // one module it is "CHN6".
    if (devices == 1) std::snprintf(name, sizeof name, "CHN%d", s + 1);
    else std::snprintf(name, sizeof name, "CHN%c%d", 'A' + s % devices, s / devices + 1);
    std::memcpy(texts->cmline[kCmlineName], name, sizeof name);
}

bool MapSource(int s, int m)
{
    const SettingData& d = DlgSpecHead[s];
    const uint32_t low = d.active & 0xFF;
    // Only these five kinds may feed a map, so a map cannot be built on another map or on a scaler
    // spectrum. The module is then taken from the low half of param, the first source of a
    // spectrum that has two.
    if (low != KindPos && low != KindSum && low != KindDif && low != KindDll && low != KindTof) return false;
    return ModuleOfSource(DecodeSpecRef(static_cast<uint16_t>(d.param & 0xFFFF))) == m;
}

std::string NameOrDefault(SpectrumDefView& view, void (*make)(SpectrumDefView&))
{
    // At most 59 characters are taken. For an empty field the default is written into the view and
    // read back, so both ways give a name cut by the same rule.
    std::string name = view.Text(IDC_DEF_NAME).substr(0, 59);
    if (name.empty()) {
        make(view);
        name = view.Text(IDC_DEF_NAME).substr(0, 59);
    }
    return name;
}

// A field of `rules` read by its rule; the fallback when the field does not take its text (the
// commit has refused such a text before).
int64_t ReadInt(const SpectrumDefView& view, const std::vector<FieldRule>& rules, int id, int64_t fallback)
{
    double v = 0;
    // A field that has no rule in the list also gives the fallback, so the list must be the one
    // the check used. The number is cut to a whole one.
    const FieldRule* rule = FieldRuleOf(rules, id);
    return rule && ReadFieldNumber(*rule, view.Text(id), v) ? static_cast<int64_t>(v) : fallback;
}

} // namespace

// ----- LISTMAP ----------------------------------------------------------------------------------

void InitListMap(SpectrumDefView& view)
{
    StartEdit();
    FillModuleCombo(view);
    DlgSourceModule = ModuleOfSource(Source(0));
    view.Select(IDC_DEF_MODULE, DlgSourceModule);
    FillMapSourceCombos(view);
    FillConditionCombo(view);
}

void FillMapSourceCombos(SpectrumDefView& view)
{
    SettingData& d = DlgSpecEdit.def;
    const int m = Module();
    gMapRanges = RangeList(gSetting[m].range);
    const int last = static_cast<int>(gMapRanges.size()) - 1;
    // A spectrum that is not yet a map starts at entry 8 of the range list for both axes, provided
    // the list has at least ten entries; otherwise its sizes stay as they were. An existing map
    // has its sizes and compressions unpacked from the definition.
    if ((d.active & ActiveBits::KindMask) != KindMap) {
        if (last > 8) {
            d.xdim = static_cast<int32_t>(RangeAt(gMapRanges, 8));
            DlgSpecEdit.ysize = RangeAt(gMapRanges, 8);
        }
        DlgSpecEdit.xshift = DlgSpecEdit.yshift = 0;
    } else {
        // xdim divides the total range below, so it must be at least 1.
        if (d.xdim <= 0) d.xdim = 1;
        // With the keep flag the stored compression is shown as it is. Without it the compression
        // is worked out again from the live range of the source, so it follows a range that was
        // changed after the map was defined. The x compression sits in bits 8 to 11 and the y
        // compression in bits 12 to 15: 0x3200 means x 2 and y 3.
        if (d.active & ActiveBits::MapKeepX) {
            view.Check(IDC_LM_XZOOM, true);
            DlgSpecEdit.xshift = (d.active >> 8) & 0xF;
            view.SetText(IDC_LM_XCOMPR, Num(DlgSpecEdit.xshift));
            view.SetText(IDC_LM_XOFFSET, Num(d.xoffset));
        } else {
            DlgSpecEdit.xshift = Shift4(Doublings(d.xdim, LiveRange(Source(0))));
            d.active = (d.active & ~0x0F00u) | (DlgSpecEdit.xshift << 8);
        }
        // Only the x size and the product of both are stored, so the y size comes from a division:
        // a range of 131072 with xdim 512 gives 256.
        DlgSpecEdit.ysize = d.range / static_cast<uint32_t>(d.xdim);
        if (d.active & ActiveBits::MapKeepY) {
            view.Check(IDC_LM_YZOOM, true);
            DlgSpecEdit.yshift = (d.active >> 12) & 0xF;
            view.SetText(IDC_LM_YCOMPR, Num(DlgSpecEdit.yshift));
            view.SetText(IDC_LM_YOFFSET, Num(d.yoffset));
        } else {
            DlgSpecEdit.yshift = Shift4(Doublings(DlgSpecEdit.ysize, LiveRange(Source(1))));
            d.active = (d.active & ~0xF000u) | (DlgSpecEdit.yshift << 12);
        }
    }
    // The offsets and compressions that a tick of their box takes, shown before it.
    view.SetText(IDC_LM_XCOMPR, Num(DlgSpecEdit.xshift));
    view.SetText(IDC_LM_XOFFSET, Num(d.xoffset));
    view.SetText(IDC_LM_YCOMPR, Num(DlgSpecEdit.yshift));
    view.SetText(IDC_LM_YOFFSET, Num(d.yoffset));
    const auto entries = RangeEntries(gMapRanges);
    view.Fill(IDC_DEF_RANGE, entries);
    view.Fill(IDC_DEF_YRANGE, entries);
    const int px = PositionOfRange(gMapRanges, static_cast<uint32_t>(d.xdim));
    const int py = PositionOfRange(gMapRanges, DlgSpecEdit.ysize);
    // A size that is not in the module's list selects the middle entry, so OK then takes that
    // entry and not the old size.
    view.Select(IDC_DEF_RANGE, px >= 0 ? px : last / 2);
    view.Select(IDC_DEF_YRANGE, py >= 0 ? py : last / 2);
    const auto sources = SourceEntries(m, MapSource);
    view.Fill(IDC_DEF_SOURCE1, sources);
    view.Fill(IDC_DEF_SOURCE2, sources);
    // For a new map the sources and the name stay unselected and empty until the user chooses
    // them; the references still in param are not shown as a choice.
    if ((d.active & ActiveBits::KindMask) == KindMap) {
        view.Select(IDC_DEF_SOURCE1, SourcePosition(Source(0)));
        view.Select(IDC_DEF_SOURCE2, SourcePosition(Source(1)));
        view.SetText(IDC_DEF_NAME, SlotName(DlgEditSpectrum));
    }
    // The thresholds that OK takes are shown for a new map too: an empty field is no threshold.
    view.SetText(IDC_DEF_THRESHOLD1, ThresholdText(Source(0)));
    view.SetText(IDC_DEF_THRESHOLD2, ThresholdText(Source(1)));
}

namespace {

void MakeMapName(SpectrumDefView& view, bool zoomed)
{
    std::string name = SlotName(Source(0)).substr(0, 20) + " x " + SlotName(Source(1)).substr(0, 20);
    // Two names of at most 20 characters and " x " make 43 characters, so the suffix brings the
    // whole to 49 at most and stays within the 59 that NameOrDefault takes.
    name = name.substr(0, 43);
    if (zoomed) name += "zoomed";
    view.SetText(IDC_DEF_NAME, name);
}

void MakeMapNameOnOk(SpectrumDefView& view)
{
    // On OK the zoom state comes from the keep flags, which ListMapCommand must have set from the
    // boxes before it asks for the default name.
    MakeMapName(view, DlgSpecEdit.def.active & (ActiveBits::MapKeepX | ActiveBits::MapKeepY));
}

} // namespace

void MakeMapSpecName(SpectrumDefView& view)
{
    MakeMapName(view, view.Checked(IDC_LM_XZOOM) || view.Checked(IDC_LM_YZOOM));
}

int ListMapCommand(SpectrumDefView& view, int id, int notification)
{
    // Like the other two command functions here, this gives -1 while the dialog stays open, 0 for
    // Cancel and 1 for OK. Clicks already change the edit copy; OK passes the checks first, then
    // writes the final sizes and flags.
    SettingData& d = DlgSpecEdit.def;
    switch (id) {
    case IDC_DEF_SOURCE1: case IDC_DEF_SOURCE2: {
        if (notification != kNotifySelChange) return -1;
        const int p = view.Selection(id);
        if (p < 0 || p >= DlgSrcCount) return -1;
        const int s = DlgSrcMap[p];
        SetSourceHalf(id == IDC_DEF_SOURCE1 ? 0 : 1, s);
        NameUnnamedInput(s);
        const int edit = id == IDC_DEF_SOURCE1 ? IDC_DEF_THRESHOLD1 : IDC_DEF_THRESHOLD2;
        // A threshold belongs to a base input, so its field is disabled for a calculated source.
        // ListMapFields leaves the rule out for the same case.
        view.Enable(edit, IsBaseSlot(s));
        if (IsBaseSlot(s)) view.SetText(edit, ThresholdText(s));
        MakeMapSpecName(view);
        return -1;
    }
    case IDC_LM_XZOOM: case IDC_LM_YZOOM:
        MakeMapSpecName(view);
        return -1;
    case IDC_DEF_MODULE:
        if (notification != kNotifySelChange || view.Selection(id) < 0) return -1;
        DlgSourceModule = std::clamp(view.Selection(id), 0, ModuleCount() - 1);
        FillMapSourceCombos(view);
        return -1;
    case 2: return 0;
    case 1: break;
    default: return -1;
    }
    // Both refusals must come before the definition is filled in: they leave the dialog open with
    // its fields as typed.
    if (RefusedAcrossModules(view, KindMap)) return -1;
    const std::vector<FieldRule> fields = ListMapFields(view);
    if (!FieldsTaken(view, fields)) return -1;
    const int s1 = Source(0);
    const int s2 = Source(1);
    uint64_t xsize = static_cast<uint64_t>(std::max(d.xdim, 0));
    uint64_t ysize = DlgSpecEdit.ysize;
    int xshift = static_cast<int>(DlgSpecEdit.xshift);
    int yshift = static_cast<int>(DlgSpecEdit.yshift);
    if (const int p = view.Selection(IDC_DEF_RANGE); p >= 0) {
        // A map axis never gets more channels than its source has now, and the compression is
        // taken from the size after this limit. Without a selection the size and compression of
        // the edit copy stay.
        xsize = std::min(RangeAt(gMapRanges, p), LiveRange(s1));
        xshift = Doublings(static_cast<int64_t>(xsize), LiveRange(s1));
    }
    if (const int p = view.Selection(IDC_DEF_YRANGE); p >= 0) {
        ysize = std::min(RangeAt(gMapRanges, p), LiveRange(s2));
        yshift = Doublings(static_cast<int64_t>(ysize), LiveRange(s2));
    }
    LimitSizes(xsize, ysize);
    xshift = std::min(xshift, 15);
    yshift = std::min(yshift, 15);
    if (view.Checked(IDC_LM_XZOOM)) {
        d.xoffset = static_cast<uint16_t>(ReadInt(view, fields, IDC_LM_XOFFSET, 0));
        // The compression that fits the full live range is the upper limit, and zooming means
        // staying below it. With a full compression of 4 a typed 2 is kept, while a typed 9
        // becomes 4.
        xshift = static_cast<int>(std::clamp<int64_t>(ReadInt(view, fields, IDC_LM_XCOMPR, xshift), 0, xshift));
        d.active |= ActiveBits::MapKeepX;
    } else {
        d.xoffset = 0;
        d.active &= ~ActiveBits::MapKeepX;
    }
    if (view.Checked(IDC_LM_YZOOM)) {
        d.yoffset = static_cast<uint16_t>(ReadInt(view, fields, IDC_LM_YOFFSET, 0));
        yshift = static_cast<int>(std::clamp<int64_t>(ReadInt(view, fields, IDC_LM_YCOMPR, yshift), 0, yshift));
        d.active |= ActiveBits::MapKeepY;
    } else {
        d.yoffset = 0;
        d.active &= ~ActiveBits::MapKeepY;
    }
    d.xdim = static_cast<int32_t>(xsize);
    DlgSpecEdit.ysize = static_cast<uint32_t>(ysize);
    d.range = static_cast<uint32_t>(xsize * ysize);
    SetPendingName(DlgEditSpectrum, NameOrDefault(view, MakeMapNameOnOk));
    // The mask clears the kind in bits 0 to 3 and both compressions, and keeps bits 4 to 7 and all
    // from 16 up. An x compression of 3 and a y compression of 2 are put in as 0x2300.
    d.active = (d.active & ~0xFF0Fu) | Shift4(xshift) << 8 | Shift4(yshift) << 12 | KindMap;
    TakeCondition(view, d.active);
    FinishEdit();
    // The sources were copied to s1 and s2 before FinishEdit, so the thresholds go to the inputs
    // the user saw. The working range is cut to INT32_MAX first, as a larger one would turn
    // negative in the signed limit.
    StoreThreshold(s1, view.Text(IDC_DEF_THRESHOLD1), static_cast<int32_t>(std::min<uint32_t>(WorkRange(s1), INT32_MAX)));
    StoreThreshold(s2, view.Text(IDC_DEF_THRESHOLD2), static_cast<int32_t>(std::min<uint32_t>(WorkRange(s2), INT32_MAX)));
    return 1;
}

// ----- CALCTOF ----------------------------------------------------------------------------------

namespace {
std::vector<uint32_t> gTofRanges;
}

void InitCalcTof(SpectrumDefView& view)
{
    std::vector<std::string> widths;
    // Entry k stands for a width of 2 to the power k, so the combo position is itself the code
    // stored in the low half of bitshift.
    for (int k = 0; k < kBinWidths; ++k) widths.push_back(std::to_string(1u << k));
    view.Fill(IDC_TOF_BINWIDTH, widths);
    StartEdit();
    FillModuleCombo(view);
    if (ModuleCount() == 1) DlgSourceModule = 0;
    else view.Select(IDC_DEF_MODULE, -1);
    const int m = Module();
    SettingData& d = DlgSpecEdit.def;
    if ((d.active & ActiveBits::KindMask) == KindNone) {
        d.active = KindTof;
        d.range = 4096;
        // The 64-bit time limit is cut to INT64_MAX before it becomes signed, so that a huge value
        // cannot turn negative.
        const int64_t longest = static_cast<int64_t>(std::min<uint64_t>(MaxTimeValue(m, gTav[m], gSetting[m]), INT64_MAX));
        d.bitshift = static_cast<uint32_t>(std::min(5 + Doublings(4096, longest), kBinWidths - 1));
        // On model 6 with stop input 1 starting the sweep, input 2 is the first one that stops.
        const bool firstStarts = (gTav[m].sweepmode & (1u << 29)) && gModuleRecord[m].ModelType == 6;
        // Adding ModuleCount() to the first input of a module gives its second, as inputs are
        // interleaved. For module 1 of two the source is 0x8001, or 0x8003 when the first stop
        // input starts the sweep. The high half of param is kept.
        d.param = (d.param & 0xFFFF0000u) | (0x8000u + static_cast<uint32_t>(m + (firstStarts ? ModuleCount() : 0)));
    }
    MakeTofSpecName(view);
    FillTofSourceCombos(view);
    FillConditionCombo(view);
}

void MakeTofSpecName(SpectrumDefView& view)
{
    view.SetText(IDC_DEF_NAME, "TOF_" + SlotName(Source(0)).substr(0, 20));
}

void FillTofSourceCombos(SpectrumDefView& view)
{
    SettingData& d = DlgSpecEdit.def;
    const int m = Module();
    const int devices = ModuleCount();
    const int left = Source(0);
    // A source that is no base input, or belongs to another module, is replaced by the first two
    // inputs of the chosen module. With two modules and module 0 that is 0x8000 in the low half
    // and 0x8002 in the high half.
    if (!(d.param & 0x8000) || !IsBaseSlot(left) || ModuleOfInput(left) != m)
        d.param = (0x8000u + static_cast<uint32_t>(m)) | ((0x8000u + static_cast<uint32_t>(m + devices)) << 16);
    gTofRanges = TofRangeList();
    const auto sources = SourceEntries(m, [](int, int) { return false; });
    view.Fill(IDC_DEF_SOURCE1, sources);
    const int p = SourcePosition(Source(0));
    view.Select(IDC_DEF_SOURCE1, p);
    // The source can be chosen only while the current one is not found in the list; once it is
    // found, the combo just displays it.
    view.Enable(IDC_DEF_SOURCE1, p < 0);
    view.Fill(IDC_DEF_RANGE, RangeEntries(gTofRanges));
    const int r = PositionOfRange(gTofRanges, d.range);
    view.Select(IDC_DEF_RANGE, r);
    // A range outside the list is written as text. OK then finds no selection and keeps d.range as
    // it is.
    if (r < 0) view.SetText(IDC_DEF_RANGE, Num(d.range));
    const int code = static_cast<int>(d.bitshift & 0xFFFF);
    view.Select(IDC_TOF_BINWIDTH, code < kBinWidths ? code : -1);
}

int CalcTofCommand(SpectrumDefView& view, int id, int notification)
{
    SettingData& d = DlgSpecEdit.def;
    switch (id) {
    case IDC_DEF_SOURCE1: {
        if (notification != kNotifySelChange) return -1;
        const int p = view.Selection(id);
        if (p < 0 || p >= DlgSrcCount) return -1;
        SetSourceHalf(0, DlgSrcMap[p]);
        MakeTofSpecName(view);
        return -1;
    }
    case IDC_DEF_MODULE:
        if (notification != kNotifySelChange || view.Selection(id) < 0) return -1;
        DlgSourceModule = std::clamp(view.Selection(id), 0, ModuleCount() - 1);
        FillTofSourceCombos(view);
        return -1;
    case 2: return 0;
    case 1: break;
    default: return -1;
    }
    if (RefusedAcrossModules(view, KindTof)) return -1;
    if (!FieldsTaken(view, CalcTofFields())) return -1;
    const int m = Module();
    // The upper half of active is carried over while the lower half is rebuilt from the kind
    // alone, which drops old flags and compressions.
    const uint32_t condition = d.active & 0xFFFF0000u;
    if (const int p = view.Selection(IDC_DEF_RANGE); p >= 0) d.range = RangeAt(gTofRanges, p);
    if (const int p = view.Selection(IDC_TOF_BINWIDTH); p >= 0) d.bitshift = (d.bitshift & 0xFFFF0000u) | static_cast<uint32_t>(p);
    SetPendingName(DlgEditSpectrum, NameOrDefault(view, MakeTofSpecName));
    d.active = condition | KindTof;
    TakeCondition(view, d.active);
    // The time axis can be calibrated only when the module's PLL value is known and the target is
    // a table slot. The edit becomes pending like one made by hand: factor from the bin width,
    // unit "nsec".
    if (const uint32_t pll = gModule[m].PllValue; pll != 0 && IsTableSlot(DlgEditSpectrum)) {
        SectionEdit& e = DlgSectionEdits[DlgEditSpectrum];
        e.cal = true;
        e.calfact = CalcBinWidth(PllValueToFreq(pll), m, static_cast<int>(d.bitshift & 0xFFFF));
        const double* values = SpecValues(m);
        // The offset comes from the module's first input, slot m: an unsaved edit goes before the
        // stored value, and 0 serves when neither is there.
        e.caloff = DlgSectionEdits[m].cal ? DlgSectionEdits[m].caloff : values ? values[SpectrumValue::caloff] : 0.0;
        e.unit = true;
        std::memset(e.unitbuf, 0, sizeof e.unitbuf);
        std::strcpy(e.unitbuf, "nsec");
        d.caluse = 1;
    }
    FinishEdit();
    return 1;
}

// ----- SCALERTOF --------------------------------------------------------------------------------

namespace {

constexpr int kScalerMapControls[] = {IDC_SC_YRANGE_LABEL, IDC_DEF_YRANGE, IDC_SC_YOFFSET_LABEL, IDC_SC_YOFFSET, IDC_SC_YZOOM};
// This maps a combo position to a scaler kind: 0 for S1, 1 for S2, 2 for S1 x S2. Only the first
// gScalerKindCount entries count; older ones may remain behind them.
int gScalerKinds[3];
int gScalerKindCount;

uint32_t LargestCount(int m)
{
    const uint16_t patch = gModuleRecord[m].time_patch;
    if (patch == 0x21) return 4096;
    if (patch == 0x29 || patch == 0x2D || patch == 0x35) {
        const WordFormat* f = FindWordFormat(patch);
        // For these formats the largest count follows from the combined width of both scaler
        // fields. A format that is not found counts as 11 bits, giving 2048 like the default
        // below. The clamp to 30 keeps the shift inside 32 bits.
        const int width = f ? f->s1.bits + f->s2.bits : 11;
        return 1u << std::clamp(width, 0, 30);
    }
    return 2048;
}

uint32_t ScalerSource()
{
    // The scaler references used here are 256 for S1, 257 for S2 and 258 for S1 x S2, which is
    // 0x100 plus the kind in the low two bits.
    return DlgSpecEdit.def.param & 0xFFFF;
}

} // namespace

void InitScalerTof(SpectrumDefView& view)
{
    StartEdit();
    FillModuleCombo(view);
    if (ModuleCount() == 1) DlgSourceModule = 0;
    const int m = Module();
    SettingData& d = DlgSpecEdit.def;
    if ((d.active & ActiveBits::KindMask) != KindSca) {
        const uint16_t patch = gModuleRecord[m].time_patch;
        d.xdim = patch == 0x21 ? 4096 : (patch == 0x29 || patch == 0x2D || patch == 0x35) ? 1048576 : 2048;
        DlgSpecEdit.xshift = DlgSpecEdit.yshift = 0;
        // The default source is set only when at least one of the two low scstamp bits is on;
        // without them param and range keep what they had.
        if (gScSetting[m].scstamp & 3u) {
            // S1 over the module's first input spectrum.
            d.param = 0x100u | ((0x8000u + static_cast<uint32_t>(m)) << 16);
            d.range = static_cast<uint32_t>(d.xdim);
            DlgSpecEdit.ysize = 1;
        }
    } else {
        if (d.xdim <= 0) d.xdim = 1;
        // A reference below 256 names no scaler, so S1 takes its place; the high half, which tells
        // the module, is kept.
        if (DecodeSpecRef(static_cast<uint16_t>(ScalerSource())) < 256) d.param = (d.param & 0xFFFF0000u) | 0x100u;
        // The y size is stored less one in the upper half of bitshift, as OK writes it: 255 there
        // means 256 rows. For a single scaler the size is 1.
        DlgSpecEdit.ysize = (d.param & 3u) == 2 ? (d.bitshift >> 16) + 1 : 1;
    }
    view.SetText(IDC_SC_XCOMPR, Num(d.bitshift & 0xFFFF));
    DlgSpecEdit.scakind = d.param & 3u;
    ShowScalerSpecDef(view);
    MakeScalerSpecName(view);
    FillConditionCombo(view);
}

void FillScalerSourceCombos(SpectrumDefView& view)
{
    SettingData& d = DlgSpecEdit.def;
    // Of the low half only bit 8 and the two kind bits survive, so the result can be compared with
    // 256 to 258. If nothing is left, S1 is set.
    d.param &= ~0x0000FEFCu;
    if ((d.param & 0xFFFF) == 0) d.param |= 0x100u;
    const int high = DecodeSpecRef(static_cast<uint16_t>(d.param >> 16));
    // The input in the high half decides the module whose scalers are offered; the dialog's module
    // serves only when that half names no base input.
    const int m = IsBaseSlot(high) ? ModuleOfInput(high) : Module();
    const uint32_t stamp = gScSetting[m].scstamp;
    std::vector<std::string> entries;
    gScalerKindCount = 0;
    // Bit 1 of the stamp offers both scalers and their map; bit 0 alone offers only the first.
    // With neither the list is empty and the guard in ScalerTofCommand refuses every position.
    if (stamp & 2u) {
        entries = {"Scaler 1", "Scaler 2", "S1 x S2"};
        gScalerKinds[0] = 0, gScalerKinds[1] = 1, gScalerKinds[2] = 2;
        gScalerKindCount = 3;
    } else if (stamp & 1u) {
        entries = {"Scaler 1"};
        gScalerKinds[0] = 0;
        gScalerKindCount = 1;
    }
    view.Fill(IDC_DEF_SOURCE1, entries);
    const int64_t offset = static_cast<int64_t>(d.scaoffset);
    if (ScalerSource() == 258) {
        ShowScalerMapControls(view, true);
        const int64_t xdim = std::max<int64_t>(d.xdim, 1);
        // A map has one offset over all its channels, split here into column and row. Offset 1000
        // with xdim 256 shows x 232 and y 3, since 3 * 256 + 232 = 1000. The divisor is held at 1
        // or more.
        DlgSpecEdit.xoffrem = offset % xdim;
        DlgSpecEdit.xoffquot = (offset - DlgSpecEdit.xoffrem) / xdim;
        view.SetText(IDC_SC_XOFFSET, Num(DlgSpecEdit.xoffrem));
        view.SetText(IDC_SC_YOFFSET, Num(DlgSpecEdit.xoffquot));
    } else {
        ShowScalerMapControls(view, false);
        view.SetText(IDC_SC_XOFFSET, Num(offset));
    }
    int position = -1;
    for (int p = 0; p < gScalerKindCount; ++p)
        if (gScalerKinds[p] == static_cast<int>(DlgSpecEdit.scakind)) position = p;
    view.Select(IDC_DEF_SOURCE1, position);
}

void ShowScalerSpecDef(SpectrumDefView& view)
{
    // This must come first: it cleans the source in param, and the tests of ScalerSource() below
    // depend on that.
    FillScalerSourceCombos(view);
    SettingData& d = DlgSpecEdit.def;
    const uint32_t largest = LargestCount(Module());
    if (ScalerSource() == 258) {
        if (d.xdim == 0) d.xdim = static_cast<int32_t>(largest);
    } else {
        DlgSpecEdit.ysize = 1;
        d.range = static_cast<uint32_t>(std::max(d.xdim, 0));
    }
    gScalerRanges.clear();
    // The list falls by halves from the largest count down to 1, so 2048 gives 12 entries; the
    // loop ends when 1 / 2 becomes 0.
    for (uint32_t v = largest; v >= 1; v /= 2) gScalerRanges.push_back(v);
    const auto entries = RangeEntries(gScalerRanges);
    view.Fill(IDC_DEF_RANGE, entries);
    view.Select(IDC_DEF_RANGE, PositionOfRange(gScalerRanges, static_cast<uint32_t>(std::max(d.xdim, 0))));
    if (ScalerSource() == 258) {
        view.Fill(IDC_DEF_YRANGE, entries);
        view.Select(IDC_DEF_YRANGE, PositionOfRange(gScalerRanges, DlgSpecEdit.ysize));
    }
    if (d.scaoffset < 0) d.scaoffset = 0;
    // Written as a negated comparison, the test also catches a NaN, which is replaced by 1 like
    // zero and negative sizes.
    if (!(d.scadiv > 0)) d.scadiv = 1.0;
    char text[64];
    // The whole bin size that OK takes (6 digits of "%lg" would show 1234567 as 1.23457e+06).
    std::snprintf(text, sizeof text, "%.0f", std::min(std::round(d.scadiv), 4294967295.0));
    view.SetText(IDC_SC_BINSIZE, text);
}

void ShowScalerMapControls(SpectrumDefView& view, bool show)
{
    for (int id : kScalerMapControls) view.Show(id, show);
}

void MakeScalerSpecName(SpectrumDefView& view)
{
    const uint32_t source = ScalerSource();
    view.SetText(IDC_DEF_NAME, source == 257 ? "S2" : source == 258 ? "S1xS2" : "S1");
}

int ScalerTofCommand(SpectrumDefView& view, int id, int notification)
{
    SettingData& d = DlgSpecEdit.def;
    switch (id) {
    case IDC_DEF_SOURCE1: {
        if (notification != kNotifySelChange) return -1;
        const int p = view.Selection(id);
        if (p < 0 || p >= gScalerKindCount) return -1;
        const uint32_t kind = static_cast<uint32_t>(gScalerKinds[p]);
        // Choosing the same kind again must not reset the sizes below.
        if (kind == DlgSpecEdit.scakind) return -1;
        const bool wasMap = DlgSpecEdit.scakind == 2;
        d.param = (d.param & 0xFFFF0000u) | kind | 0x100u;
        DlgSpecEdit.scakind = kind;
        // Entering the map starts at 256 x 256 and leaving it returns to 2048 x 1. A change
        // between S1 and S2 keeps the x size. The sizes must be set before ShowScalerSpecDef,
        // which selects the ranges from them.
        if (kind == 2) {
            ShowScalerMapControls(view, true);
            d.xdim = 256;
            DlgSpecEdit.ysize = 256;
        } else if (wasMap) {
            ShowScalerMapControls(view, false);
            d.xdim = 2048;
            DlgSpecEdit.ysize = 1;
        }
        ShowScalerSpecDef(view);
        MakeScalerSpecName(view);
        return -1;
    }
    case IDC_DEF_YRANGE: {
        if (notification != kNotifySelChange) return -1;
        const int p = view.Selection(id);
        if (p < 0) return -1;
        DlgSpecEdit.ysize = 1u << std::min(p, 30);
        if (ScalerSource() != 258) {
            d.range = static_cast<uint32_t>(std::max(d.xdim, 0)) * DlgSpecEdit.ysize;
        } else {
            uint64_t ysize = DlgSpecEdit.ysize;
            const uint64_t xsize = std::max<uint32_t>(RangeAt(gScalerRanges, view.Selection(IDC_DEF_RANGE)), 1);
            LimitSizes(xsize, ysize);
            DlgSpecEdit.ysize = static_cast<uint32_t>(ysize);
            d.range = static_cast<uint32_t>(xsize * ysize);
            d.bitshift = (d.bitshift & 0xFFFFu) | ((DlgSpecEdit.ysize - 1) << 16);
        }
        return -1;
    }
    case IDC_DEF_MODULE:
        if (notification != kNotifySelChange || view.Selection(id) < 0) return -1;
        DlgSourceModule = std::clamp(view.Selection(id), 0, ModuleCount() - 1);
        ShowScalerSpecDef(view);
        MakeScalerSpecName(view);
        return -1;
    case 2: return 0;
    case 1: break;
    default: return -1;
    }
    if (RefusedAcrossModules(view, KindSca)) return -1;
    const std::vector<FieldRule> fields = ScalerTofFields();
    if (!FieldsTaken(view, fields)) return -1;
    d.scadiv = static_cast<double>(ReadInt(view, fields, IDC_SC_BINSIZE, static_cast<int64_t>(std::max(d.scadiv, 1.0))));
    const uint32_t largest = LargestCount(Module());
    const int px = view.Selection(IDC_DEF_RANGE);
    const int py = view.Selection(IDC_DEF_YRANGE);
    // Without a selected range the axis gets one channel. The y selection counts only for S1 x S2,
    // as the hidden combo may still hold an old position.
    const uint64_t xsize = px >= 0 ? RangeAt(gScalerRanges, px) : 1;
    uint64_t ysize = ScalerSource() == 258 && py >= 0 ? RangeAt(gScalerRanges, py) : 1;
    LimitSizes(xsize, ysize);
    const uint32_t xshift = Shift4(Doublings(static_cast<int64_t>(xsize), largest));
    d.xdim = static_cast<int32_t>(xsize);
    DlgSpecEdit.ysize = static_cast<uint32_t>(ysize);
    d.range = static_cast<uint32_t>(xsize * ysize);
    // The upper half takes the y size less one, and the compression is then merged into the lower
    // half. Its rule stops at 65535, so it cannot reach the upper half: 256 rows with compression
    // 2 give 0x00FF0002.
    d.bitshift = ScalerSource() == 258 ? static_cast<uint32_t>(ysize - 1) << 16 : 0;
    const int64_t compression = ReadInt(view, fields, IDC_SC_XCOMPR, 0);
    d.bitshift |= static_cast<uint32_t>(compression);
    d.xoffset = 0;
    d.yoffset = 0;
    d.active &= ~ActiveBits::MapKeepY;
    SetPendingName(DlgEditSpectrum, NameOrDefault(view, MakeScalerSpecName));
    // The mask also clears bits 12 to 15, so no y compression is left over from an earlier kind.
    d.active = (d.active & ~0xFF0Fu) | xshift << 8 | KindSca;
    TakeCondition(view, d.active);
    FinishEdit();
    return 1;
}

std::vector<FieldRule> ListMapFields(const SpectrumDefView& view)
{
    // The threshold limit is the working range that StoreThreshold is given on OK, cut to
    // INT32_MAX in the same way, so check and storing agree.
    const auto limit = [](int s) { return static_cast<int64_t>(std::min<uint32_t>(WorkRange(s), INT32_MAX)); };
    std::vector<FieldRule> fields = {NameRule(IDC_DEF_NAME, "Name")};
    // A threshold is an input's: the field of another source is not read.
    if (IsBaseSlot(Source(0))) fields.push_back(ThresholdRule(IDC_DEF_THRESHOLD1, "Threshold", limit(Source(0))));
    if (IsBaseSlot(Source(1))) fields.push_back(ThresholdRule(IDC_DEF_THRESHOLD2, "Threshold (y)", limit(Source(1))));
    // An offset and its compression count where its box is ticked: an offset is kept in 16
    // bits, a compression is a shift of at most 15.
    if (view.Checked(IDC_LM_XZOOM)) {
        // The upper bound matches the 16-bit offset that ListMapCommand casts to; a wider rule
        // would let larger offsets wrap there.
        fields.push_back({IDC_LM_XOFFSET, "x Offset", FieldKind::Whole, 0, 65535, "channels", nullptr});
        fields.push_back({IDC_LM_XCOMPR, "Compr. by 2^n (x)", FieldKind::Whole, 0, 15, nullptr, nullptr});
    }
    if (view.Checked(IDC_LM_YZOOM)) {
        fields.push_back({IDC_LM_YOFFSET, "y Offset", FieldKind::Whole, 0, 65535, "channels", nullptr});
        fields.push_back({IDC_LM_YCOMPR, "Compr. by 2^n (y)", FieldKind::Whole, 0, 15, nullptr, nullptr});
    }
    return fields;
}

std::vector<FieldRule> CalcTofFields()
{
    return {NameRule(IDC_DEF_NAME, "Name")};
}

std::vector<FieldRule> ScalerTofFields()
{
    // The lower bound of 1 for the bin size keeps scadiv from becoming 0, and the upper one is the
    // cap used when the size is shown. The compression must fit the lower 16 bits of bitshift.
    return {{IDC_SC_XCOMPR, "Compr. by 2^n", FieldKind::Whole, 0, 65535, nullptr, nullptr},
            {IDC_SC_BINSIZE, "Scaler Bin size", FieldKind::Whole, 1, 4294967295.0, nullptr, nullptr},
            NameRule(IDC_DEF_NAME, "Name")};
}
