#include "FakeProi.h"

#include "ProiLib.h"

std::vector<FakeProiCall> gFakeProiCalls;
int gFakeProiResult;
std::vector<FakeProiRoi> gFakeProis;

namespace {

int LowestFreeNumber(int display)
{
    for (int n = 0;; ++n) {
        bool used = false;
        for (const FakeProiRoi& r : gFakeProis)
            if (r.display == display && r.id % 100 == n) used = true;
        if (!used) return n;
    }
}

int FakeCreateProi(int display, int shape, int npoints, int nsegments, const int32_t* points, const int32_t* counts,
                   int channels, int xsize)
{
    const int slot = static_cast<int>(gFakeProiCalls.size());
    gFakeProiCalls.push_back({display, shape, npoints, nsegments,
                              std::vector<int32_t>(points, points + 2 * npoints),
                              std::vector<int32_t>(counts, counts + nsegments), channels, xsize});
    const int handle =
        gFakeProiResult != 0 ? gFakeProiResult : (((display + 1) * 100 + LowestFreeNumber(display)) << 16) | slot;
    if (handle >= 0)
        gFakeProis.push_back({display, handle >> 16, shape, gFakeProiCalls.back().points, gFakeProiCalls.back().counts});
    return handle;
}

int FakeGetDspProis(int display, ShapedRoiView* out, int max)
{
    int n = 0;
    for (const FakeProiRoi& r : gFakeProis) {
        if (r.display != display || n == max) continue;
        out[n++] = ShapedRoiView{r.id, r.shape, static_cast<int32_t>(r.counts.size()),
                                 static_cast<int32_t>(r.points.size() / 2), r.points.data(), r.counts.data()};
    }
    return n;
}

void FakeDeleteDspProis(int display)
{
    std::erase_if(gFakeProis, [display](const FakeProiRoi& r) { return r.display == display; });
}

} // namespace

void UseFakeProi()
{
    gFakeProiCalls.clear();
    gFakeProis.clear();
    gFakeProiResult = 0;
    gProi.CreateProi = FakeCreateProi;
    gProi.GetDspProis = FakeGetDspProis;
    gProi.DeleteDspProis = FakeDeleteDspProis;
}
