// "PORTEXDLG" (ShellWin.h; real body in korv_shell_frame) as the dialogs' tests see it: its
// procedure logs the opening and ends the dialog.
#include <windows.h>

#include "Doubles.h"
#include "ShellWin.h"

INT_PTR CALLBACK PortexDlgProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG) return FALSE;
    Log("PortexDlgProc");
    EndDialog(dialog, 0);
    return TRUE;
}
