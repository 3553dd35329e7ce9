// The shaped-ROI library's functions as the settings code takes them.
#include "ShapedRoiLib.h"

#include <algorithm>

#include "ProiBind.h"

namespace {

GetDspProisFn gBoundGetDspProis;

int ListDisplayRois(int display, ShapedRoiView* out, int max)
{
    ProiEntry* entries[kMaxDisplayProis] = {};
    const int listed = std::clamp(gBoundGetDspProis(display, entries), 0, kMaxDisplayProis);
    int n = 0;
    for (int i = 0; i < listed && n < max; ++i) {
        const ProiEntry* e = entries[i];
        // A ROI whose sections this process could not map has no points to give.
        if (!e || (e->desc.points > 0 && !e->pointsview)) continue;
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

void BindShapedRoiLib(const ProiApi* api)
{
    gBoundGetDspProis = api ? api->GetDspProis : nullptr;
    gShapedRoiLib.GetDspProis = gBoundGetDspProis ? ListDisplayRois : nullptr;
}
