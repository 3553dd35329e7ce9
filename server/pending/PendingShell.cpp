// Placeholders of the server shell (see CMakeLists.txt).
#include <windows.h>

#include "Shell.h"
#include "ShellWin.h"

// Command files: no control file can be opened yet.
int RunCmdFile(const char*, int) { return 1; }

// Reports: nothing to report yet; the reply stays empty.
int GetStatusText(char*, size_t) { return 0; }
int SendTextFile(char*, size_t, const char*) { return 0; }
void SendConfig(char*, size_t, int) {}
void SendSpectrumData(char*, size_t, int, int, uint32_t, int) {}
void GetModuleLine(int, char*, size_t) {}

// DDE server: no conversation is ever opened.
void DdeInitiate(void*, intptr_t) {}
void DdeTerminateAll() {}
LRESULT CALLBACK DdeServerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Status dialog: none is created (gShell.hStatusDlg stays null).
void CreateStatusDialog() {}
void RebuildStatusDialog() {}
void EnableStatusControls(void*, int) {}

// Scalers: no "KORV_CNT_%d" blocks.
int CreateScalerMemory() { return 0; }
void FreeScalerMemory() {}

// Timer jobs: no calibration or temperature job, no scaler refresh.
void RunTimerJobs() {}
void CheckScalerRefresh(int) {}
