// The COMPAREDISPLAY dialog. Win32 only.
#pragma once

#include <windows.h>

// lParam of its creation is the display's window.
INT_PTR CALLBACK CompareDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
