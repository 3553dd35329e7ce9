// The view dialogs (AXIS, SCALE, SINGLVIEW, MAPVIEW, ISOVIEW), the view switches and the frame
// commands of the view settings (121, 153 to 157, 1013 to 1015, 1017, 1052). Win32 only.
#pragma once

#include <windows.h>

#include "DisplayRecord.h"

// The frame's view commands; false for any other id.
bool ViewCommand(HWND frame, UINT id, LPARAM lParam);

INT_PTR CALLBACK AxisDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ScaleDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SingleViewDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MapViewDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK IsoViewDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

void ApplyScale(DisplayRecord& d, int32_t lower, double upper);
void SwitchSingleToMap(DisplayRecord& d);
void SwitchToSingle(DisplayRecord& d);
void SwitchToOverlapped(DisplayRecord& d);
void SwitchMapToIso(DisplayRecord& d);
void SwitchIsoToMap(DisplayRecord& d);
void OpenAllDisplays();
void CloseSpectrumDisplays(LPARAM lParam);
// The scale target of commands 154 to 157 (its window; null when none).
HWND ScaleTargetWindow();
