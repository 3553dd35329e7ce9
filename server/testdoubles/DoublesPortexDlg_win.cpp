// "PORTEXDLG" as the dialogs' tests see it: its procedure logs the opening and ends the dialog.
// The program and the shell's tests link the real one (server/shell/RemotePort_win.cpp); alone
// in its file, so that a test linking both never pulls this in beside it.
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
