// Self-closing messages and delays. A text is shown in the dialog "DLGWAITINFO1" that closes
// by itself after about `ms`; without a text the same call is a modal pause in which the
// user-interface thread's messages keep flowing ("DLGDUMMY"). On any other thread a text is
// handed to the user-interface thread (the call returns at once) and a pause is a sleep.
#pragma once

#include <cstdint>

// Shows `text` (null or empty: a pause) for about `ms` milliseconds. Texts longer than 1023
// characters are cut; negative times count as 0.
void ShowWaitInfo(int ms, const char* text);
// The same with the timer of `slot` (0..19); slot messages give way only to slot messages.
void ShowWaitInfoSlot(int ms, const char* text, int slot);
// Waits `ms` milliseconds: up to 200 ms by spinning on a monotonic clock (nothing else runs),
// longer ones as a pause with messages flowing.
void DelayMs(int ms);

// Set by the "End" button of a message: a settings or command file stops at its next command
// line and clears it; a settings reading that starts afresh clears it first.
extern int32_t WaitInfoCancel;

inline constexpr int kWaitInfoChars = 1024;
inline constexpr int kWaitInfoSlots = 20;
// The text being shown, shared by both variants; empty while a pause runs.
extern char WaitInfoText[kWaitInfoChars];
// The thread timer of ShowWaitInfo (0 when none runs), its tick count and the open dialog
// (HWND, null when none).
extern uintptr_t WaitInfoTimer;
extern int32_t WaitInfoTicks;
extern void* WaitInfoDialog;
// The slot variant: a timer per slot, one tick count and one open dialog for all slots.
extern uintptr_t WaitInfoSlotTimer[kWaitInfoSlots];
extern int32_t WaitInfoSlotTicks;
extern void* WaitInfoSlotDialog;
