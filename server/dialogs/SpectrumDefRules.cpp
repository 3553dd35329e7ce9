// The spectrum definitions dialog's state and the rules that its definition dialogs share:
// range lists, doublings, names, the list line of a definition, the condition choice.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Conditions.h"
#include "Dialogs.h"
#include "Notify.h"
#include "Settings.h"
#include "SpectrumDefIds.h"
#include "SpectrumDefModel.h"
#include "SpectrumMemory.h"
#include "SpectrumRefs.h"

// Holds the working state that the spectrum definition dialogs edit, and the helpers that turn it
// into list texts and read choices back. Range lists run from the largest value down while their
// entries are shown ascending, so RangeEntries, RangeAt and PositionOfRange must be given the same
// list. FillConditionCombo records which condition stands at which combo position; TakeCondition
// and RefusedAcrossModules read the choice through that map, so the combo has to be filled first.
DefData DlgDefBlock;
SpectrumEditBlock DlgSpecEdit;
int32_t DlgEditSpectrum = -1;
int32_t DlgListMap[kMaxSpectra];
int32_t DlgListCount;
int32_t DlgIsumSlots[3];
int32_t DlgSourceModule;
// Indexed by combo position, it holds the one-based condition number, 0 for none; only the first
// DlgCondCount entries are valid.
int32_t DlgCondMap[65];
int32_t DlgCondCount;
int32_t DlgSrcMap[kMaxSpectra];
int32_t DlgSrcCount;
SectionEdit DlgSectionEdits[kMaxSpectra];
void* hSetDisplayDlg;

// With DlgCondCount back at 0, TakeCondition leaves a definition unchanged until
// FillConditionCombo has run again.
void ResetSpectrumDefState()
{
    DlgDefBlock = DefData{};
    DlgSpecEdit = SpectrumEditBlock{};
    DlgEditSpectrum = -1;
    DlgListCount = 0;
    std::fill(std::begin(DlgListMap), std::end(DlgListMap), 0);
    std::fill(std::begin(DlgIsumSlots), std::end(DlgIsumSlots), 0);
    DlgSourceModule = 0;
    std::fill(std::begin(DlgCondMap), std::end(DlgCondMap), 0);
    DlgCondCount = 0;
    std::fill(std::begin(DlgSrcMap), std::end(DlgSrcMap), 0);
    DlgSrcCount = 0;
    for (SectionEdit& e : DlgSectionEdits) e = SectionEdit{};
    hSetDisplayDlg = nullptr;
}

// Halves an oversized range down to 65536 or less, then keeps halving with odd values rounded up:
// 1000 gives 1000, 500, 250, 125, 63, 32, 16, 8, 4, 2, 1. A range of 0 or 1 gives just 1.
std::vector<uint32_t> RangeList(uint32_t r)
{
    while (r > 65536) r /= 2;
    std::vector<uint32_t> list;
    for (uint32_t v = r; v > 1 && list.size() < 16; v = (v + 1) / 2) list.push_back(v);
    list.push_back(1);
    return list;
}

std::vector<uint32_t> TofRangeList()
{
    std::vector<uint32_t> list;
    for (uint32_t v = 65536; v >= 2; v /= 2) list.push_back(v);
    list.push_back(1);
    return list;
}

std::vector<std::string> RangeEntries(const std::vector<uint32_t>& list)
{
    std::vector<std::string> entries;
    for (auto it = list.rbegin(); it != list.rend(); ++it) entries.push_back(std::to_string(*it));
    return entries;
}

// Position 0 is the smallest range, the last element of the list; a position outside the list,
// such as -1 for no selection, gives 0.
uint32_t RangeAt(const std::vector<uint32_t>& list, int position)
{
    const int n = static_cast<int>(list.size());
    if (position < 0 || position >= n) return 0;
    return list[static_cast<size_t>(n - 1 - position)];
}

// The inverse of RangeAt: in 8, 4, 2, 1 the value 4 has index 1 and so position 4 - 1 - 1 = 2. A
// value that is not in the list gives -1.
int PositionOfRange(const std::vector<uint32_t>& list, uint32_t value)
{
    const int n = static_cast<int>(list.size());
    for (int i = 0; i < n; ++i)
        if (list[static_cast<size_t>(i)] == value) return n - 1 - i;
    return -1;
}

bool IsTableSlot(int slot)
{
    return IsSpectrum(slot);
}

int WorkBase()
{
    return std::clamp(DlgDefBlock.nbase, 0, kMaxSpectra);
}

// WorkBase is the lower bound, so the used count never falls below the base count, and the bounds
// stay in the order std::clamp requires.
int WorkUsed()
{
    return std::clamp(DlgDefBlock.nused, WorkBase(), kMaxSpectra);
}

// A pending name wins over the stored one, even when it is empty. Both reads are bounded, so a
// buffer without a terminator is not overrun.
std::string SlotName(int slot)
{
    if (!IsTableSlot(slot)) return {};
    const SectionEdit& e = DlgSectionEdits[slot];
    if (e.name) return std::string(e.namebuf, strnlen(e.namebuf, sizeof e.namebuf));
    const SpectrumTexts* texts = SpecTexts(slot);
    if (!texts) return {};
    const char* line = texts->cmline[kCmlineName];
    return std::string(line, strnlen(line, 60));
}

// Longer names are cut to leave the last byte zero; the buffer is cleared first so that nothing of
// a longer earlier name remains.
void SetPendingName(int slot, const std::string& name)
{
    if (!IsTableSlot(slot)) return;
    SectionEdit& e = DlgSectionEdits[slot];
    e.name = true;
    std::memset(e.namebuf, 0, sizeof e.namebuf);
    std::memcpy(e.namebuf, name.data(), std::min(name.size(), sizeof e.namebuf - 1));
}

uint32_t LiveRange(int slot)
{
    return IsTableSlot(slot) ? gSetting[slot].range : 0;
}

uint32_t WorkRange(int slot)
{
    return IsTableSlot(slot) ? DlgSpecHead[slot].range : 0;
}

namespace {

int Source(const SettingData& d, int half)
{
    return DecodeSpecRef(static_cast<uint16_t>(half == 0 ? d.param & 0xFFFF : d.param >> 16));
}

// The arguments are fixed as int, string, unsigned long long, string, so every format passed in
// must take exactly these in this order.
std::string Format(const char* format, int a, const char* middle, unsigned long long b, const std::string& name)
{
    char line[256];
    std::snprintf(line, sizeof line, format, a, middle, b, name.c_str());
    return line;
}

} // namespace

// Builds tab-separated columns with one-based numbers: slot 4 as a sum of sources 0 and 2 with
// range 1024 starts 5, 1/3, 1024, SUM. A kind without a case gets a question mark and its number.
std::string SpectrumLine(int slot, const SettingData& d, uint32_t ydim)
{
    const int no = slot + 1;
    const int x = Source(d, 0) + 1;
    const int y = Source(d, 1) + 1;
    const unsigned long long range = d.range;
    const std::string name = SlotName(slot);
    const uint32_t kind = d.active & ActiveBits::KindMask;
    char pair[64];
    std::snprintf(pair, sizeof pair, "%d/%d", x, y);
    char one[32];
    std::snprintf(one, sizeof one, "%d", x);
    char line[256];
    switch (kind) {
    case KindMap:
        std::snprintf(line, sizeof line, "%d\t%d/%d\t%dx%u\tMAP\t%s", no, x, y, d.xdim, ydim, name.c_str());
        return line;
    case KindSum:
        return Format((d.active & 0x80) ? "%d\t%s\t%llu\tISUM\t%s" : "%d\t%s\t%llu\tSUM\t%s", no, pair, range, name);
    case KindDif: return Format("%d\t%s\t%llu\tDIF\t%s", no, pair, range, name);
    case KindGetSVal: return Format("%d\t?%s\t%llu\tany\t%s", no, "", range, name);
    case KindCop: return Format("%d\t%s\t%llu\tCOPY\t%s", no, one, range, name);
    case KindDll: return Format("%d\t%s\t%llu\tDLL\t%s", no, pair, range, name);
    case KindSweepHistory: return Format("%d\t%s\t%llu\tSW-HIS\t%s", no, one, range, name);
    case KindTof: return Format("%d\t%s\t%llu\tTOF\t%s", no, one, range, name);
    case KindSca: {
        // Compared with the decoded reference itself, not with x, which is already one higher. Any
        // other source drops to the general line below.
        const int first = Source(d, 0);
        const char* source = first == 256 ? "S1" : first == 257 ? "S2" : first == 258 ? "S1xS2" : nullptr;
        if (source) return Format("%d\t%s\t%llu\tSCAL\t%s", no, source, range, name);
        break;
    }
    default: break;
    }
    std::snprintf(line, sizeof line, "%d\t?\t%llu\t%u\t%s", no, range, kind, name.c_str());
    return line;
}

// ----- condition choice -----------------------------------------------------------------------

void FillConditionCombo(SpectrumDefView& view)
{
    std::vector<std::string> entries = {"0  none"};
    DlgCondMap[0] = 0;
    DlgCondCount = 1;
    std::vector<int> listed;
    const int count = std::clamp(ConditionCount, 0, kMaxConditions);
    for (int c = 0; c < count; ++c) {
        const ConditionDef& cond = ConditionTable[c];
        // A condition may rest only on an earlier spectrum.
        if ((cond.flags & 0x0F) && static_cast<int>(cond.ref & 0xFFFF) >= DlgEditSpectrum) continue;
        // A combined condition names two others in the halves of ref and is listed only if both
        // are already listed, so leaving out one operand also leaves out what builds on it. An
        // operand used twice counts twice and passes.
        if (cond.flags & 0xF0) {
            int operands = 0;
            for (int l : listed) {
                if (l == static_cast<int>(cond.ref & 0xFFFF)) ++operands;
                if (l == static_cast<int>(cond.ref >> 16)) ++operands;
            }
            if (operands < 2) continue;
        }
        char line[64];
        std::snprintf(line, sizeof line, "%d %.*s", c + 1, 40, cond.name);
        entries.push_back(line);
        DlgCondMap[DlgCondCount++] = c + 1;
        listed.push_back(c);
    }
    view.Fill(IDC_DEF_CONDITION, entries);
    // Without a condition, or with one that was left out of the list, nothing is selected.
    const int32_t current = static_cast<int32_t>(DlgSpecEdit.def.active >> ActiveBits::CondShift);
    int selection = -1;
    for (int p = 1; current != 0 && p < DlgCondCount; ++p)
        if (DlgCondMap[p] == current) selection = p;
    view.Select(IDC_DEF_CONDITION, selection);
}

// No selection keeps the condition already in the word, while position 0 maps to 0 and clears it.
// The low 16 bits are kept in both cases.
void TakeCondition(SpectrumDefView& view, uint32_t& active)
{
    const int p = view.Selection(IDC_DEF_CONDITION);
    if (p < 0 || p >= DlgCondCount) return;
    active = (active & 0xFFFFu) | (static_cast<uint32_t>(DlgCondMap[p]) << ActiveBits::CondShift);
}

// Tests a copy carrying the new kind and the chosen condition, so DlgSpecEdit stays as it was
// whatever the result. True means the user has been told and the caller must not go on.
bool RefusedAcrossModules(SpectrumDefView& view, uint32_t kind)
{
    SettingData probe = DlgSpecEdit.def;
    probe.active = (probe.active & 0xFFFF0000u) | kind;
    TakeCondition(view, probe.active);
    const uint32_t modules = DerivedSourceModules(probe, DlgSpecHead);
    if (!SpansModules(modules)) return false;
    char text[256];
    std::snprintf(text, sizeof text,
                  "The sources and the condition of this spectrum lie in modules %s.\nA derived spectrum combines "
                  "the events of one module only: please choose sources and a condition of one module.",
                  ModuleLetters(modules).c_str());
    ServerMessageBox(text, kMbOk);
    return true;
}
