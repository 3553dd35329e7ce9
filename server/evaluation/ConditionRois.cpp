// The conditions' hold on their ROIs: emptying the table, and following a ROI by its name when
// the display program moved, renumbered or renamed ROIs since the condition was made.
#include <cstdarg>
#include <cstdio>

#include "ConditionModel.h"
#include "Evaluation.h"
#include "RoiAccess.h"
#include "WaitInfo.h"

using namespace roi;

namespace {

// Combinations carry none of these flags, so UpdateConditionRois leaves them alone.
constexpr uint32_t kRoiKinds = CondRect | CondProi | CondRect2D;
constexpr int kNoticeMs = 2000;

std::string Text(const char* field, size_t size)
{
    // A name that fills its field has no terminating zero, hence the bounded length.
    return std::string(field, strnlen(field, size));
}

void Notice(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Notice(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 255 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ShowWaitInfo(kNoticeMs, text);
}

uint32_t ProiRef(int id)
{
    // The id goes into the high word, its spectrum into the low word: id 2 * kIdsPerSpectrum + 5
    // gives spectrum 1.
    return (static_cast<uint32_t>(id) << 16) | static_cast<uint32_t>(id / kIdsPerSpectrum - 1);
}

} // namespace

void ClearConditions()
{
    for (ConditionDef& c : ConditionTable) c = ConditionDef{};
    ConditionCount = 0;
    // The working copy goes too, or a later CommitConditionEdit would bring the old conditions
    // back.
    for (ConditionDef& c : gCondWork.work) c = ConditionDef{};
    gCondWork.workcount = 0;
    for (int32_t& line : gCondWork.listmap) line = 0;
    gCondWork.listlines = 0;
}

// The stored name identifies the ROI; the number in ref may be stale. When no ROI bears the name,
// ref and flags stay as they are. BuildEvalPlan runs this before it attaches conditions.
void UpdateConditionRois()
{
    const int count = std::clamp(ConditionCount, 0, kMaxConditions);
    for (int i = 0; i < count; ++i) {
        ConditionDef& c = ConditionTable[i];
        const std::string roiname = Text(c.roiname, sizeof c.roiname);
        if ((c.flags & kRoiKinds) == 0 || roiname.empty()) continue;
        const std::string name = Text(c.name, sizeof c.name);
        // For example, ref 0x00030002 means ROI 3 of spectrum 2.
        const int s = static_cast<int>(c.ref & 0xFFFF);
        const int r = static_cast<int>(c.ref >> 16);
        if (r >= 1 && r <= kMaxRectRoiRef) {
            // A match at the old place wins, even if another ROI bears the same name.
            if (NameIn(s, RectNameSlot(r)) == roiname) continue;
            if (const int found = FindRoiByName(roiname.c_str())) {
                c.ref = static_cast<uint32_t>(found);
                Notice("Condition %s now set on changed ROI %s", name.c_str(), roiname.c_str());
            } else if (const int proi = FindProiByName(roiname.c_str())) {
                const int id = static_cast<int>(static_cast<uint32_t>(proi) >> 16);
                c.ref = ProiRef(id);
                // The kind must change together with ref, since the high word now holds a
                // shaped-ROI id.
                c.flags = (c.flags & ~(CondRect | CondRect2D)) | CondProi;
                Notice("Condition %d %s now set on polygonal ROI %d %s", i, name.c_str(), id, roiname.c_str());
            }
        } else if (r >= kFirstProiId) {
            if (NameIn(s, ProiNameSlot(r)) == roiname) continue;
            // Shaped ROIs are searched first here, so the condition keeps its kind where possible.
            if (const int proi = FindProiByName(roiname.c_str())) {
                const int id = static_cast<int>(static_cast<uint32_t>(proi) >> 16);
                c.ref = ProiRef(id);
                Notice("Condition %d %s now set on ROI %d %s", i, name.c_str(), id, roiname.c_str());
            } else if (const int found = FindRoiByName(roiname.c_str())) {
                c.ref = static_cast<uint32_t>(found);
                c.flags = (c.flags & ~CondProi) | CondRect;
                // The low word of found is the new ROI's spectrum, which decides whether the
                // rectangle has two dimensions.
                if (IsTwoParameter(found & 0xFFFF)) c.flags |= CondRect2D;
                Notice("Condition %s now set on rectangular ROI %s", name.c_str(), roiname.c_str());
            }
        }
    }
}
