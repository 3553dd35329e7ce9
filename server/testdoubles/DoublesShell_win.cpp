/*
 * Hands each message to DefWindowProcA, so the window behaves by default and logs nothing.
 */
#include <windows.h>

#include "Doubles.h"
#include "ShellWin.h"

LRESULT CALLBACK DdeServerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}
