// Finding ROIs by name and counting the ROIs that bear a name. The names live in the sections
// "KORV_RN_%d", which the display program writes too (RoiAccess.h); shaped ROIs numbered 64
// or more within their spectrum have no name slot and are never found by name.
#include "Evaluation.h"
#include "ProiLib.h"
#include "RoiAccess.h"

using namespace roi;

namespace {

// The shaped ROIs of a spectrum as the library lists them (none without the library).
int ShapedRoisOf(int s, ShapedRoiView (&views)[kMaxShapedRoisOfDisplay])
{
    if (!gProi.GetDspProis) return 0;
    return std::clamp(gProi.GetDspProis(s, views, kMaxShapedRoisOfDisplay), 0, kMaxShapedRoisOfDisplay);
}

// The shaped ROI of spectrum s whose name slot holds `name`: its id, or 0.
bool ProiNameMatches(int s, int32_t id, const char* name)
{
    return ProiSpectrum(id) == s && NameEquals(s, ProiNameSlot(id), name);
}

} // namespace

int FindRoiByName(const char* name)
{
    for (int s = 0; s < kMaxSpectra; ++s) {
        const int count = RoiCount(s);
        // Every spectrum, switched off or not: a named ROI is one across the server.
        for (int n = 0; n < count; ++n)
            if (NameEquals(s, n, name)) return s | ((n + 1) << 16);
    }
    return 0;
}

int FindProiByName(const char* name)
{
    ShapedRoiView views[kMaxShapedRoisOfDisplay];
    for (int s = BaseCount(); s < kMaxSpectra; ++s) {
        if (KindOf(s) == 0) continue;
        const int listed = ShapedRoisOf(s, views);
        for (int k = 0; k < listed; ++k) {
            const int32_t id = views[k].id;
            if (!ProiNameMatches(s, id, name)) continue;
            const int slot = gProi.FindEntry ? gProi.FindEntry(id) : -1;
            return slot < 0 ? 0 : (slot & 0xFFFF) | (id << 16);
        }
    }
    return 0;
}

int CountRoiName(const char* name)
{
    int found = 0;
    for (int s = BaseCount(); s < kMaxSpectra; ++s) {
        if ((gSetting[s].active & ActiveBits::ActiveMask) == 0) continue;
        const int count = RoiCount(s);
        for (int n = 0; n < count; ++n) found += NameEquals(s, n, name);
    }
    return found;
}

int CountProiName(const char* name)
{
    int found = 0;
    ShapedRoiView views[kMaxShapedRoisOfDisplay];
    for (int s = BaseCount(); s < kMaxSpectra; ++s) {
        if (KindOf(s) == 0) continue;
        const int listed = ShapedRoisOf(s, views);
        for (int k = 0; k < listed; ++k) found += ProiNameMatches(s, views[k].id, name);
    }
    return found;
}

ChannelXY ChannelToXY(int spectrum, uint32_t channel)
{
    const int64_t w = SpectrumIndexOk(spectrum) ? gSetting[spectrum].xdim : 0;
    if (w <= 0) return {channel, 0};
    return {channel % w, channel / w};
}
