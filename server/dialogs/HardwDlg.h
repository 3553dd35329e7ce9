// The module settings dialog "HARDWDLG2" and the edit-change helpers of the settings dialogs.
// Win32 code only; user-interface thread only.
#pragma once

#include <windows.h>

// "HARDWDLG2": run with DoDialog by the main window (1105, 161). OK (1) and Save Settings end
// it with 1 unless a value was corrected; Cancel with 0. hHardwDlg is the dialog while it is open.
INT_PTR CALLBACK HardwDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// On EN_CHANGE only: at most 60 characters of the edit (the low word of wParam) scanned as a
// number into *value; an empty edit or text that is no number leaves it unchanged.
void OnEditChangeInt(HWND dialog, WPARAM wParam, LPARAM lParam, int* value);
// The same for a double; 0 when the notification is not EN_CHANGE, else 1 (also when nothing
// was read).
int OnEditChangeDouble(HWND dialog, WPARAM wParam, LPARAM lParam, double* value);
