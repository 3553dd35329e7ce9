/*
 * Lets a dialog edit the ROI conditions and their AND/OR combinations on a working copy in
 * gCondWork, and formats them for its lists. BeginConditionEdit copies ConditionTable and builds
 * the lines; a record is then loaded into gCondWork.edit, changed by the select and set functions,
 * and written back to its slot by an accept function. ConditionTable itself is replaced only by
 * CommitConditionEdit. ROI names are the exception: accepting a ROI condition passes its name to
 * StoreName at once. In a record's ref, the low 16 bits hold the spectrum index or first operand,
 * the high 16 bits the ROI number or second operand.
 */
#include "ConditionModel.h"

#include <cstdarg>
#include <cstdio>

#include "Evaluation.h"
#include "ProiLib.h"
#include "RoiAccess.h"
#include "WaitInfo.h"

using namespace roi;

namespace {

constexpr uint32_t kCombinations = CondAnd | CondOr;
constexpr int kUniqueNameMs = 3000;

// The attribute makes the compiler check the arguments against the format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // A longer result is cut at 511 characters, because vsnprintf stays within the size and
    // terminates.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string Field(const char* field, size_t size)
{
    // The record's fields may be full to the last byte with no terminator, so the length is
    // bounded by the field size.
    return std::string(field, strnlen(field, size));
}

void CopyField(char* to, size_t size, const std::string& text)
{
    // One byte is kept back for the terminator, so size must be at least 1. The rest of the field
    // is zeroed, which leaves nothing of an older, longer text.
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(to, text.data(), n);
    std::memset(to + n, 0, size - n);
}

// The pair of rectangular ROI r (1..128) of spectrum s, zero when there is none.
RoiPair PairOf(int s, int64_t r)
{
    const RoiPairs* pairs = SpectrumIndexOk(s) ? SpecRois(s) : nullptr;
    return pairs && r >= 1 && r <= kMaxRois ? pairs->pair[r - 1] : RoiPair{0, 0};
}

// The name slot of ROI r of spectrum s: rectangular r - 1, shaped 128 + r mod 100.
int NameSlotOf(int64_t r)
{
    return r >= kFirstProiId ? ProiNameSlot(r) : RectNameSlot(r);
}

// "(x,y...x,y)" of a two-parameter ROI's corners, "(first...last)" otherwise.
std::string BoxText(int s, const RoiPair& p, bool twoParameter)
{
    // The end of a pair is exclusive. For the empty pair {0, 0} this wraps round, and the
    // one-parameter text reads "(0...-1)".
    const uint32_t last = p.end - 1u;
    if (!twoParameter)
        return Format("(%d...%d)", static_cast<int32_t>(p.first), static_cast<int32_t>(last));
    const ChannelXY a = ChannelToXY(s, p.first), b = ChannelToXY(s, last);
    return Format("(%lld,%lld...%lld,%lld)", static_cast<long long>(a.x), static_cast<long long>(a.y),
                  static_cast<long long>(b.x), static_cast<long long>(b.y));
}

// The shape of a shaped ROI that exists with a valid shape, else 0.
int32_t ShapeOf(int64_t id)
{
    // The entries of gProi are function pointers that may be unset, and an id above INT32_MAX
    // would not survive the cast below.
    if (!gProi.FindEntry || !gProi.GetRoi || id < kFirstProiId || id > INT32_MAX) return 0;
    const int slot = gProi.FindEntry(static_cast<int>(id));
    ShapedRoiInfo info;
    // The order matters: info is filled in only by a successful GetRoi, so its shape is read last.
    if (slot < 0 || !gProi.GetRoi(slot, &info) || info.shape < 3) return 0;
    return info.shape;
}

ConditionDef& Edited() { return gCondWork.edit; }

// Whether ROI r of spectrum s is among those that CountRoiName or CountProiName count.
bool CountedByName(int s, int64_t r)
{
    if (!SpectrumIndexOk(s) || !IsDerived(s)) return false;
    if (r >= kFirstProiId) return KindOf(s) != 0 && ProiSpectrum(r) == s && ShapeOf(r) != 0 && ProiNameSlot(r) >= 0;
    return (gSetting[s].active & ActiveBits::ActiveMask) != 0 && r >= 1 && r <= RoiCount(s);
}

} // namespace

const char* ShapeName(int32_t shape)
{
    switch (shape) {
    case 4: return "CIRCLE  ";
    case 5: return "ANNULAR ";
    case 6: return "PIE     ";
    default: return "POLYGONE";
    }
}

std::string SpectrumDisplayName(int s)
{
    const SpectrumTexts* texts = SpectrumIndexOk(s) ? SpecTexts(s) : nullptr;
    return texts ? Field(texts->cmline[1], sizeof texts->cmline[1]) : std::string();
}

bool ConditionLineText(int index, std::string& line)
{
    // False means that the entry gets no line. Numbers in the line start at 1, while the table and
    // ref count spectra from 0.
    if (index < 0 || index >= kMaxConditions) return false;
    ConditionDef& c = gCondWork.work[index];
    const std::string name = Field(c.name, sizeof c.name);
    const std::string roiname = Field(c.roiname, sizeof c.roiname);
    const int s = static_cast<int>(c.ref & 0xFFFF);
    const int64_t r = c.ref >> 16;
    if (c.flags == 0) return false;
    if (c.flags & CondRect) {
        const RoiPair p = PairOf(s, r);
        const bool twoParameter = SpectrumIndexOk(s) && IsTwoParameter(s);
        if (twoParameter)
            line = Format("%d\t%d %s \t%lld %s\t%s", index + 1, s + 1, SpectrumDisplayName(s).c_str(),
                          static_cast<long long>(r), BoxText(s, p, true).c_str(), name.c_str());
        else
            line = Format("%d\t%d %s        \t%lld %s\t%s         ", index + 1, s + 1, SpectrumDisplayName(s).c_str(),
                          static_cast<long long>(r), BoxText(s, p, false).c_str(), name.c_str());
    } else if (c.flags & CondProi) {
        const int32_t shape = ShapeOf(r);
        if (shape == 0) {
            // The shaped ROI is gone, so the working entry is given up: with flags 0,
            // FreeConditionSlot may hand out its slot again.
            c.flags = 0;
            return false;
        }
        line = Format("%d\t%d %s  \t%lld %s  \t%s", index + 1, s + 1, SpectrumDisplayName(s).c_str(),
                      static_cast<long long>(r), ShapeName(shape), name.c_str());
    } else if (c.flags & kCombinations) {
        line = Format("%d\t            \t            \t         \t%s", index + 1, name.c_str());
        // A combination has no ROI of its own, so it returns before the ROI name column is added.
        return true;
    } else {
        // Neither a ROI kind nor a combination (only from a settings file): no condition.
        c.flags = 0;
        return false;
    }
    line += "\t" + roiname;
    return true;
}

void BuildConditionLines(std::vector<std::string>& lines)
{
    lines.clear();
    gCondWork.listlines = 0;
    const int count = std::clamp(gCondWork.workcount, 0, kMaxConditions);
    for (int i = 0; i < count; ++i) {
        std::string line;
        if (!ConditionLineText(i, line)) continue;
        // Entries without a line are skipped, so a row is not a table index. With slots 0 and 2 in
        // use, listmap[1] is 2.
        gCondWork.listmap[gCondWork.listlines++] = i;
        lines.push_back(line);
    }
}

void BeginConditionEdit(std::vector<std::string>& lines)
{
    UpdateConditionRois();
    // The whole table is copied, and the commit writes the whole table back, so a change made to
    // ConditionTable in between is lost.
    std::copy(std::begin(ConditionTable), std::end(ConditionTable), gCondWork.work);
    gCondWork.workcount = std::clamp(ConditionCount, 0, kMaxConditions);
    BuildConditionLines(lines);
}

int FreeConditionSlot()
{
    const int count = std::clamp(gCondWork.workcount, 0, kMaxConditions);
    for (int i = 0; i < count; ++i)
        if (gCondWork.work[i].flags == 0) return i;
    // With no hole to reuse, the slot just past the last one is offered, or -1 when the table is
    // full. The count grows only when ConditionAdded is told about that slot.
    return count < kMaxConditions ? count : -1;
}

void ConditionAdded(int slot)
{
    // A reused hole lies below the count and leaves it unchanged; only an appended slot raises it.
    if (slot == gCondWork.workcount && slot < kMaxConditions) ++gCondWork.workcount;
}

bool DeleteConditionLine(int line)
{
    const int count = std::clamp(gCondWork.workcount, 0, kMaxConditions);
    if (line < 0 || line >= gCondWork.listlines || count == 0) return false;
    const int index = gCondWork.listmap[line];
    if (index < 0 || index >= count) return false;
    // Closes the gap, so later entries move down by one. The listmap still holds the old indices,
    // and BuildConditionLines must run before another row is used.
    for (int i = index; i < count - 1; ++i) gCondWork.work[i] = gCondWork.work[i + 1];
    gCondWork.work[count - 1] = ConditionDef{};
    gCondWork.workcount = count - 1;
    return true;
}

void CommitConditionEdit()
{
    const int count = std::clamp(gCondWork.workcount, 0, kMaxConditions);
    // Slots past the count are emptied, so no deleted condition stays behind in the table.
    for (int i = 0; i < kMaxConditions; ++i) ConditionTable[i] = i < count ? gCondWork.work[i] : ConditionDef{};
    ConditionCount = count;
    // Without lines, DeleteConditionLine refuses any row until the list is built again.
    gCondWork.listlines = 0;
}

std::vector<int> ConditionSpectra()
{
    std::vector<int> spectra;
    for (int s = 0; s < kMaxSpectra; ++s)
        if (KindOf(s) != 0 && !(IsDerived(s) && KindOf(s) == KindPos)) spectra.push_back(s);
    return spectra;
}

std::vector<RoiComboEntry> RoiComboEntries(int s)
{
    std::vector<RoiComboEntry> entries;
    if (!SpectrumIndexOk(s)) return entries;
    const bool twoParameter = IsTwoParameter(s);
    const int rects = std::min(RoiCount(s), kMaxRectRoiRef);
    for (int n = 0; n < rects && entries.size() < kMaxRoiComboEntries; ++n) {
        std::string text = Format("%d ", n + 1) + BoxText(s, PairOf(s, n + 1), twoParameter);
        const std::string roiname = NameIn(s, n);
        if (!roiname.empty()) text += " : " + roiname;
        entries.push_back({text, n + 1});
    }
    // Shaped ROIs are offered only for two-parameter spectra, and only when the library supplies
    // the listing function.
    if (!twoParameter || !gProi.GetDspProis) return entries;
    ShapedRoiView views[kMaxShapedRoisOfDisplay];
    // The reported number is limited to the size of views, which the loop below indexes with it.
    const int listed = std::clamp(gProi.GetDspProis(s, views, kMaxShapedRoisOfDisplay), 0, kMaxShapedRoisOfDisplay);
    for (int k = 0; k < listed && entries.size() < kMaxRoiComboEntries; ++k) {
        if (views[k].shape < 3) continue;
        std::string text = Format("%d %s", views[k].id, ShapeName(views[k].shape));
        // A shaped ROI may be listed for s but belong to another spectrum; its name is looked up
        // only when s owns it.
        const std::string roiname = ProiSpectrum(views[k].id) == s ? NameIn(s, ProiNameSlot(views[k].id)) : "";
        if (!roiname.empty()) text += " : " + roiname;
        entries.push_back({text, views[k].id});
    }
    return entries;
}

int SelectConditionSpectrum(int s, const std::vector<RoiComboEntry>& entries, std::string& roiname)
{
    ConditionDef& c = Edited();
    // Only the spectrum half changes and the ROI number stays: spectrum index 4 with ROI 3 is
    // 0x00030004. If the new spectrum's entries include that ROI, the flags are adapted and its
    // position is returned; otherwise the result is -1, with flags and roiname untouched.
    c.ref = (c.ref & 0xFFFF0000u) | (static_cast<uint32_t>(s) & 0xFFFF);
    const int32_t r = static_cast<int32_t>(c.ref >> 16);
    for (size_t pos = 0; pos < entries.size(); ++pos) {
        if (entries[pos].roi != r) continue;
        if (r < kFirstProiId) {
            // The mask keeps the NOT and drops what an earlier shaped ROI or combination left in
            // the flags; the box bit is then set again only for a map.
            c.flags = (c.flags & (CondRect | CondNotInRoi)) | CondRect;
            if (IsTwoParameter(s)) c.flags |= CondRect2D;
        } else {
            c.flags = (c.flags & (CondProi | CondNotInRoi)) | CondProi;
        }
        roiname = NameIn(s, NameSlotOf(r));
        return static_cast<int>(pos);
    }
    return -1;
}

std::string DefaultRoiConditionName(int s, int32_t r, bool notInRoi)
{
    std::string name = std::string(notInRoi ? "/" : "") + SpectrumDisplayName(s);
    // The spectrum name is cut before the number is added, so that the number survives: "Energy
    // spectrum" with ROI 3 under NOT becomes "/Energy sp_3". The final limit of 15 leaves room for
    // four digits.
    name.resize(std::min<size_t>(name.size(), 10));
    name += Format("_%d", r);
    name.resize(std::min<size_t>(name.size(), 15));
    return name;
}

void SetConditionRoi(int32_t r, std::string& roiname, std::string& name)
{
    ConditionDef& c = Edited();
    const int s = static_cast<int>(c.ref & 0xFFFF);
    // The number has to fit into 16 bits, the half of ref that it shares with the spectrum.
    c.ref = (c.ref & 0xFFFF) | (static_cast<uint32_t>(r) << 16);
    if (r >= kFirstProiId) {
        c.flags = (c.flags & (CondProi | CondNotInRoi)) | CondProi;
    } else {
        // A rectangular ROI of a map is an x/y box, whichever ROI the record had before.
        c.flags = (c.flags & (CondRect | CondNotInRoi)) | CondRect;
        if (SpectrumIndexOk(s) && IsTwoParameter(s)) c.flags |= CondRect2D;
    }
    const std::string own = NameIn(s, NameSlotOf(r));
    // A name that the ROI already has replaces the caller's text; without one, that text stays.
    // The condition name is replaced by the default in either case.
    if (!own.empty()) roiname = own;
    name = DefaultRoiConditionName(s, r, (c.flags & CondNotInRoi) != 0);
}

bool AcceptRoiCondition(const std::string& name, const std::string& roiname)
{
    ConditionDef& c = Edited();
    const std::string cutName = name.substr(0, kConditionNameChars);
    const std::string cutRoiName = roiname.substr(0, kConditionRoiNameChars);
    const int s = static_cast<int>(c.ref & 0xFFFF);
    const int64_t r = c.ref >> 16;
    const int slot = NameSlotOf(r);
    // An empty ROI name skips the uniqueness check, so any number of ROIs may go unnamed.
    if (!cutRoiName.empty()) {
        // The ROIs that would bear the name once this ROI bears it: this ROI counted once.
        int bearers = CountRoiName(cutRoiName.c_str()) + CountProiName(cutRoiName.c_str());
        // If another ROI is called "peak" and this one is not, the count is 1 + 1 and the name is
        // refused. If this ROI is the only "peak", it is already counted, nothing is added and the
        // name passes.
        if (CountedByName(s, r)) bearers += NameEquals(s, slot, cutRoiName.c_str()) ? 0 : 1;
        if (bearers > 1) {
            ShowWaitInfo(kUniqueNameMs, "Please chose a unique ROI name!");
            // Leaves before anything is written, so the record, the slot and the stored name are
            // as they were.
            return false;
        }
    }
    CopyField(c.name, sizeof c.name, cutName);
    CopyField(c.roiname, sizeof c.roiname, cutRoiName);
    StoreName(s, slot, cutRoiName.c_str());
    const int editslot = gCondWork.editslot;
    // With an edit slot outside the table, such as the -1 of a full one, the record is not kept,
    // yet the result is still true.
    if (editslot >= 0 && editslot < kMaxConditions) gCondWork.work[editslot] = c;
    return true;
}

void BeginConditionRecord(int slot)
{
    gCondWork.editslot = slot;
    // Editing works on a copy, so a record that is never accepted leaves its slot unchanged. A
    // slot outside the table starts an empty record.
    gCondWork.edit = slot >= 0 && slot < kMaxConditions ? gCondWork.work[slot] : ConditionDef{};
}

void BeginCombinedRecord(int slot)
{
    BeginConditionRecord(slot);
    // A new record has no kind yet and starts as OR; an existing AND is kept.
    if (!(Edited().flags & CondAnd)) Edited().flags |= CondOr;
}

std::vector<int> CombineChoices()
{
    std::vector<int> choices;
    const int count = std::clamp(gCondWork.workcount, 0, kMaxConditions);
    // Leaving out the edited slot prevents a combination from naming itself directly. A cycle
    // through other combinations can still be chosen; CompileCondition detects it and fails.
    for (int i = 0; i < count; ++i)
        if (i != gCondWork.editslot && gCondWork.work[i].flags != 0) choices.push_back(i);
    return choices;
}

void SetCombineKind(bool orChecked, bool notChecked)
{
    ConditionDef& c = Edited();
    // The masks drop the opposite kind and any ROI flags, so that CompileCondition does not take
    // the record for a ROI condition. The NOT bit is then set from its own box.
    c.flags = orChecked ? ((c.flags | CondOr) & (CondOr | CondNot)) : ((c.flags | CondAnd) & (CondAnd | CondNot));
    c.flags = notChecked ? (c.flags | CondNot) : (c.flags & ~CondNot);
}

std::string DefaultCombinedName(const ConditionDef& c)
{
    // Operands are shown by their list numbers, one above their index: a ref of 0x00020000 gives
    // "(1+3)" for OR, "(1*3)" for AND and "/(1+3)" for a negated OR.
    return Format("%s(%u%c%u)", (c.flags & CondNot) ? "/" : "", (c.ref & 0xFFFF) + 1, (c.flags & CondOr) ? '+' : '*',
                  (c.ref >> 16) + 1);
}

void AcceptCombinedCondition(const std::string& name)
{
    ConditionDef& c = Edited();
    CopyField(c.name, sizeof c.name, name.substr(0, kConditionNameChars));
    const int editslot = gCondWork.editslot;
    if (editslot >= 0 && editslot < kMaxConditions) gCondWork.work[editslot] = c;
}
