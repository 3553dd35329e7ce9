// The window-system seam of the portable display code, in the program.
#include "DisplaySeam.h"
#include "Frame.h"
#include "FrameLibraries.h"

int SeamMessageBox(const char* text, unsigned type)
{
    return ShowFrameMessage(text, type);
}

int SeamShapedRoiCount(int spectrum)
{
    return ProiLoaded() && gFrame.proi.GetRoiCnt ? gFrame.proi.GetRoiCnt(spectrum) : 0;
}

void SeamHideWindow(WindowHandle window)
{
    if (window) ShowWindow(window, SW_HIDE);
}

void SeamSetVisibleScrollPos(WindowHandle bar, int position)
{
    if (bar && IsWindowVisible(bar)) SetScrollPos(bar, SB_CTL, position, TRUE);
}
