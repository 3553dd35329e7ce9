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
void SetScalerTimebase(int) {}
void ClearScalers(int) {}
void InitScalers(int) {}
void HaltScalers(int) {}
void ReadScalers(int) {}
