// ROI keys: the rectangular ROIs of a spectrum with their names and peak values, the conditions
// on ROIs, and the shaped ROIs, which the ROI library creates from their points. The ROI count
// of a spectrum may come back from the display program: it is kept to the 128 slots wherever it
// indexes a list.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "Conditions.h"
#include "Evaluation.h"
#include "Messages.h"
#include "Notify.h"
#include "ProiLib.h"
#include "SettingKeys.h"
#include "SettingValues.h"
#include "Settings.h"
#include "SettingsReader.h"
#include "SpectrumMemory.h"

namespace {

constexpr int kRoiIdsPerDisplay = 100; // a shaped ROI's id is (spectrum + 1) x 100 + its number
constexpr int kProiNameSlots = kRoiNameSlots - kProiNameBase;
constexpr uint32_t kCombinations = CondAnd | CondOr;

int RoiCount(int s)
{
    return std::clamp(gSetting[s].roicount, 0, kMaxRois);
}

// The text after the first ';' of a line, or null. The writer puts " ;" before a name.
const char* NameAfterSemicolon(const char* text)
{
    const char* semi = std::strchr(text, ';');
    return semi ? semi + 1 : nullptr;
}

void StoreRoiName(int s, int slot, const char* name)
{
    if (RoiNames* names = gSections.roinameview[s]) CopyText(names->name[slot], kRoiNameLen, name);
}

// A named ROI that exists already, in any spectrum, takes the new bounds. False when there is
// none.
bool MoveNamedRoi(const char* name, uint32_t first, uint32_t end)
{
    const int found = FindRoiByName(name);
    const int t = found & 0xFFFF;
    const int r = (found >> 16) - 1;
    if (found == 0 || t >= kMaxSpectra || r < 0 || r >= kMaxRois) return false;
    RoiPairs* pairs = SpecRois(t);
    if (!pairs) return false;
    pairs->pair[r] = RoiPair{first, end};
    return true;
}

// Condition names: "name : ROI name"; the blank before the ':' ends the name.
void TakeConditionNames(ConditionDef& c, const char* text)
{
    const char* name = NameAfterSemicolon(text);
    if (!name) return;
    const char* colon = std::strchr(name, ':');
    if (!colon) {
        CopyText(c.name, sizeof c.name, name);
        return;
    }
    const size_t nameLength = std::min<size_t>(colon > name ? static_cast<size_t>(colon - name - 1) : 0, sizeof c.name - 1);
    std::memcpy(c.name, name, nameLength);
    c.name[nameLength] = '\0';
    if (colon[1] != '\0') CopyText(c.roiname, sizeof c.roiname, colon + 2);
}

} // namespace

// A file written for another number of base spectra names the derived spectra by other
// numbers: a ROI condition on a derived spectrum moves with them, and so does the id of a
// shaped ROI, which counts the spectrum in hundreds.
void MoveToBaseCount(ConditionDef& c, int32_t sntofs0)
{
    const int64_t base = std::clamp(gDef.nbase, 0, kMaxSpectra);
    const int64_t spectrum = c.ref & 0xFFFF;
    if (sntofs0 == base || (c.flags & kCombinations) || spectrum < sntofs0) return;
    const int64_t shift = base - sntofs0;
    int64_t roi = c.ref >> 16;
    if (c.flags & CondProi) roi += kRoiIdsPerDisplay * shift;
    c.ref = static_cast<uint32_t>(((spectrum + shift) & 0xFFFF) | ((roi & 0xFFFF) << 16));
}

namespace {

// The draft is complete: the ROI library creates the shaped ROI, and a ROI of this spectrum
// gets the name of its head line.
void CreateDraftRoi(int s)
{
    ShapedRoiDraftData& d = gReader.ShapedRoiDraft;
    const int shape = d.shape;
    d.shape = 0;
    if (!ProiLoaded()) return;
    const int channels = static_cast<int>(std::min<uint32_t>(gSetting[s].range, INT32_MAX));
    const int handle = gProi.CreateProi(s, shape, d.read, d.segment + 1, d.points, d.counts, channels, gSetting[s].xdim);
    if (handle < 0) return;
    const int id = handle >> 16;
    const int n = id % kRoiIdsPerDisplay;
    if (n < kProiNameSlots && id / kRoiIdsPerDisplay == s + 1) StoreRoiName(s, kProiNameBase + n, d.name);
}

} // namespace

// "roi=first end ;name". A ROI whose name exists already moves there; a full list takes no
// more ROIs, and a refused line changes nothing.
int KeyRoi(SettingLine& line)
{
    const int s = line.index;
    int32_t first, end;
    if (!ScanIntPair(line.value, first, end)) return 0;
    const char* name = NameAfterSemicolon(line.value);
    if (name && *name == '\0') name = nullptr;
    if (name) {
        char cut[kRoiNameLen];
        CopyText(cut, sizeof cut, name);
        if (MoveNamedRoi(cut, static_cast<uint32_t>(first), static_cast<uint32_t>(end))) return 0;
    }
    const int count = RoiCount(s);
    RoiPairs* pairs = SpecRois(s);
    if (count >= kMaxRois || !pairs) return 0;
    if (name) StoreRoiName(s, count, name);
    pairs->pair[count] = RoiPair{static_cast<uint32_t>(first), static_cast<uint32_t>(end)};
    gSetting[s].roicount = count + 1;
    return 0;
}

// The peak value of the last ROI read; before the spectrum's first ROI the value goes to the
// entry just below the peak list.
int KeyPeak(SettingLine& line)
{
    double v;
    if (!ScanDouble(line.value, v)) return 0;
    if (double* values = SpecValues(line.index)) values[SpectrumValue::peak - 1 + RoiCount(line.index)] = v;
    return 0;
}

// The writer puts "sntofs0=" before the whole list of conditions, in every module's settings
// file: a list that follows it replaces the conditions in force, so that reading the files of
// several modules gives the list once.
int KeySntofs0(SettingLine& line)
{
    // The conditions span the modules: one module's list header for its replay leaves them.
    if (gReader.LoadMode == LoadModuleListHeader) return 0;
    if (!ScanInt(line.value, gReader.sntofs0)) return 0;
    for (ConditionDef& c : ConditionTable) c = ConditionDef{};
    ConditionCount = 0;
    return 0;
}

// "condition=flags ref ;name : ROI name", appended to the table of conditions.
int KeyCondition(SettingLine& line)
{
    if (gReader.LoadMode == LoadModuleListHeader) return 0;
    const int slot = std::max(ConditionCount, 0);
    uint32_t flags, ref;
    if (slot >= kMaxConditions || !ScanHexPair(line.value, flags, ref)) return 0;
    ConditionDef& c = ConditionTable[slot];
    c = ConditionDef{};
    c.flags = flags;
    c.ref = ref;
    c.compiled = -1;
    MoveToBaseCount(c, gReader.sntofs0);
    TakeConditionNames(c, line.value);
    ConditionCount = slot + 1;
    return 0;
}

void BeginShapedRoi(const char* line)
{
    ShapedRoiDraftData& d = gReader.ShapedRoiDraft;
    d.segment = 0;
    d.read = 0;
    d.expected = std::min(d.expected, kDraftPoints);
    std::fill(std::begin(d.points), std::end(d.points), 0);
    std::fill(std::begin(d.counts), std::end(d.counts), 0);
    const char* name = NameAfterSemicolon(line);
    if (!name) return;
    CopyText(d.name, sizeof d.name, name);
    // An unnamed ROI is never taken for the one that this line replaces.
    if (d.name[0] == '\0') return;
    int found = FindRoiByName(d.name);
    if (found == 0 && ProiLoaded()) found = FindProiByName(d.name);
    if (found == 0) return;
    if (FrameExists()) SendFrameCommand(FrameDelNamedRoi, found);
    else DeleteSpectrumRoi(found);
}

// "polyroi=", "circleroi=", "ringroi=", "pieroi=": the number of points that follow.
int KeyShapedRoi(SettingLine& line)
{
    int32_t n;
    if (!ScanInt(line.value, n)) return 0;
    gReader.ShapedRoiDraft.shape = line.arg;
    gReader.ShapedRoiDraft.expected = n;
    BeginShapedRoi(line.text);
    return 0;
}

int KeyNextseg(SettingLine&)
{
    gReader.ShapedRoiDraft.segment = std::clamp(gReader.ShapedRoiDraft.segment + 1, 0, kDraftSegments - 1);
    return 0;
}

int KeyPoint(SettingLine& line)
{
    ShapedRoiDraftData& d = gReader.ShapedRoiDraft;
    int32_t x, y;
    if (d.shape == 0 || d.read < 0 || d.read >= kDraftPoints || !ScanIntPair(line.value, x, y)) return 0;
    d.points[2 * d.read] = x;
    d.points[2 * d.read + 1] = y;
    ++d.read;
    ++d.counts[std::clamp(d.segment, 0, kDraftSegments - 1)];
    if (d.read == d.expected) CreateDraftRoi(line.index);
    return 0;
}
