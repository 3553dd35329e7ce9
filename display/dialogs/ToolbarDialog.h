// The TOOLBAR dialog and its owner-drawn tool lists. Win32 only.
#pragma once

#include <windows.h>

INT_PTR CALLBACK ToolbarDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// A tool list's item: the tool's picture and name; its selection and focus frames.
void DrawToolItem(const DRAWITEMSTRUCT& item);
void DrawToolItemSelection(const DRAWITEMSTRUCT& item);
void DrawToolItemFocus(const DRAWITEMSTRUCT& item);
// The frame's command 1063; false for any other id.
bool ToolbarDialogCommand(HWND frame, UINT id);
