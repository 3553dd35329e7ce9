// The frame window's state and what every window of VORLIX asks of it: the message boxes of the
// string table, the active display, closing all displays. Win32 only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DisplayRecord.h"
#include "FieldText.h"
#include "Options.h"
#include "ProiBind.h"
#include "Rovud.h"

inline constexpr int kMdiClientId = 3244;
inline constexpr int kFirstChildId = 4100;
inline constexpr int kToolbarId = 400;
inline constexpr int kToolbarRowHeight = 30;
inline constexpr int kStatusPanelWidth = 92;
inline constexpr UINT kCmdStatusBar = 1062;
inline constexpr UINT kCmdToolBar = 1063;
inline constexpr UINT kCmdStatusLarge = 173;
inline constexpr UINT kCmdStatusSmall = 174;
inline constexpr UINT kCmdStatusNone = 175;

struct FrameState {
    HINSTANCE instance = nullptr;
    HWND frame;
    HWND mdiClient;
    HWND statusBar;
    HWND toolbar;
    HWND statusPanel;
    HWND sliceDialog;          // the modeless SLICE dialog, null when closed
    HWND server;               // found by its title
    HACCEL accelerators;       // "IDWEPWACC"
    UINT statusMessage;        // "KORVStatus" (per family)
    UINT valueMessage;         // "KORVGetval"
    UINT drawnMessage;         // "VORLIXDrawn"
    int32_t statusBarHeight;   // text height + external leading of the frame's font + 8
    int32_t minimized;
    HMODULE roiLibrary;        // null: shaped ROIs are not offered
    HMODULE dataLibrary;
    HMODULE formulaLibrary;
    ProiApi proi;
    RovudApi rovud;
    HBITMAP markerImages[2];   // resources 104 (OR) and 105 (AND)
    HBITMAP toolBitmaps[kToolTableSize];
    int32_t actionMenuEnabled[4] = {1, 1, 1, 1}; // last state of the Action menus
    char frameClass[80];
    char title[120];
};
extern FrameState gFrame;

// Message boxes with string-table texts, owned by the frame, captioned with string 18.
int ResMessageBox(UINT flags, UINT id);
int ResMessageBoxInt(UINT flags, UINT id, int number);
int ResMessageBoxStr(UINT flags, UINT id, const char* text);
// A message box with the caption string 18, owned by the frame.
int ShowFrameMessage(const char* text, UINT flags);
// The check of a dialog's edit fields before it takes them (FieldText.h): true when every
// usable field of `rules` takes its text. Otherwise the first that does not is named in a
// message with what it accepts and selected; the caller takes nothing and the dialog stays open.
bool FieldsTaken(HWND dialog, const std::vector<FieldRule>& rules);
// That message for one field, and the field selected.
void RefuseField(HWND dialog, const FieldRule& rule, const std::string& text);
// The record of the active display window, or null.
DisplayRecord* GetActiveDisplay();
// Destroys every display window.
void CloseAllChildren();
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
