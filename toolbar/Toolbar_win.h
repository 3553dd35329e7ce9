// Inside the toolbar library: the record of one toolbar and what its three parts (window,
// drawing, help tips) call in each other.
#pragma once

#include <windows.h>

#include <vector>

#include "MbToolbar.h"
#include "ToolbarBitmaps.h"
#include "ToolbarLayout.h"

// Tip state bits.
enum ToolbarTipState : int {
    TipActive = 0x01,  // a tip or hover is running
    TipShown = 0x02,   // shown or clicked: no new tip for this button until the pointer leaves it
};

inline constexpr UINT_PTR kHelpTimerId = 1;
inline constexpr UINT kHelpTimerPeriod = 1000;  // ms
inline constexpr int kHelpTicks = 3;

// One toolbar, kept in window word 0 of its window (and of its help tip).
struct ToolbarRecord {
    HWND self;
    int pressed;      // button holding the mouse capture, -1 none
    HWND parent;      // receives the notifications
    std::vector<ToolbarBitmapEntry> bitmaps;
    int rows;         // 1 + row breaks at creation
    int helpFlags;    // MbHelpTips, MbHelpHover
    HWND tipWindow;
    HWND timerWindow; // the window the tip timer runs on
    int ticks;        // timer ticks left before the tip ends
    int tipState;     // ToolbarTipState bits
    MbToolbarButton tipButton;  // copy of the button under the tip
    HRGN deferredPaint;         // update area that arrived while a tip was active
    bool sizing;                // inside our own move in WM_SIZE
    std::vector<MbToolbarButton> buttons;
};

extern HINSTANCE gBreloInstance;
// Row pitch in pixels; one value for all toolbars of the process: the last WM_SIZE sets it.
extern int gRowPitch;
extern ATOM gToolbarAtom;
extern ATOM gHelpAtom;

ToolbarRows RowsOf(const ToolbarRecord& rec);
void RepaintButton(const ToolbarRecord& rec, size_t index);
// Sends a notification to the parent; answers the toolbar's record when the toolbar still
// exists afterwards (the parent may destroy it), nullptr otherwise.
ToolbarRecord* NotifyParent(HWND toolbar, HWND parent, WPARAM wParam, LPARAM lParam);
LPARAM NotifyParam(int command, MbToolbarNotify code);

// Drawing (ToolbarDraw_win.cpp).
bool AcquireDitherBrush();
void ReleaseDitherBrush();
bool CreateToolbarDCs();
void ReleaseToolbarDCs();
int AddToolbarBitmap(ToolbarRecord& rec, int imageCount, HINSTANCE instance, uintptr_t resource);
void DeleteLoadedBitmaps(ToolbarRecord& rec);
HBITMAP LoadMappedBitmap(HINSTANCE instance, UINT resourceId);
HBITMAP CreateMappedBitmap(const void* packedDib, size_t size);
void PaintToolbar(ToolbarRecord& rec);

// Help tips (ToolbarHelp_win.cpp).
bool CreateTipObjects();
void DeleteTipObjects();
HBRUSH TipBrush();
void BeginButtonHelp(ToolbarRecord* rec, size_t index, POINT pointer);
// Ends a running tip; answers the record, nullptr when the toolbar went away meanwhile.
ToolbarRecord* EndButtonHelp(ToolbarRecord* rec);
