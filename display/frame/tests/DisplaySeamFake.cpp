/*
 * Records each window request of the display code in gSeamFake and returns the answers set there;
 * scroll positions for a null bar are dropped.
 */
#include "DisplaySeamFake.h"

#include "DisplaySeam.h"

SeamFake gSeamFake;

int SeamMessageBox(const char* text, unsigned type)
{
    gSeamFake.messages.push_back(std::to_string(type) + "|" + text);
    return gSeamFake.answer;
}

int SeamShapedRoiCount(int)
{
    return gSeamFake.roiCount;
}

void SeamHideWindow(WindowHandle window)
{
    gSeamFake.hidden.push_back(window);
}

void SeamSetVisibleScrollPos(WindowHandle bar, int position)
{
    if (bar) gSeamFake.scrollPositions.emplace_back(bar, position);
}
