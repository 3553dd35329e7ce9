// The shell's window, dialog and timer procedures and the other entry points that take Win32
// types. Win32 code only.
#pragma once

#include <windows.h>

// The private message that makes the main window run the queued jobs (MainJobs.h).
inline constexpr UINT kMainJobMessage = WM_APP + 1;

// Main window "KORV Server" and the DDE window "KORVDDEServer".
LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DdeServerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Registers both classes; the main window's menu follows the module count and "replver=".
// Nonzero on success.
int RegisterServerClasses(HINSTANCE instance);
// The menu resource of the main window for `devices` modules and the replay option.
const char* ServerMenuName(int devices, int replver);
// The main window as the start-up creates it (not shown); null on failure.
HWND CreateMainWindow(HINSTANCE instance);

// "KORVROI.DLL" bound by name (its ten server functions), then DeleteAllProis once. 1, or 0
// after "KORVROI.DLL not found" (a missing function counts as a missing library).
int LoadRoiDll();
void FreeRoiDll();

// A message box of the server (through the modal-UI seam): in front of every window of the
// system, the display program's frame among them, and in the foreground. A question the user
// cannot see would hold up whatever waits for its answer while the display program still takes
// commands.
inline constexpr UINT kServerBoxInFront = MB_TOPMOST | MB_SETFOREGROUND;
int ServerBox(HWND owner, const char* text, const char* caption, UINT type);

// A modal dialog of the server's resources; the dialog's end code.
INT_PTR DoDialog(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC proc, LPARAM param);

// Self-closing messages.
INT_PTR CALLBACK WaitInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK WaitInfoSlotDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
VOID CALLBACK WaitInfoTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
VOID CALLBACK WaitInfoSlotTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

// Dialogs of later parts of the shell.
INT_PTR CALLBACK ReplayDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Enables the start-range controls of "REPLAYDLG" by module A's word format: without one of the
// bits 0x04, 0x08, 0x10 "All" is forced; nothing while replay is off in the working copy.
void EnableReplayControls(HWND dialog);
INT_PTR CALLBACK ScalerSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// "PORTEXDLG" (menu item 1107, and the System Definition dialog). OK closes the port, takes the
// dialog's accepted values, reopens the port when use is on, and writes "portex.inf".
INT_PTR CALLBACK PortexDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ApplyPortexDlg(HWND dialog);

// "ABOUTDLGFX3" (command 1104) and its "INSTALLEDDLG".
INT_PTR CALLBACK ServerAboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The model, firmware and controller lines; stores each module's firmware bytes.
void FillAboutInfo(HWND dialog);
INT_PTR CALLBACK InstalledDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void FillInstalledInfo(HWND dialog);
