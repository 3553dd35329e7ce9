// The window-system seam of the portable display code, in the program.
#include "DisplaySeam.h"
#include "Frame.h"
#include "FrameLibraries.h"
#include "ServerData.h"
#include "UpdateTimer.h"

void SeamPublishSetting(int spectrum)
{
    if (!IsSpectrum(spectrum)) return;
    // The store call gets the address of a local copy, so whatever it does with it cannot alter
    // the entry in gServer.settings.
    SettingData published = gServer.settings[spectrum];
    KORV_ROVUD(StoreExtSettingData, &published, spectrum);
    KORV_ROVUD(NewSetting, spectrum);
}

int SeamMessageBox(const char* text, unsigned type)
{
    return ShowFrameMessage(text, type);
}

int SeamShapedRoiCount(int spectrum)
{
    // Without the library, or without this entry point in it, a spectrum counts as having no
    // shaped ROIs.
    return ProiLoaded() && gFrame.proi.GetRoiCnt ? gFrame.proi.GetRoiCnt(spectrum) : 0;
}

void SeamHideWindow(WindowHandle window)
{
    if (window) ShowWindow(window, SW_HIDE);
}

void SeamSetVisibleScrollPos(WindowHandle bar, int position)
{
    // A hidden bar is left alone, so its position can lag behind the record until it is set again
    // while visible.
    if (bar && IsWindowVisible(bar)) SetScrollPos(bar, SB_CTL, position, TRUE);
}

bool SeamShapedRoi(int32_t handle, ShapedRoiRef* ref)
{
    // A shaped handle carries the ROI's id in its upper 16 bits and the library's slot in the
    // lower 16: 0x00C90003 is id 201 in slot 3. Values below 0x10000 have no id and are refused.
    // On false, *ref is left as it was.
    if (!ProiLoaded() || handle < 0x10000) return false;
    ProiEntry* entry = nullptr;
    if (!gFrame.proi.GetRoi(handle & 0xFFFF, &entry) || !entry) return false;
    // A slot that the library gave to another ROI since: the ROI the handle names is gone.
    if (entry->desc.id != (handle >> 16)) return false;
    *ref = {entry, entry->desc.bounds.left, entry->desc.bounds.right, entry->desc.bounds.bottom,
            entry->desc.bounds.top, entry->mask, entry->mask ? entry->desc.masksize : 0};
    return true;
}

bool SeamPointInShapedRoi(const void* entry, int32_t x, int32_t y)
{
    return entry && ProiLoaded() && gFrame.proi.PointInProi(static_cast<const ProiEntry*>(entry), x, y) != 0;
}

void SeamBoundShape(RoiRegion& shape)
{
    if (ProiLoaded()) gFrame.proi.SetMinSurrRect(&shape);
}

void SeamRenewShapeMask(RoiRegion& shape)
{
    if (!ProiLoaded()) return;
    // The shape owns its mask block, so the old one is freed before its handle is overwritten.
    // Without the library the old mask stays.
    if (shape.maskblock) GlobalFree(shape.maskblock);
    shape.maskblock = gFrame.proi.CreateRegionMask(&shape);
}

bool SeamHasScope(int spectrum)
{
    return IsSpectrum(spectrum) && gServer.scopeSemaphores[spectrum] != nullptr;
}

bool SeamAcquireScope(int spectrum)
{
    if (!SeamHasScope(spectrum)) return false;
    // At most 100 waits of 2 ms, so a busy scope holds the caller for roughly 200 ms. A true
    // result must be paired with one SeamReleaseScope.
    for (int i = 0; i < 100; ++i)
        if (WaitForSingleObject(gServer.scopeSemaphores[spectrum], 2) == WAIT_OBJECT_0) return true;
    // Not obtained: the writer holds it; it is not released here, which would break the exclusion.
    return false;
}

void SeamReleaseScope(int spectrum)
{
    if (SeamHasScope(spectrum)) ReleaseSemaphore(gServer.scopeSemaphores[spectrum], 1, nullptr);
}

void SeamInstallUpdateTimer()
{
    InstallUpdateTimer();
}
