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
int ExecCmdLine(const char* line, int* spectrum, char* reply, size_t replySize);

// The selection, the automation state (AutomationBits), the hooks and OnStopActive are in
// ShellState.h.

// "LUMNEARCONTROL": runs the command line of spectrum 0's text section and writes the reply
// there, or looks up, sums or deletes a ROI. `window` is the main window (HWND); only the low
// 16 bits of wParam count; the result is the message's result.
intptr_t HandleNearControl(void* window, uintptr_t wParam, intptr_t lParam);
