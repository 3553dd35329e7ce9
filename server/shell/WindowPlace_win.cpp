/*
 * Reads and sets the main window's screen position through the handle in gShell, doing nothing
 * while that handle is null.
 */
#include "WindowPlace.h"

#include <windows.h>

#include "ShellState.h"

bool MainWindowRect(int32_t* left, int32_t* top, int32_t* width, int32_t* height)
{
    RECT r;
    // On failure the four outputs stay unwritten.
    if (!gShell.MainWindow || !GetWindowRect(static_cast<HWND>(gShell.MainWindow), &r)) return false;
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return true;
}

void PlaceMainWindow(int32_t x, int32_t y)
{
    if (!gShell.MainWindow) return;
    const HWND w = static_cast<HWND>(gShell.MainWindow);
    // SWP_NOSIZE makes the zero width and height ignored, SWP_NOZORDER the null insert-after
    // handle.
    SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
}
