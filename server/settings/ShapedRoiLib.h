// What the settings code uses of the shaped-ROI library "KORVROI.DLL", as plain function
// pointers: null while the library is not loaded. The Win32 side (ShapedRoiLib_win.cpp) fills
// them from the library's bound functions; tests fill them with their own.
#pragma once

#include <cstdint>

// One shaped ROI of a display as the library lists it.
struct ShapedRoiView {
    int32_t id;              // (display + 1) * 100 + n
    int32_t shape;           // 3 polygon, 4 circle, 5 annulus, 6 pie
    int32_t segments;
    int32_t points;          // the closing point of each polygon included
    const int32_t* xy;       // `points` pairs of x, y
    const int32_t* counts;   // points of each segment
};
inline constexpr int kMaxShapedRoisOfDisplay = 99;

struct ShapedRoiLib {
    // The shaped ROIs of a display: fills at most `max` views, returns how many it filled.
    int (*GetDspProis)(int display, ShapedRoiView* out, int max);
};
extern ShapedRoiLib gShapedRoiLib;

inline bool ShapedRoiLibLoaded()
{
    return gShapedRoiLib.GetDspProis != nullptr;
}

// Takes the functions from the library's binding (Win32 side); null unbinds them.
struct ProiApi;
void BindShapedRoiLib(const ProiApi* api);
