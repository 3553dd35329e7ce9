// The spectrum definitions dialog "SETDISPLAY" and its definition dialogs. Win32 code only;
// user-interface thread only.
#pragma once

#include <windows.h>

// "SETDISPLAY" ("Dualparameter and Calculated spectra"): run with DoDialog by the main window
// (1108, and 403 for the display program). OK applies the definitions and ends it with 1 (not
// while a module acquires), Cancel with 0. hSetDisplayDlg is the dialog while it is open.
INT_PTR CALLBACK SetDisplayDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Its definition dialogs, opened modally over it: 1 on OK, 0 on Cancel.
INT_PTR CALLBACK CalcSpecDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// "CALCSPEC3" (lParam 0) and "CALCSPEC4" (lParam 1).
INT_PTR CALLBACK InterleavedSpecDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ListMapDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CalcTofDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ScalerTofDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
