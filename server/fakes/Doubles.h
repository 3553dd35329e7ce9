// Recording test doubles of neighbouring functions: each call appends one line such as
// "Set80psMode 1" to the log, which a test reads and clears.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

std::vector<std::string>& DoubleLog();
// Appends "name" or "name a" (a != -1) to the log, unless DoubleLogOff is set (the decoder
// benchmark measures the calls, not the log); "name a b" for a call of two values.
void Log(const char* name, long long a = -1);
void Log(const char* name, long long a, long long b);
extern bool DoubleLogOff;
// Held by every Log call: readout threads log as well, so a test that reads the log while
// they run takes it too.
std::mutex& DoubleLogLock();

// The main window's side of the jobs for the user-interface thread (MainJobs.h) as the portable
// code's tests see it: while FakeMainWindowOn is set, PostMainJob queues and the thread named by
// FakeMainThreadId plays the main window (it calls RunMainJobs); otherwise jobs are dropped and
// every thread counts as the user-interface thread.
extern std::atomic<bool> FakeMainWindowOn;
extern std::atomic<std::thread::id> FakeMainThreadId;

// The result of the ExecCmd double for a line (null: 1); a test sets it to play the command
// interpreter, e.g. -1 for a line that starts a run.
extern int (*ExecCmdHook)(const char* line, int spectrum);

// The button that the ServerMessageBox double answers with (1 IDOK, 6 IDYES, 7 IDNO).
extern int DoubleMessageBoxAnswer;
// Called by the ServerMessageBox double while its box is open: what the main window does meanwhile.
extern void (*MessageBoxHook)();
// Whether the ServerWinExec double reports the program started.
extern bool DoubleWinExecResult;
// Whether the FrameExists double finds the display frame.
extern bool DoubleFrameExists;
// What the SendMainCommand double answers (the main window's result), or the hook that plays
// the main window's command instead.
extern intptr_t DoubleSendMainResult;
extern intptr_t (*SendMainCommandHook)(uint32_t id, intptr_t lParam);

// The main window's rectangle (left, top, width, height) as the MainWindowRect double reports
// it while DoubleMainWindowShown is set.
extern bool DoubleMainWindowShown;
extern int DoubleMainWindowRect[4];

// What the file-dialog doubles answer (null: the user cancels). `save` tells the save dialog
// from the open dialog; the hook may write the chosen name into `name` (256 bytes).
extern int (*AskFileNameHook)(bool save, int code, char* name, const char* title);

// Readout, for the preparation's tests: what the CreateReadoutBuffers and StartReadoutThreads doubles
// answer per module (0), and whether the ReadoutThreadsExist double finds the module's threads.
extern int DoubleCreateBuffersResult[4];
extern int DoubleStartThreadsResult[4];
extern bool DoubleReadoutThreads[4];
// Called by the CreateStatusDialog double after it has logged.
extern void (*CreateStatusDialogHook)();

// Modules 0..n-1 found and open, with their semaphores, on a device library that logs every
// register write as "WriteRegister <module> <address> <value>" (hexadecimal, e.g.
// "WriteRegister 0 8037 0031"), every read of a group of four registers as
// "ReadRegisters <module> <first>", every open and close as "fxopen <module>" and
// "fxclose <module>", and answers every register read with LoggingModulesAnswer (reset to
// 0x0005, both SPI ready bits, by the binding).
inline constexpr uint16_t kLoggingModulesReady = 0x0005;
extern uint16_t LoggingModulesAnswer;
void BindLoggingModules(int modules);
void UnbindLoggingModules();

// The serial link: whether it is open, and the texts that WriteToComm sent (it logs
// "WriteToComm" as well).
extern bool DoubleRemotePortOpen;
extern std::vector<std::string> DoubleCommTexts;
// The Win32 side of the DDE acknowledgements: each DdePostAck logs
// "DdePostAck <server> <client> <+|-> <command>" (the values as numbers) and answers
// DoubleDdePostResult; DdeFreeCommand logs "DdeFreeCommand <command>".
extern bool DoubleDdePostResult;
// Called by the ShowWaitInfo double after it has logged: the user pressing "End", or another
// command arriving while the message is shown.
extern void (*ShowWaitInfoHook)(int ms, const char* text);

// The id that the StartReplayTimer fake answers (0: no timer available); the test runs the
// ticks itself (ReplayTimerProc).
extern uintptr_t DoubleReplayTimerId;
