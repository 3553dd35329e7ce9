// The COMMENTS dialog, the display titles and the modeless SLICE dialog. Win32 only.
#pragma once

#include <windows.h>

#include <cstdint>

// The one SLICE dialog: its target is kept as a window and looked up before each use (a closed
// target is no target).
// The SLICE dialog's state; its window is the frame's (FrameState::sliceDialog).
struct SliceDialogState {
    HWND target;
    int32_t kind;      // 1 x = const., 2 y = const.
    int32_t position;
    int32_t count;
    int32_t spectrum;
};
extern SliceDialogState gSliceDialog;

INT_PTR CALLBACK CommentsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Every display record's title from its spectrum's name line, and every window's text.
void UpdateDisplayTitles();
INT_PTR CALLBACK SliceDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
void InitSliceDlg(HWND dialog);
void SetSliceRow(HWND dialog);
// The frame's commands 1018 (COMMENTS) and 1075 (SLICE); false for any other id.
bool TextDialogCommand(HWND frame, UINT id);
