// The condition dialogs: "SETCONDITION" (opened modally by the spectrum definition dialog with
// the server's instance), which opens "ROICONDITION" and "COMBINECONDITION" modally over
// itself, and their support functions. User-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>

INT_PTR CALLBACK SetConditionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK RoiConditionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CombineConditionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The working slot for a new condition, or -1 after "No more Conditions possible!".
int NewConditionSlot();
// The list line of working condition `index`, appended (replace 0; an added condition in the
// slot of the working count makes the count grow) or in place of line `line`: 1, or 0 when the
// condition gets no line.
int ShowConditionLine(HWND dialog, int index, int replace, int line);
// "ROICONDITION": the record takes ROI `roi` (number or id) with its name and the default name.
void SetCondRoi(HWND dialog, int32_t roi);
// "ROICONDITION": the spectrum combo at `position` selected and the ROI combo filled; the
// position of the record's ROI in it, or -1.
int FillCondRoiCombo(HWND dialog, int position);
// "COMBINECONDITION": the kind from the buttons and the default name into "&Name:".
void ReadCombineCond(HWND dialog);
