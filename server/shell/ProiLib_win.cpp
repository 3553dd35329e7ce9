/*
 * Fills the server's table of shaped-ROI functions from the library's bound ones. Most are copied
 * straight in, while three go through adapters here that turn the library's entries into the
 * server's own views and opaque pointers. An adapter calls a pointer kept in this file and enters
 * the table only when that pointer is bound, so a null entry in the table tells callers that the
 * function is missing, and the adapters need no such test.
 */
#include "ProiLib_win.h"

#include <algorithm>
#include <type_traits>

#include "ProiLib.h"

static_assert(std::is_same_v<decltype(ProiLibApi::CreateProi), CreateProiFn>,
              "the server calls CreateProi as the library exports it");
static_assert(std::is_same_v<decltype(ProiLibApi::DeleteAllProis), DeleteAllProisFn>);
static_assert(std::is_same_v<decltype(ProiLibApi::DeleteDspProis), DeleteDspProisFn>);
static_assert(std::is_same_v<decltype(ProiLibApi::FindEntry), FindEntryFn>);
static_assert(std::is_same_v<decltype(ProiLibApi::OpenNewProi), OpenNewProiFn>);
static_assert(std::is_same_v<decltype(ProiLibApi::DeleteProi), DeleteProiFn>);

ProiApi gProiApi;

namespace {

GetDspProisFn gBoundGetDspProis;
GetRoiFn gBoundGetRoi;
PointInProiFn gBoundPointInProi;

// Returns 1 with `out` filled, or 0 with `out` untouched when the library gives no entry for the
// slot.
int EntryOfSlot(int slot, ShapedRoiInfo* out)
{
    ProiEntry* e = nullptr;
    if (!gBoundGetRoi(slot, &e) || !e) return 0;
    const ProiRect& b = e->desc.bounds;
    *out = ShapedRoiInfo{e->desc.id, e->desc.shape, b.left, b.top, b.right, b.bottom, e};
    return 1;
}

int PointInEntry(const void* entry, int x, int y)
{
    return entry ? gBoundPointInProi(static_cast<const ProiEntry*>(entry), x, y) : 0;
}

// The library's entries of a display as views; a ROI whose sections this process could not
// map has no points to give and is passed over.
int ListDisplayProis(int display, ShapedRoiView* out, int max)
{
    ProiEntry* entries[kMaxDisplayProis] = {};
    // Held to the size of `entries`: a result of -1 lists nothing, and a count above
    // kMaxDisplayProis never reads past the array.
    const int listed = std::clamp(gBoundGetDspProis(display, entries), 0, kMaxDisplayProis);
    int n = 0;
    for (int i = 0; i < listed && n < max; ++i) {
        const ProiEntry* e = entries[i];
        if (!e || (e->desc.points > 0 && !e->pointsview)) continue;
        // Without a counts view the segments are given as 0, so that a reader who goes by that
        // number never indexes the null pointer.
        out[n++] = ShapedRoiView{e->desc.id,
                                 e->desc.shape,
                                 e->countsview ? e->desc.segments : 0,
                                 e->desc.points,
                                 reinterpret_cast<const int32_t*>(e->pointsview),
                                 e->countsview};
    }
    return n;
}

} // namespace

void UseProiLibrary(const ProiApi& api)
{
    gProi.CreateProi = api.CreateProi;
    gProi.DeleteAllProis = api.DeleteAllProis;
    gBoundGetDspProis = api.GetDspProis;
    gProi.GetDspProis = gBoundGetDspProis ? ListDisplayProis : nullptr;
    gProi.DeleteDspProis = api.DeleteDspProis;
    gProi.FindEntry = api.FindEntry;
    gProi.OpenNewProi = api.OpenNewProi;
    gProi.CloseProi = api.CloseProi;
    gProi.DeleteProi = api.DeleteProi;
    gBoundGetRoi = api.GetRoi;
    gProi.GetRoi = gBoundGetRoi ? EntryOfSlot : nullptr;
    gBoundPointInProi = api.PointInProi;
    gProi.PointInProi = gBoundPointInProi ? PointInEntry : nullptr;
}

void ForgetProiLibrary()
{
    // The bound pointers of this file keep their values, but the adapters that use them can no
    // longer be reached through the table.
    gProi = ProiLibApi{};
}
