// The threshold dialog "Input Thresholds and ROI Presets" of the current module (DlgModule),
// opened modally from the module settings dialog's "In&puts..." with the template of
// DacTemplateOf (DacDlgModel.h). Win32 code only; user-interface thread only.
#pragma once

#include <windows.h>

// OK ends it with 1, Cancel with 0; Apply keeps it open. hDacDlg (Dialogs.h) is the dialog
// while it is open.
INT_PTR CALLBACK DacDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);