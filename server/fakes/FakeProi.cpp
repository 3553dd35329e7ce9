/*
 * Plays the shaped ROI library in memory: creating a ROI records the call and adds an entry to
 * gFakeProis, and lookups, hit tests and deletions work on that list. A ROI is known by its id,
 * built from display and number, and by its slot, the index of its creating call; a handle packs
 * both, with the slot in the low 16 bits. UseFakeProi empties the lists and puts these functions
 * into gProi, so it has to run before code that calls through that table.
 */
#include "FakeProi.h"

#include <algorithm>
#include <cstddef>

#include "ProiLib.h"

std::vector<FakeProiCall> gFakeProiCalls;
int gFakeProiResult;
std::vector<FakeProiRoi> gFakeProis;
int gFakeOpenNewProiResult;

namespace {

// Numbers freed by a deletion are given out again: with 0 and 2 in use on a display, the next is
// 1.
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
    // A nonzero gFakeProiResult replaces the computed handle, and a negative one adds no ROI,
    // though the call stays recorded and uses up its slot. Example: the second ROI of display 1,
    // created by the fourth call, gets (201 << 16) | 3.
    const int handle =
        gFakeProiResult != 0 ? gFakeProiResult : (((display + 1) * 100 + LowestFreeNumber(display)) << 16) | slot;
    if (handle >= 0)
        gFakeProis.push_back(
            {display, handle >> 16, shape, gFakeProiCalls.back().points, gFakeProiCalls.back().counts, slot});
    return handle;
}

// The views point into the entries' own vectors, so they hold only until gFakeProis changes.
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

int SlotOf(size_t index)
{
    // An entry with a negative slot goes by its place in the list, which shifts when an earlier
    // one is erased.
    return gFakeProis[index].slot >= 0 ? gFakeProis[index].slot : static_cast<int>(index);
}

const FakeProiRoi* RoiInSlot(int slot)
{
    for (size_t i = 0; i < gFakeProis.size(); ++i)
        if (SlotOf(i) == slot) return &gFakeProis[i];
    return nullptr;
}

int FakeFindEntry(int id)
{
    for (size_t i = 0; i < gFakeProis.size(); ++i)
        if (gFakeProis[i].id == id) return SlotOf(i);
    return -1;
}

int FakeOpenNewProi(int slot)
{
    return RoiInSlot(slot) ? gFakeOpenNewProiResult : -1;
}

int64_t Square(int64_t v) { return v * v; }

int64_t CircleRadiusSquared(const FakeProiRoi& r)
{
    return Square(r.points[2] - r.points[0]) + Square(r.points[3] - r.points[1]);
}

int FakeGetRoi(int slot, ShapedRoiInfo* out)
{
    const FakeProiRoi* r = RoiInSlot(slot);
    if (!r || r->points.size() < 2) return 0;
    int32_t left = r->points[0], right = left, bottom = r->points[1], top = bottom;
    if (r->shape == 4 && r->points.size() >= 4) {
        // Rounds the radius up so that the box encloses the circle: centre (10, 10) and rim point
        // (13, 14) give 25, so radius 5 and a box from 5 to 16, right and top exclusive.
        int32_t radius = 0;
        while (Square(radius) < CircleRadiusSquared(*r)) ++radius;
        left -= radius, right += radius, bottom -= radius, top += radius;
    } else {
        for (size_t i = 0; i + 1 < r->points.size(); i += 2) {
            left = std::min(left, r->points[i]), right = std::max(right, r->points[i]);
            bottom = std::min(bottom, r->points[i + 1]), top = std::max(top, r->points[i + 1]);
        }
    }
    *out = ShapedRoiInfo{r->id, r->shape, left, top + 1, right + 1, bottom, r};
    return 1;
}

int FakePointInProi(const void* entry, int x, int y)
{
    // The entry is the pointer that FakeGetRoi put last in its result. Shapes other than a circle
    // are hit anywhere in their bounding box.
    const FakeProiRoi& r = *static_cast<const FakeProiRoi*>(entry);
    if (r.shape == 4 && r.points.size() >= 4)
        return Square(x - r.points[0]) + Square(y - r.points[1]) <= CircleRadiusSquared(r);
    ShapedRoiInfo box;
    return FakeGetRoi(FakeFindEntry(r.id), &box) && x >= box.left && x < box.right && y >= box.bottom &&
           y < box.top;
}

// The next ROI of the same display, else none.
int FakeDeleteProi(int handle)
{
    const int slot = handle & 0xFFFF;
    for (size_t i = 0; i < gFakeProis.size(); ++i) {
        if (SlotOf(i) != slot) continue;
        // Copied before the erase, which invalidates the entry.
        const int display = gFakeProis[i].display;
        gFakeProis.erase(gFakeProis.begin() + static_cast<std::ptrdiff_t>(i));
        for (size_t j = 0; j < gFakeProis.size(); ++j)
            if (gFakeProis[j].display == display) return (gFakeProis[j].id << 16) | SlotOf(j);
        return -1;
    }
    return -1;
}

} // namespace

void UseFakeProi()
{
    gFakeProiCalls.clear();
    gFakeProis.clear();
    gFakeProiResult = 0;
    gFakeOpenNewProiResult = 0;
    gProi.CreateProi = FakeCreateProi;
    gProi.GetDspProis = FakeGetDspProis;
    gProi.DeleteDspProis = FakeDeleteDspProis;
    gProi.FindEntry = FakeFindEntry;
    gProi.OpenNewProi = FakeOpenNewProi;
    gProi.GetRoi = FakeGetRoi;
    gProi.PointInProi = FakePointInProi;
    gProi.DeleteProi = FakeDeleteProi;
}
