// The update timer, the status refresh and the status bar "StatClass". Win32 only.
#pragma once

#include <windows.h>

// WM_COMMAND to the status bar: show the help text of the command in lParam's low word.
inline constexpr UINT kStatusToolHelp = 10000;
// WM_COMMAND to the status bar: show the string of lParam's low word ("Erasing memory..."),
// as the help text is shown, until the next repaint.
inline constexpr UINT kStatusText = 1000;

// The timer's tick: the status bar, the status records, the redraw of the displays while live,
// and the two-tick debounce of the running state.
void CALLBACK UpdateTimerProc(HWND, UINT, UINT_PTR, DWORD);
// (Re)installs the thread timer with the period "/updaterate=" (at least 10 ms).
void InstallUpdateTimer();
void KillUpdateTimer();
// Every status record fetched again, the live state taken from them, every display redrawn.
void RefreshStatus();
LRESULT CALLBACK StatWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The status bar's sunken frame from x 4 to `right`.
void DrawSunkenFrame(HDC dc, int right, int height);
