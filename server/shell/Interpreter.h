// The command interpreter: one line of the control language, the hooks run at run events,
// the automation state and the "LUMNEARCONTROL" request.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Runs one control-language line for the spectrum index. `reply` (may be null) receives the
// command's answer, never more than `replySize` bytes with the terminator. 0 done, or the line
// matches no command; -1 it started a run (a file running it is suspended until the run ends);
// -2 it ran a command file that is itself suspended.
int ExecCmd(const char* line, int spectrum, char* reply, size_t replySize);
// The line goes to the settings interpreter first; a setting, a comment or "OK" replies "OK"
// and gives 0, any other line gives ExecCmd's result. The index may be moved by section heads.
int ExecCmdLine(const char* line, int* spectrum, char* reply, size_t replySize);

// The bits of gShell.AutomationState.
namespace AutomationBits {
inline constexpr uint32_t LoadingData = 1u << 0;   // a data file is being loaded
inline constexpr uint32_t CmdFileActive = 1u << 1; // a command file runs
inline constexpr uint32_t HaltRequested = 1u << 2; // the current halt was requested by the run itself
} // namespace AutomationBits

// The command lines run at run events: onstart, onstop, onlast (instead of onstop at the last
// run of a series), onsequence, and the oncycle list (entry cycle modulo count).
inline constexpr int kHookChars = 60;
inline constexpr int kCycleHooks = 512;
inline constexpr int kCycleHookChars = 20;
struct CommandHook {
    int32_t on;
    char text[kHookChars];
};
struct CycleHooks {
    int32_t on;
    int32_t count;
    char entries[kCycleHooks][kCycleHookChars];
};
struct CommandHooks {
    CommandHook onstart;
    CommandHook onstop;
    CommandHook onlast;
    CommandHook onsequence;
    CycleHooks oncycle;
};
// The selection, the automation state and the hooks are in gShell (ShellState.h).

// True while an end-of-run command line is set ("onstop "; cleared by "onstop off" and by a
// halt that the run did not request itself).
bool OnStopActive();

// "LUMNEARCONTROL": runs the command line of spectrum 0's text section and writes the reply
// there, or looks up, sums or deletes a ROI. `window` is the main window (HWND); only the low
// 16 bits of wParam count; the result is the message's result.
intptr_t HandleNearControl(void* window, uintptr_t wParam, intptr_t lParam);
