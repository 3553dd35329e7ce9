/*
 * Ties the job queue to the main window's thread: without a window, any thread counts as that one
 * and no wake succeeds.
 */
#include "MainJobs.h"

#include <windows.h>

#include "ServerFrame.h"
#include "ShellState.h"
#include "ShellWin.h"

bool OnUiThread()
{
    HWND main = static_cast<HWND>(gShell.MainWindow);
    return !main || GetWindowThreadProcessId(main, nullptr) == GetCurrentThreadId();
}

bool WakeMainWindow()
{
    HWND main = static_cast<HWND>(gShell.MainWindow);
    return main && PostMessageA(main, kMainJobMessage, 0, 0) != 0;
}
