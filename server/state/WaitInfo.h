// Self-closing messages and delays. A text is shown in the dialog "DLGWAITINFO1" that closes
// by itself after about `ms`; without a text the same call is a modal pause in which the
// user-interface thread's messages keep flowing ("DLGDUMMY"). On any other thread a text is
// handed to the user-interface thread (the call returns at once) and a pause is a sleep.
#pragma once

#include <cstdint>
#include <cstdio>

// Shows `text` (null or empty: a pause) for about `ms` milliseconds. Texts longer than 1023
// characters are cut; negative times count as 0.
void ShowWaitInfo(int ms, const char* text);
// The same with the timer of `slot` (0..19); slot messages give way only to slot messages.
void ShowWaitInfoSlot(int ms, const char* text, int slot);
// A refusal the user need not answer, the last act of the refused command: 1090 to the display
// frame, the main window to the foreground, the text for 3000 ms. Meanwhile what waits runs, and
// a refusal of the same text adds no second message (Operations.h).
void RefusalMessage(const char* text);
// A program that the server could not start, named for 3000 ms: `code` is what WinExec (or the
// data-exchange library's start of the display program) answered, below 32.
inline void ShowProgramNotStarted(const char* program, int code)
{
    char text[160];
    std::snprintf(text, sizeof text, "Cannot start %s (error %d)!", program, code);
    ShowWaitInfo(3000, text);
}
// Waits `ms` milliseconds: up to 200 ms by spinning on a monotonic clock (nothing else runs),
// longer ones as a pause with messages flowing.
void DelayMs(int ms);

// The messages' state (the "End" flag, the text, timers, ticks and dialogs) is in gShell
// (ShellState.h).
inline constexpr int kWaitInfoChars = 1024;
inline constexpr int kWaitInfoSlots = 20;
