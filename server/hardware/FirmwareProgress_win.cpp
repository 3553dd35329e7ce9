/*
 * Shows and moves the progress bar; showing it also repaints the whole dialog at once, without
 * waiting for its message loop to get round to painting.
 */
#include "FirmwareProgress.h"

#include <windows.h>
#include <commctrl.h>

#include "FirmwareUpdate.h"

void ShowFirmwareProgress(void* dialog, bool show)
{
    HWND window = static_cast<HWND>(dialog);
    if (HWND bar = GetDlgItem(window, kFx3ProgressControl)) ShowWindow(bar, show ? SW_SHOW : SW_HIDE);
    if (show) {
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
    }
}

void SetFirmwareProgress(void* dialog, int position)
{
    SendDlgItemMessageA(static_cast<HWND>(dialog), kFx3ProgressControl, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}
