/*
 * Answers from the doubles' rectangle and logs moves; a hidden window returns false and leaves the
 * four outputs untouched.
 */
#include "Doubles.h"

#include "WindowPlace.h"

bool MainWindowRect(int32_t* left, int32_t* top, int32_t* width, int32_t* height)
{
    if (!DoubleMainWindowShown) return false;
    *left = DoubleMainWindowRect[0];
    *top = DoubleMainWindowRect[1];
    *width = DoubleMainWindowRect[2];
    *height = DoubleMainWindowRect[3];
    return true;
}

void PlaceMainWindow(int32_t x, int32_t y) { Log("PlaceMainWindow", x, y); }
