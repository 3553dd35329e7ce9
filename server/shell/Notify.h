// How the server tells its clients: the registered message "KORVStatus", WM_COMMANDs to the
// display frame, and the server's message boxes. The portable code calls these; the Win32
// side lives in Notify_win.cpp.
#pragma once

#include <cstdint>

// "KORVStatus" with `code` sent synchronously to the display frame "zekframe-KORV" alone
// (with a time-out, so a hung client never hangs the server). No frame: nothing.
void SendStatusToFrame(uint32_t code);
// "KORVStatus" posted to all top-level windows.
void PostStatusToAll(uint32_t code, intptr_t lParam = 0);
// WM_COMMAND `id` sent to the display frame when it exists (with a time-out).
void SendFrameCommand(uint32_t id, intptr_t lParam = 0);
// The same posted, from any thread: the caller never waits for the display program.
void PostFrameCommand(uint32_t id, intptr_t lParam = 0);
// A message box of the server: WM_COMMAND 1090 to the display frame first, then the box
// titled "KORV Server" on the main window. `type` is the MB_ flags; returns the button.
int ServerMessageBox(const char* text, uint32_t type);
// WM_COMMAND `id` posted (not sent) to the server's main window, from any thread; the
// user-interface thread handles it later.
void PostMainCommand(uint32_t id, intptr_t lParam = 0);
// WM_CLOSE posted to the main window: the server closes with its usual questions.
void PostMainClose();
// Starts a program of the server's own choosing (such as "NOTEPAD.EXE KORV.INI") shown, through
// the modal-UI seam: a scripted run logs it and starts nothing. True when it started.
bool ServerWinExec(const char* commandLine);
// True when a window of class "zekframe-KORV" exists.
bool FrameExists();
// Brings the server's main window to the foreground (before a message the user must see).
void MainWindowToFront();
