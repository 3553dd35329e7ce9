// The status dialog inside the main window.
#pragma once

// The dialog (HWND) is gShell.hStatusDlg (ShellState.h), null while it does not exist.
void CreateStatusDialog();
void DestroyStatusDialog();
// When the dialog exists: created anew, every base spectrum's status and every module's
// controls written again.
void RebuildStatusDialog();
void ShowStatusValues(void* statusDialog, int spectrum);
void EnableStatusControls(void* statusDialog, int spectrum);
