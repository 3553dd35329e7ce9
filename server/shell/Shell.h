// What the rest of the server calls in the server shell: the command interpreter, the
// self-closing message, the automation state, the main window, scalers and the remote link.
#pragma once

#include <atomic>
#include <cstdint>

#include "RemoteLink.h"
#include "SettingsRecords.h"
#include "SpectrumSections.h"

// Runs one control-language line for the spectrum index. 0 done, or the line matches no
// command; -1 it started a run (a file running it is suspended until the run ends); -2 it ran
// a command file that is itself suspended.
int ExecCmd(const char* line, int spectrum, char* reply);

// Shows `text` in a self-closing message for about `ms` milliseconds.
void ShowWaitInfo(int ms, const char* text);
// Set by the "End" button of the self-closing message: a settings or command file stops at
// its next command line and clears it.
extern int32_t WaitInfoCancel;
// "ZM_A" to "ZM_D": the selected module (0..3), and the request that the reader of a settings
// or command file take it as its current index.
extern int32_t CurrentSelection;
extern int32_t SelectionPending;

// Bit 0 a data file is being loaded, bit 1 a command file runs, bit 2 the current halt was
// requested by the run itself.
extern std::atomic<uint32_t> AutomationState;

// True while an end-of-run command line is set ("onstop "; cleared by "onstop off" and by a
// halt that the run did not request itself).
bool OnStopActive();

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
// Per module the mapped "KORV_CNT_%d" block, or null while it is not mapped.
extern ScalerBlock* gScalerBlock[kMaxModules];
// Per module the time of one clock tick in ms (32000 / clock in Hz), kept by SetScalerTimebase.
extern double ScalerTimebase[kMaxModules];
extern int32_t ScalerModuleCount;
// Per module the start time of the scalers ("scrtstart=") and the real-time offset of the scaler
// readout (the scaler time in ms collected before the current run, "scrtime=").
extern double scrtstart[kMaxModules];
extern double ScalerRtOffset[kMaxModules];
// The ratemeter window "KORV-Scaler" (HWND) as last looked for; null when absent.
extern void* ScalerWindow;

// Remote link.
extern RemoteLinkSettings gRemoteLink;
int ReadPortexInf(const char* fileName); // 1 missing, 0 read
int OpenRemotePort();                    // nonzero when the port is open
// The start-up sequence of the remote link: defaults, "PORTEX.INF", open when on, menu item
// 1107 checked while on.
void SetupRemoteLink();
