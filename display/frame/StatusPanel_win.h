// The status panel's window: creation by template, its dialog procedure, and the panel's rules
// (StatusPanelLines.h) applied to its controls. Win32 only.
#pragma once

#include <windows.h>

#include "StatusPanel.h"
#include "StatusPanelLines.h"

// The facts of the template choice from the server's records.
PanelFacts CurrentPanelFacts();
// Destroys a panel that exists and creates the one the template rule names (none when the
// program has no such template).
void CreateStatusPanel();
void DestroyStatusPanel();
INT_PTR CALLBACK StatusPanelDlgProc(HWND panel, UINT msg, WPARAM wParam, LPARAM lParam);
void ShowSpectrumStatus(HWND panel, int spectrum);
void ShowModuleStatus(HWND panel, int module);
void ShowListFileName(HWND panel);
// The list-file name and every line again.
void RefreshStatusPanel();
// Command 145: the module lines.
void RefreshModuleLines();
// Commands 173, 174, 175: panel mode 2, 1 or 0.
void SetStatusPanelMode(int mode);
// The panel, its menu items and the displays beside it as "/statusbox=" now asks (after an
// option file changed it): the panel made anew in its size, or removed.
void ApplyStatusPanelMode();
// The frame's commands of the panel (145, 173, 174, 175); false for any other id.
bool StatusPanelCommand(UINT id);
