// Placeholders of the settings dialogs (see CMakeLists.txt), each alone in this file so that
// the real one, once built, is linked in its place.
#include <windows.h>

#include "ShellWin.h"

// "REPLAYDLG" is not built yet: the dialog cannot open (the data dialog then leaves replay off).
INT_PTR CALLBACK ReplayDlgProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) EndDialog(dialog, -1);
    return FALSE;
}
