// The analysis seam in the program: the overlays drawn once, the log-name prompt.
#include <windows.h>

#include "AnalysisDialogs.h"
#include "AnalysisSeam.h"
#include "Frame.h"
#include "FrameLibraries.h"
#include "Redraw.h"
#include "ServerData.h"

void SeamDrawOverlay(DisplayRecord& d, unsigned bits)
{
    d.pixelModes |= bits;
    RedrawDisplay(d, 0);
    PaintDisplay(d);
    d.pixelModes &= ~bits;
}

bool SeamPromptLogFile()
{
    return PromptLogFile(GetActiveWindow() ? GetActiveWindow() : gFrame.frame);
}
