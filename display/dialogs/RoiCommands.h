// The ROI commands of the frame and their dialogs. Win32 only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "DisplayRecord.h"

// The ROI commands of the frame: Region > Create (1007), Delete (1008), Delete All (177, also
// the server's with 100 + spectrum) and the server's 1301 (delete) and 1302 (select) by value.
// True when the command was one of them; `result` gets the WM_COMMAND's answer.
bool RoiCommand(HWND frame, UINT id, LPARAM lParam, LRESULT* result);
int CreateRoiCmd(DisplayRecord& d);
int DeleteRoiCmd(DisplayRecord* d);
int DeleteAllRoisCmd(DisplayRecord* d, int spectrum);
// Region > Edit...: the rectangular-ROI list dialog of a single view (modal); other displays
// go to EditRectOrShapedRois.
void EditRoisCommand(UINT id, LPARAM lParam, DisplayRecord* active);
// Region > Edit... of a two-parameter or derived display: the rectangle dialog, or the ROI
// library's editor of shaped ROIs when one is selected or the user asks for it.
void EditRectOrShapedRois(DisplayRecord& d);
INT_PTR CALLBACK EditRoiRectDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
int32_t DeleteRoiById(int32_t value);
int32_t SelectRoiById(int32_t value);
