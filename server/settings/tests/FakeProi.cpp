/*
 * Replaces the library's CreateProi in tests: UseFakeProi installs a function that records its
 * arguments in gFakeProiCalls and answers with an id it makes up, or with gFakeProiResult when a
 * test sets that nonzero.
 */
#include "FakeProi.h"

#include "ProiLib.h"

std::vector<FakeProiCall> gFakeProiCalls;
int gFakeProiResult;

namespace {

int FakeCreateProi(int display, int shape, int npoints, int nsegments, const int32_t* points, const int32_t* counts,
                   int channels, int xsize)
{
    int number = 0;
    for (const FakeProiCall& c : gFakeProiCalls)
        if (c.display == display) ++number;
    const int slot = static_cast<int>(gFakeProiCalls.size());
    gFakeProiCalls.push_back({display, shape, npoints, nsegments,
                              std::vector<int32_t>(points, points + 2 * npoints),
                              std::vector<int32_t>(counts, counts + nsegments), channels, xsize});
    if (gFakeProiResult != 0) return gFakeProiResult;
    // The second ROI on display 9, recorded as the fifth call, gets (1001 << 16) | 4.
    return (((display + 1) * 100 + number) << 16) | slot;
}

} // namespace

void UseFakeProi()
{
    gFakeProiCalls.clear();
    gFakeProiResult = 0;
    gProi.CreateProi = FakeCreateProi;
}
