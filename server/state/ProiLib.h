// The server's binding of the shaped-ROI library "KORVROI.DLL": the functions that the
// portable server code calls, bound by name at start-up and null while the library is not
// loaded. Tests put their own functions here.
#pragma once

#include <cstdint>

// One shaped ROI of a display as the library lists it.
struct ShapedRoiView {
    int32_t id;            // (display + 1) * 100 + n
    int32_t shape;         // 3 polygon, 4 circle, 5 annulus, 6 pie
    int32_t segments;
    int32_t points;        // the closing point of each polygon included
    const int32_t* xy;     // `points` pairs of x, y
    const int32_t* counts; // points of each segment
};
inline constexpr int kMaxShapedRoisOfDisplay = 99;

// One shaped ROI as this process's table holds it: its id, shape and bounding rectangle
// (left = smallest x, top = largest y + 1, right = largest x + 1, bottom = smallest y), and
// the library's entry that PointInProi tests against.
struct ShapedRoiInfo {
    int32_t id;
    int32_t shape;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    const void* entry;
};

struct ProiLibApi {
    // Creates a shaped ROI of spectrum `display`: shape 3 polygon, 4 circle, 5 annulus, 6 pie;
    // `points` holds x, y pairs, `counts` the points of each segment. The handle
    // (id << 16) | slot with id = (display + 1) * 100 + n, or -1.
    int (*CreateProi)(int display, int shape, int npoints, int nsegments, const int32_t* points,
                      const int32_t* counts, int channels, int xsize);
    // The shaped ROIs of spectrum `display`: fills at most `max` views (valid until the next
    // call of the library) and returns how many it filled.
    int (*GetDspProis)(int display, ShapedRoiView* out, int max);
    // Deletes every shaped ROI of the system-wide table.
    void (*DeleteAllProis)();
    // Deletes the shaped ROIs of spectrum `display`.
    void (*DeleteDspProis)(int display);
    // The slot of the shaped ROI with this id, or -1.
    int (*FindEntry)(int id);
    // Maps the slot's sections into this process: 0 or more when its mask can be read.
    int (*OpenNewProi)(int slot);
    // Closes this process's view of a slot (the other side deleted its ROI).
    void (*CloseProi)(int slot);
    // This process's view of a slot: nonzero on success.
    int (*GetRoi)(int slot, ShapedRoiInfo* out);
    // Nonzero when (x, y) lies inside the ROI of an entry from GetRoi.
    int (*PointInProi)(const void* entry, int x, int y);
    // Deletes the ROI of a handle: the handle of the ROI to select next, or -1.
    int (*DeleteProi)(int handle);
};

extern ProiLibApi gProi;

inline bool ProiLoaded()
{
    return gProi.CreateProi != nullptr;
}
