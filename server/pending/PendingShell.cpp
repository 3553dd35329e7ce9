// Placeholders of the server shell (see CMakeLists.txt).
#include <windows.h>

#include "Shell.h"
#include "ShellWin.h"

// Command interpreter: no line matches a command yet.
int ExecCmd(const char*, int, char*, size_t) { return 0; }
intptr_t HandleNearControl(void*, uintptr_t, intptr_t) { return 0; }

// DDE server: no conversation is ever opened.
void DdeInitiate(void*, intptr_t) {}
void DdeTerminateAll() {}
LRESULT CALLBACK DdeServerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Status dialog: none is created (hStatusDlg stays null).
void CreateStatusDialog() {}
void RebuildStatusDialog() {}
void EnableStatusControls(void*, int) {}

// Scalers: no "KORV_CNT_%d" blocks.
int CreateScalerMemory() { return 0; }
void FreeScalerMemory() {}

// Timer jobs: no calibration or temperature job, no scaler refresh.
void RunTimerJobs() {}
void CheckScalerRefresh(int) {}
