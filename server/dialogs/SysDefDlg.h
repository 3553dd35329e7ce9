// The System Definition dialog ("SYS0DLG", "COMBDLG", "COMB3DLG", "COMB4DLG" by module count)
// and the Data Operations dialog "LDATADLG". Win32 code only; user-interface thread only.
#pragma once

#include <windows.h>

// Run with DoDialog by the main window (1106, and 401 for the display program). OK, "Sa&ve
// Sett." and "Apply" commit (not while a module acquires); OK and "Sa&ve Sett." end it with 1,
// "Apply" only when a calibration is pending; Cancel ends it with 0. hSysDefDlg is the dialog
// while it is open.
INT_PTR CALLBACK SysDefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Run with DoDialog by the main window (1103, and 402 for the display program). OK, Save and
// Load end it with 1 (as does the replay check while replay stays in use), Cancel with 0.
// hDataDlg is the dialog while it is open.
INT_PTR CALLBACK DataDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
