// The display records' Win32 side and the display windows ("qevchild").
#pragma once

#include <windows.h>

#include "DisplayRecord.h"

inline constexpr char kDisplayClass[] = "qevchild";

int AllocDisplayRecord(int index);
int AllocDisplayRecords();
void FreeDisplayRecord(int index);
void CreateScaleScrollBar(DisplayRecord& d);
void CreateXScrollBar(DisplayRecord& d);
void CreateYScrollBar(DisplayRecord& d);
void CreateCursorMarker(DisplayRecord& d);
void CreateDisplayDCs(DisplayRecord& d);
void DeleteCursorMarker(DisplayRecord& d);
void InitDisplayAxis(DisplayRecord& d);

// Opens a display window for the spectrum of base record `base`.
void OpenSpectrumDisplay(int base);
LRESULT CALLBACK DisplayWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void SetScrollBars(DisplayRecord& d, int x, int y, int scale);
// The COMPAREDISPLAY dialog; lParam of its creation is the display's window.
INT_PTR CALLBACK CompareDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// The window procedure's state.
struct DisplayWindowState {
    int32_t ignoreNextClick;
    int32_t inSizeMove;
    int32_t skipFirstSize;
};
extern DisplayWindowState gDisplayWindows;

// The client tool bar.
HWND CreateClientToolbar(int entries);
void UpdateViewButtons(const DisplayRecord* d);
void ShowSystemButtons(int system, bool present);
void SetToolEnabled(int tool, bool on);
void ShowToolbar();
void DestroyClientToolbar();
// Tool-bar rows (1 + row breaks) of the last tool bar built.
int ToolbarRows();
// Position of a tool in the user tool list (first occurrence), -1 when absent.
int ToolPosition(int tool);
