// The replay's thread timer and sleeps, Win32 side.
#include <windows.h>

#include "Replay.h"
#include "ReplayTimer.h"

namespace {

VOID CALLBACK ReplayTimerCallback(HWND, UINT, UINT_PTR, DWORD) { ReplayTimerProc(); }

} // namespace

uintptr_t StartReplayTimer() { return SetTimer(nullptr, 1, kReplayTickMs, ReplayTimerCallback); }

void KillReplayTimer(uintptr_t id) { KillTimer(nullptr, id); }

void ReplaySleep(int ms) { Sleep(static_cast<DWORD>(ms)); }
