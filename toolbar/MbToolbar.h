// Public interface of the toolbar library BRELO.DLL: the "LumTB" toolbar window class with
// bitmap buttons and its "LumHlp" help tips.
#pragma once

#include <windows.h>

#include "MbToolbarButton.h"

#ifdef BRELO_BUILD
#define BRELO_API extern "C" __declspec(dllexport)
#else
#define BRELO_API extern "C" __declspec(dllimport)
#endif

inline constexpr const char kToolbarClass[] = "LumTB";
inline constexpr const char kToolbarHelpClass[] = "LumHlp";
inline constexpr const char kToolbarDllName[] = "BRELO.DLL";

// Creates a toolbar (style gets WS_CHILD) as a child of parent with the control id, adds
// the bitmap holding imageCount 22 x 19 images and the buttons. The bitmap stays the
// caller's: it must outlive the toolbar. unusedInstance and the five layout hints are not
// read (the cells are fixed at 24 x 23). Answers the window, NULL when creation failed.
BRELO_API HWND WINAPI CreateMbToolbar(HWND parent, DWORD style, UINT controlId, int imageCount,
                                      HINSTANCE unusedInstance, HBITMAP bitmap,
                                      const MbToolbarButton* buttons, int buttonCount,
                                      int hint1, int hint2, int hint3, int hint4, int hint5,
                                      DWORD exStyle, int helpFlags);

BRELO_API LRESULT CALLBACK MbToolbarWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BRELO_API LRESULT CALLBACK MbToolbarHelpWndProc(HWND hwnd, UINT msg, WPARAM wParam,
                                                LPARAM lParam);
// Timer procedure of a help tip (on the tip window, or on the toolbar when it only sends
// hover notifications): the third tick ends the tip.
BRELO_API VOID CALLBACK MbToolbarHelpTimerProc(HWND hwnd, UINT msg, UINT_PTR id, DWORD time);

// Ordinals by which the library exports its functions.
enum BreloOrdinal : WORD {
    BreloOrdinalWndProc = 2,
    BreloOrdinalCreate = 3,
    BreloOrdinalHelpWndProc = 4,
    BreloOrdinalHelpTimerProc = 5,
};
