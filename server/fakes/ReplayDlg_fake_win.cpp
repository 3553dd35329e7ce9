// "REPLAYDLG" (ShellWin.h; real body in korv_shell_frame) for the tests that do not link the
// shell's replay dialog: it cannot open (the data dialog then leaves replay off).
#include <windows.h>

#include "Doubles.h"
#include "ShellWin.h"

INT_PTR CALLBACK ReplayDlgProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) EndDialog(dialog, -1);
    return FALSE;
}
