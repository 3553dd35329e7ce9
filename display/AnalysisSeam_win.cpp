// The analysis seam in the program: publishing a setting through the data-exchange library,
// the overlays drawn once, the log-name prompt.
#include <windows.h>

#include "AnalysisDialogs.h"
#include "AnalysisSeam.h"
#include "Frame.h"
#include "FrameLibraries.h"
#include "Redraw.h"
#include "ServerData.h"

void SeamPublishSetting(int spectrum)
{
    if (spectrum < 0 || spectrum >= kMaxSpectra) return;
    SettingData published = gServer.settings[spectrum];
    KORV_ROVUD(StoreExtSettingData, &published, spectrum);
    KORV_ROVUD(NewSetting, spectrum);
}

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
