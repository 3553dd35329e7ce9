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

// Calls f(record) for each display window, in table order.
template <typename F>
void ForEachWindowRecord(F f)
{
    for (int i = gDisplays.baseCount; i < gDisplays.baseCount + gDisplays.windowCount; ++i)
        if (DisplayRecord* d = DisplayAt(i); d && d->window) f(*d);
}

// Opens a display window for the spectrum of base record `base`.
void OpenSpectrumDisplay(int base);

// A projection (kind 4 X, 8 Y) of the ROI selected in the source display window; `opened` gets
// the new display's window.
struct ProjectionRequest {
    HWND source;
    uint16_t kind;
    HWND opened;
};
// A slice (kind 1 x, 2 y) of a two-parameter display at a column or row.
struct SliceRequest {
    HWND source;
    uint16_t kind;
    int32_t position;
    HWND opened;
};
// The openers of derived displays; 1 when a display was opened, else 0.
int OpenProjectionDisplay(ProjectionRequest& request);
int OpenSliceDisplay(SliceRequest& request);
// A custom-transformed copy (transform 0..14) of the source display's spectrum; the first word of
// the 20-byte parameter record is the channel count wanted. Refused (0) below one channel.
int OpenCustomDisplay(HWND sourceWindow, int transform, const uint8_t (&params)[20], const char* name);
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
