/*
 * Keeps the edits as an in-memory copy of the table's ROIs and touches the table only in Apply.
 * Load turns ROI points into labelled lines and remembers the ids it took; the commands then edit
 * the entries through the current ROI and point selection. Apply turns changed entries back into
 * regions, replaces or removes the ROIs behind them, and rewrites the names. Both selection
 * indices are -1 for none and have to be kept in range whenever entries or lines are removed.
 */
#include "RoiEditModel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

bool IsRound(int shape) { return shape == ProiCircle || shape == ProiAnnulus || shape == ProiPie; }

// An unsigned decimal number, blanks around it allowed; saturates far above any limit.
bool ParseUnsigned(const char* text, uint64_t* value)
{
    // The value is written only on success. Signs, decimal points and text after the number all
    // make the parse fail, as does a field without digits.
    if (!text) return false;
    while (*text == ' ' || *text == '\t') ++text;
    uint64_t v = 0;
    int digits = 0;
    // Capping at 2^40 after each digit keeps the next multiplication by ten within 64 bits, so a
    // field of any length parses without wrapping and still ends up at the upper limit.
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text, ++digits)
        v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(*text - '0'), uint64_t{1} << 40);
    while (*text == ' ' || *text == '\t') ++text;
    if (digits == 0 || *text) return false;
    *value = v;
    return true;
}

// The low limit is applied last, so it wins if the two limits cross. The limits are 64-bit because
// the caller adds 1 to one of them; the final clamp makes the narrowing cast lossless.
int32_t Limit(uint64_t v, int64_t low, int64_t high)
{
    int64_t x = static_cast<int64_t>(v);
    if (x > high) x = high;
    if (x < low) x = low;
    return static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
}

int ShapeOfCombo(int comboIndex)
{
    switch (comboIndex) {
    case 1: return ProiCircle;
    case 2: return ProiAnnulus;
    case 3: return ProiPie;
    default: return ProiPolygon;
    }
}

// A name as a record holds it: the text after the last tab, at most 20 characters.
std::string RecordName(const char* text, size_t maxInput)
{
    std::string s(text, strnlen(text, maxInput));
    const size_t tab = s.rfind('\t');
    if (tab != std::string::npos) s.erase(0, tab + 1);
    if (s.size() > kEditNameLen - 1) s.resize(kEditNameLen - 1);
    return s;
}

} // namespace

RoiEditModel::RoiEditModel(int display, int handle, const ProiRect& limits, bool namesMode)
    : display_(display), handle_(handle), limits_(limits), namesMode_(namesMode)
{
}

void RoiEditModel::Load(const std::vector<LoadedProi>& rois, const char (*names)[kEditNameLen])
{
    Reset();
    for (const LoadedProi& roi : rois) {
        // Ids past the limit do not enter openedIds_ either, so Apply does not mistake ROIs that
        // were never listed for removed ones.
        if (EntryCount() >= kMaxEditEntries) break;
        openedIds_.push_back(roi.id);
        RoiEditEntry e;
        e.number = roi.id;
        e.shape = roi.shape;
        if (IsRound(roi.shape)) {
            for (const ProiPoint& p : roi.points) e.lines.push_back({0, p.x, p.y});
        } else {
            // Each polygon's closing point is dropped; its lines carry the polygon's index.
            size_t at = 0;
            for (size_t k = 0; k < roi.counts.size() && at < roi.points.size(); ++k) {
                const size_t n = static_cast<size_t>(std::max(roi.counts[k], 0));
                // Counts of 4 and 5 give three lines labelled 0 and four labelled 1. The second
                // bound guards against counts that promise more points than the ROI has.
                // BuildRegion adds the closing points again.
                for (size_t i = 0; i + 1 < n && at + i < roi.points.size(); ++i)
                    e.lines.push_back({static_cast<int>(k), roi.points[at + i].x, roi.points[at + i].y});
                at += n;
            }
        }
        if (namesMode_) {
            e.named = true;
            const int n = roi.id % 100;
            if (names && n >= 0 && n < kEditNameRecords) e.name = RecordName(names[n], kEditNameLen - 1);
        }
        // Taken before the push, so the count equals the index this entry is about to get.
        if (roi.id == ProiHandleId(handle_)) selected_ = EntryCount();
        entries_.push_back(std::move(e));
    }
    selectedPoint_ = Lines().empty() ? -1 : 0;
}

// The span points into the entry's own vector, so it must be fetched again after any command that
// adds or removes lines or entries.
std::span<const EditPointLine> RoiEditModel::Lines() const
{
    if (selected_ < 0) return {};
    return entries_[static_cast<size_t>(selected_)].lines;
}

RoiEditEntry* RoiEditModel::SelectedEntry()
{
    return selected_ < 0 ? nullptr : &entries_[static_cast<size_t>(selected_)];
}

std::string RoiEditModel::RoiLine(int i) const
{
    const RoiEditEntry& e = Entry(i);
    char text[96];
    // A new entry has one blank between number and shape and shows no name; Modify switches it to
    // the two-blank form with the tab.
    if (e.created && !e.relabelled)
        std::snprintf(text, sizeof text, "%04d %02d", e.number, e.shape);
    else if (e.named)
        std::snprintf(text, sizeof text, "%04d  %02d\t%s", e.number, e.shape, e.name.c_str());
    else
        std::snprintf(text, sizeof text, "%04d  %02d", e.number, e.shape);
    return text;
}

std::string RoiEditModel::PointLine(const EditPointLine& line)
{
    // Wide enough for any label and any 32-bit coordinate.
    char text[48];
    std::snprintf(text, sizeof text, "%02d\t(%04d,%04d)", line.label, static_cast<int>(line.x),
                  static_cast<int>(line.y));
    return text;
}

bool RoiEditModel::ReadPoint(const char* xText, const char* yText, int32_t* x, int32_t* y) const
{
    uint64_t vx, vy;
    if (!ParseUnsigned(xText, &vx) || !ParseUnsigned(yText, &vy)) return false;
    *x = Limit(vx, limits_.left, limits_.right);
    // One more than the largest y: the round shapes lie one row below their points.
    *y = Limit(vy, limits_.bottom, int64_t{limits_.top} + 1);
    return true;
}

bool RoiEditModel::SelectRoi(int i)
{
    if (i < 0 || i >= EntryCount()) return false;
    selected_ = i;
    selectedPoint_ = Lines().empty() ? -1 : 0;
    return true;
}

bool RoiEditModel::SelectPoint(int j)
{
    if (j < 0 || j >= static_cast<int>(Lines().size())) return false;
    selectedPoint_ = j;
    return true;
}

// Both fields are parsed before an entry is made, so bad text leaves no empty ROI behind. The
// selected entry is fetched only after NewRoi, whose push can move the entries in memory.
bool RoiEditModel::AppendPoint(const char* xText, const char* yText, int comboIndex, bool nextSegment)
{
    int32_t x, y;
    if (!ReadPoint(xText, yText, &x, &y)) return false;
    if (!SelectedEntry() && !NewRoi(comboIndex)) return false;
    RoiEditEntry& e = *SelectedEntry();
    int label = 0;
    if (!e.lines.empty()) {
        // The next segment counts on from the last line, not the selected one, so its label always
        // differs from the line before it and starts a new run. As the new line becomes the
        // selected one, a following AddPoint continues that segment.
        if (nextSegment)
            label = e.lines.back().label + 1;
        else
            label = selectedPoint_ >= 0 ? e.lines[static_cast<size_t>(selectedPoint_)].label : e.lines.back().label;
    }
    e.lines.push_back({label, x, y});
    selectedPoint_ = static_cast<int>(e.lines.size()) - 1;
    e.changed = true;
    return true;
}

bool RoiEditModel::AddPoint(const char* xText, const char* yText, int comboIndex)
{
    return AppendPoint(xText, yText, comboIndex, false);
}

bool RoiEditModel::NextSegment(const char* xText, const char* yText, int comboIndex)
{
    return AppendPoint(xText, yText, comboIndex, true);
}

bool RoiEditModel::InsertPoint(const char* xText, const char* yText)
{
    RoiEditEntry* e = SelectedEntry();
    if (!e || selectedPoint_ < 0) return false;
    int32_t x, y;
    if (!ReadPoint(xText, yText, &x, &y)) return false;
    const auto at = e->lines.begin() + selectedPoint_;
    // The new line goes in front of the selected one and copies its label, so the run is not
    // split. The index is unchanged and therefore now selects the new line.
    e->lines.insert(at, {at->label, x, y});
    e->changed = true;
    return true;
}

bool RoiEditModel::ChangePoint(const char* xText, const char* yText)
{
    int32_t x, y;
    if (!ReadPoint(xText, yText, &x, &y)) return false;
    RoiEditEntry* e = SelectedEntry();
    if (!e || selectedPoint_ < 0) return false;
    EditPointLine& line = e->lines[static_cast<size_t>(selectedPoint_)];
    line.x = x;
    line.y = y;
    e->changed = true;
    return true;
}

bool RoiEditModel::DeletePoint()
{
    RoiEditEntry* e = SelectedEntry();
    if (!e || selectedPoint_ < 0) return false;
    e->lines.erase(e->lines.begin() + selectedPoint_);
    e->changed = true;
    const int n = static_cast<int>(e->lines.size());
    // The selection stays on the line that moved up, or falls back to the last one; with no lines
    // left this gives -1.
    if (selectedPoint_ >= n) selectedPoint_ = n - 1;
    return true;
}

bool RoiEditModel::DeleteAllPoints()
{
    RoiEditEntry* e = SelectedEntry();
    if (!e) return false;
    // Without lines BuildRegion fails, so even an entry changed earlier leaves its ROI in the
    // table untouched. ClearRoi is the command that removes it.
    e->lines.clear(); // on purpose not marked changed
    selectedPoint_ = -1;
    return true;
}

bool RoiEditModel::NewRoi(int comboIndex)
{
    if (EntryCount() >= kMaxEditEntries) return false;
    RoiEditEntry e;
    e.changed = true;
    e.created = true;
    // The label only shows the entry; the table gives the real number on OK.
    e.number = ProiMakeId(display_, EntryCount());
    e.shape = ShapeOfCombo(comboIndex);
    entries_.push_back(std::move(e));
    selected_ = EntryCount() - 1;
    selectedPoint_ = -1;
    return true;
}

bool RoiEditModel::ClearRoi()
{
    if (selected_ < 0) return false;
    // The table still holds the ROI; Apply finds its id in openedIds_ without an entry and deletes
    // it then.
    entries_.erase(entries_.begin() + selected_);
    if (entries_.empty()) {
        selected_ = -1;
        selectedPoint_ = -1;
        return true;
    }
    // Selects the entry before the removed one, or the new first entry when the first was removed.
    // SelectRoi also resets the point selection, which belonged to the erased lines.
    SelectRoi(std::max(selected_ - 1, 0));
    return true;
}

bool RoiEditModel::ClearAll()
{
    if (entries_.empty()) return false;
    entries_.clear();
    selected_ = -1;
    selectedPoint_ = -1;
    return true;
}

// Does not set changed: a new name alone needs no rebuilding of the ROI, and Apply writes names
// whether or not anything was rebuilt.
bool RoiEditModel::Modify(const char* nameText)
{
    RoiEditEntry* e = SelectedEntry();
    if (!namesMode_ || !e || !nameText) return false;
    e->name = RecordName(nameText, kEditNameInput);
    e->named = true;
    e->relabelled = true;
    return true;
}

bool RoiEditModel::BuildRegion(const RoiEditEntry& entry, std::vector<ProiPoint>* points,
                               std::vector<int32_t>* counts)
{
    points->clear();
    counts->clear();
    const std::vector<EditPointLine>& lines = entry.lines;
    if (lines.empty()) return false;
    if (IsRound(entry.shape)) {
        const size_t need = entry.shape == ProiCircle ? 2 : 3;
        if (lines.size() < need) return false;
        // Lines beyond the needed ones are ignored.
        for (size_t i = 0; i < need; ++i) points->push_back({lines[i].x, lines[i].y});
        counts->push_back(static_cast<int32_t>(need));
        return true;
    }
    if (lines.size() < 3) return false;
    // Runs decide, not label values: labels 0,0,0,1,1,1,1 give counts 4 and 5 and nine points,
    // each run followed by a copy of its first point.
    for (size_t first = 0; first < lines.size();) {
        size_t end = first;
        while (end < lines.size() && lines[end].label == lines[first].label) ++end;
        for (size_t i = first; i < end; ++i) points->push_back({lines[i].x, lines[i].y});
        points->push_back({lines[first].x, lines[first].y});
        counts->push_back(static_cast<int32_t>(end - first + 1));
        first = end;
    }
    return true;
}

int RoiEditModel::Apply(RoiEditTarget& target, char (*names)[kEditNameLen])
{
    const bool anyChanged = std::any_of(entries_.begin(), entries_.end(), [](const RoiEditEntry& e) { return e.changed; });
    std::vector<bool> rebuilt(entries_.size(), false);
    // A differing count catches removed entries, which leave no changed flag behind.
    if (EntryCount() != target.DisplayRoiCount() || anyChanged) {
        std::vector<ProiPoint> points;
        std::vector<int32_t> counts;
        for (size_t i = 0; i < entries_.size(); ++i) {
            RoiEditEntry& e = entries_[i];
            // The region is built before the old ROI is deleted, so an entry with too few lines
            // keeps the ROI it was loaded from.
            if (!e.changed || !BuildRegion(e, &points, &counts)) continue;
            if (!e.created) {
                const int slot = target.FindSlotOfId(e.number);
                if (slot >= 0) target.DeleteRoi(ProiMakeHandle(e.number, slot));
            }
            e.result = target.CreateRoi(e.shape, points, counts);
            // Set even if creation failed, so the lookup below does not replace the result with
            // whatever ROI now has the old number.
            rebuilt[i] = true;
        }
        // The ROIs whose lines were removed; entries made with "New ROI" stand for none of them.
        for (const int id : openedIds_) {
            const bool kept = std::any_of(entries_.begin(), entries_.end(),
                                          [id](const RoiEditEntry& e) { return !e.created && e.number == id; });
            if (kept) continue;
            const int slot = target.FindSlotOfId(id);
            if (slot >= 0) target.DeleteRoi(ProiMakeHandle(id, slot));
        }
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        RoiEditEntry& e = entries_[i];
        if (rebuilt[i] || e.created) continue;
        const int slot = target.FindSlotOfId(e.number);
        e.result = slot >= 0 ? ProiMakeHandle(e.number, slot) : kProiNone;
    }
    if (namesMode_ && names) {
        // Every record is blanked first, so names of removed or renumbered ROIs do not linger.
        // Entries with an empty name leave theirs blank.
        for (int n = 0; n < kEditNameRecords; ++n) names[n][0] = '\0';
        // A name goes to the number that its ROI has now, which for a new or re-created ROI
        // is the one the table gave it.
        for (const RoiEditEntry& e : entries_) {
            if (e.result == kProiNone || !e.named || e.name.empty()) continue;
            const int id = ProiHandleId(e.result);
            const int n = id % 100;
            if (id == 0 || n >= kEditNameRecords) continue;
            std::strncpy(names[n], e.name.c_str(), kEditNameLen - 1);
            names[n][kEditNameLen - 1] = '\0';
        }
    }
    // Has to be read before Reset, which destroys the entries and the selection.
    const int result = selected_ >= 0 ? entries_[static_cast<size_t>(selected_)].result : kProiNone;
    Reset();
    return result;
}

int RoiEditModel::Cancel()
{
    Reset();
    return handle_;
}

// Display, handle, limits and names mode survive, so Load can fill the same model again.
void RoiEditModel::Reset()
{
    entries_.clear();
    openedIds_.clear();
    selected_ = -1;
    selectedPoint_ = -1;
}
