// The module inspection dialog ("RE87DLG1", "RE87DLG3", "RE87DLG1A", "RE87DLG3A") and the
// calibration delays dialog "EDITCALREGS". Win32 code only; user-interface thread only.
#pragma once

#include <windows.h>

// Opened from the module settings dialog's "Test, &Inspect..."; ends with 1. hInspectDlg is the
// dialog while it is open.
INT_PTR CALLBACK InspectDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Run by EditCalRegs for DlgModule; ends with 1 after OK, 0 after Escape.
INT_PTR CALLBACK EditCalRegsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
