// Placeholders of the server shell (see CMakeLists.txt).
#include <windows.h>

#include "Shell.h"
#include "ShellWin.h"

// Status dialog: none is created (gShell.hStatusDlg stays null).
void CreateStatusDialog() {}
void RebuildStatusDialog() {}
void EnableStatusControls(void*, int) {}
void ShowStatusValues(void*, int) {}

// Scalers: no "KORV_CNT_%d" blocks.
int CreateScalerMemory() { return 0; }
void FreeScalerMemory() {}
void WriteScalerRegs(int) {}
void StartScalers(int) {}

// Timer jobs: no calibration or temperature job, no scaler refresh.
void RunTimerJobs() {}
void CheckScalerRefresh(int) {}

// Scalers: nothing to halt or read while no "KORV_CNT_%d" block exists.
void HaltScalers(int) {}
void ReadScalers(int) {}
// Replay: never on.
void StopReplay() {}
