// The program VORLIX: start-up, the frame window procedure, the server's notifications and the
// server connection. Win32 only.
#pragma once

#include <windows.h>

// The body of WinMain: options, single instance, classes, start-up and the message loop.
int RunVorlix(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);
BOOL RegisterClasses();
BOOL InitInstance(const char* commandLine, int show);
LRESULT CALLBACK FrameWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The registered status message's handler.
LRESULT OnServerStatus(WPARAM code);
// Clears the program's state before a start-up (tests run several in one process).
void ResetFrameState();

// The server connection (maps the sections and opens a display per spectrum): 1 connected.
int ConnectServerData();
void DisconnectServerData();
void OpenScopeSemaphores();
