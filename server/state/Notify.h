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
// "KORVStatus" sent to all top-level windows: returns when every window has handled it, or
// has been given up on because it hangs (SMTO_ABORTIFHUNG with a time-out per window).
void SendStatusToAll(uint32_t code);
// WM_COMMAND `id` sent to the display frame when it exists (with a time-out).
void SendFrameCommand(uint32_t id, intptr_t lParam = 0);
// The same posted, from any thread: the caller never waits for the display program.
void PostFrameCommand(uint32_t id, intptr_t lParam = 0);
// The message-box types and buttons of ServerMessageBox: the values of the Win32 MB_ and ID
// constants (checked against them in Notify_win.cpp), so that portable code can name them.
inline constexpr uint32_t kMbOk = 0x0;
inline constexpr uint32_t kMbOkCancel = 0x1;
inline constexpr uint32_t kMbYesNo = 0x4;
inline constexpr uint32_t kMbIconHand = 0x10;
inline constexpr uint32_t kMbDefButton2 = 0x100;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// A message box of the server: WM_COMMAND 1090 to the display frame first, then the box
// titled "KORV Server" on the main window. `type` is the kMb flags; returns the button (kId).
int ServerMessageBox(const char* text, uint32_t type);
// WM_COMMAND `id` posted (not sent) to the server's main window, from any thread; the
// user-interface thread handles it later.
void PostMainCommand(uint32_t id, intptr_t lParam = 0);
// WM_CLOSE posted to the main window: the server closes with its usual questions.
void PostMainClose();
// Starts a program of the server's own choosing (such as "NOTEPAD.EXE KORV.INI") shown, through
// the modal-UI seam: a scripted run logs it and starts nothing. True when it started.
bool ServerWinExec(const char* commandLine);
// WM_COMMAND `id` sent to the server's main window from the user-interface thread: the command
// has run when the call returns. Its result; 0 without a main window.
intptr_t SendMainCommand(uint32_t id, intptr_t lParam = 0);
// True when a window of class "zekframe-KORV" exists.
bool FrameExists();
// Brings the server's main window to the foreground (before a message the user must see).
void MainWindowToFront();
// Brings the display frame back to the foreground when it exists (after such a message).
void FrameToFront();

// What the control language asks of the desktop: a program started (WinExec with SW_SHOW; its
// result is not looked at), a beep, and the "ALERT" box on the main window (brought to the
// foreground first), which returns when the user has closed it.
void StartProgram(const char* commandLine);
enum class BeepKind { Simple, Asterisk, Question, Exclamation };
void ServerBeep(BeepKind kind);
void AlertBox(const char* text);
