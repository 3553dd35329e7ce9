// The command interpreter: one line of the control language, the hooks run at run events,
// the automation state and the "LUMNEARCONTROL" request.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ShellState.h"

// Runs one control-language line for the spectrum index. `reply` (may be null) receives the
// command's answer, never more than `replySize` bytes with the terminator. 0 done, or the line
// matches no command; -1 it started a run (a file running it is suspended until the run ends);
// -2 it ran a command file that is itself suspended.
int ExecCmd(const char* line, int spectrum, char* reply, size_t replySize);
// The line goes to the settings interpreter first; a setting, a comment or "OK" replies "OK"
// and gives 0, any other line gives ExecCmd's result. The index may be moved by section heads.
// It runs as every way in runs a line (RunControlLine, CmdFiles.h): refused while a module
// acquires when it would lay out or reprogram, and what it changed takes effect at once.
int ExecCmdLine(const char* line, int* spectrum, char* reply, size_t replySize);

// The selection, the automation state (AutomationBits), the hooks and OnStopActive are in
// ShellState.h.

// "LUMNEARCONTROL": runs the command line of spectrum 0's text section and writes the reply
// there, or looks up, sums or deletes a ROI. `window` is the main window (HWND); only the low
// 16 bits of wParam count; the result is the message's result.
intptr_t HandleNearControl(void* window, uintptr_t wParam, intptr_t lParam);
// A command line of a program that waits for its reply ("LUMNEARCONTROL", the serial link):
// refused with "failed" while another operation's message loop runs (a report is given),
// otherwise run as every way in runs it (RunControlLine, CmdFiles.h), a settings line answered
// "OK" when `answerSettings` and making the spectrum the current selection; the spectrum's sums
// and status published. 0 for an empty or refused line, else 1.
intptr_t RunClientLine(const char* line, int spectrum, char* reply, size_t replySize, bool answerSettings);
// kRemoteLineMessage from the serial-port library: the line of the link's own slot
// (gRemote.slot) run for the current selection, its reply in the link's own reply buffer; the
// slot and the reply of "LUMNEARCONTROL" are never touched.
intptr_t RunRemoteLine();
