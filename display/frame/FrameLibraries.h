// Calls into the libraries the display program binds by name. A function that a library
// lacks answers 0 instead of being called through a null pointer.
#pragma once

#include "Frame.h"

template <typename Fn, typename... Args>
int RovudCall(Fn fn, Args... args)
{
    return fn ? fn(args...) : 0;
}
#define KORV_ROVUD(fn, ...) RovudCall(gFrame.rovud.fn, __VA_ARGS__)
#define KORV_ROVUD0(fn) RovudCall(gFrame.rovud.fn)

// The shaped-ROI library is offered only while it is loaded with all 16 functions.
inline bool ProiLoaded()
{
    return gFrame.roiLibrary != nullptr;
}

// Loads and binds the family's ROI library (silently absent), and the data-exchange library
// (false when it cannot be loaded).
void LoadRoiLibrary();
bool LoadDataLibrary();
void FreeLibraries();
