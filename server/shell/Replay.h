// List-file replay.
#pragma once

#include <cstdint>
#include <cstdio>

// The replay's own state (server only).
struct ReplayState {
    FILE* file;           // the open list file, null when none
    int64_t dataPos;      // byte offset of the first data byte, just after "[DATA]"
    uint8_t* buffer;      // read buffer of kReplayBufferBytes, kept until the server ends
    uintptr_t timer;      // the thread timer of the replay ticks, 0 when none
    int32_t tick;         // 0 idle, 1 a tick is running, 2 stopping
    int32_t endReached;
    int32_t listFormat;   // 0 ASCII list, any other value binary
    int32_t convertedList; // "&Write converted .ls file": the data-block handler writes one
};
inline constexpr int kReplayBufferBytes = 8192;
// The replay's state is gShell.ReplayState (ShellState.h).

// Start of system 1 in replay mode (the flag is not used: every start replays from the
// beginning), and its end; StopReplay does nothing unless replay is on.
void StartReplay(int continueFlag);
void StopReplay();
