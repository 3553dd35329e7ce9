// The server's binding of the shaped-ROI library "KORVROI.DLL": the functions that the
// portable server code calls, bound by name at start-up and null while the library is not
// loaded. Tests put their own functions here.
#pragma once

#include <cstdint>

struct ProiLibApi {
    // Creates a shaped ROI of spectrum `display`: shape 3 polygon, 4 circle, 5 annulus, 6 pie;
    // `points` holds x, y pairs, `counts` the points of each segment. The handle
    // (id << 16) | slot with id = (display + 1) * 100 + n, or -1.
    int (*CreateProi)(int display, int shape, int npoints, int nsegments, const int32_t* points,
                      const int32_t* counts, int channels, int xsize);
    // Deletes every shaped ROI of the system-wide table, or those of one display.
    void (*DeleteAllProis)();
    void (*DeleteDspProis)(int display);
};

extern ProiLibApi gProi;

inline bool ProiLoaded()
{
    return gProi.CreateProi != nullptr;
}
