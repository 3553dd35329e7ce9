// "REPLAYDLG" is not built yet: as the program's placeholder, the dialog cannot open. Alone in
// its file, so that the real procedure, once built, is linked in its place.
#include <windows.h>

#include "Doubles.h"
#include "ShellWin.h"

INT_PTR CALLBACK ReplayDlgProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) EndDialog(dialog, -1);
    return FALSE;
}
