// What the rest of the server calls in the server shell: the command interpreter, the
// self-closing message, the automation state, the main window, scalers and the remote link.
#pragma once

#include <atomic>
#include <cstdint>

#include "RemoteLink.h"

// Runs one control-language line for the spectrum index. 0 done, or the line matches no
// command; -1 it started a run (a file running it is suspended until the run ends); -2 it ran
// a command file that is itself suspended.
int ExecCmd(const char* line, int spectrum, char* reply);

// Shows `text` in a self-closing message for about `ms` milliseconds.
void ShowWaitInfo(int ms, const char* text);

// Bit 0 a data file is being loaded, bit 1 a command file runs, bit 2 the current halt was
// requested by the run itself.
extern std::atomic<uint32_t> AutomationState;

// Main window "KORV Server" and the status dialog (HWND; null when absent).
extern void* MainWindow;
extern void* hStatusDlg;
void EnableStatusControls(void* statusDialog, int spectrum);
// Main window geometry, written back by the settings writer.
extern int32_t wndwidth, wndheight, wndposx, wndposy;

// Scaler sections and state.
int CreateScalerMemory();
void FreeScalerMemory();
void SetScalerTimebase(int module);
extern int32_t ScalerModuleCount;

// Remote link.
extern RemoteLinkSettings gRemoteLink;
int ReadPortexInf(const char* fileName); // 1 missing, 0 read
int OpenRemotePort();                    // nonzero when the port is open
// The start-up sequence of the remote link: defaults, "PORTEX.INF", open when on, menu item
// 1107 checked while on.
void SetupRemoteLink();
