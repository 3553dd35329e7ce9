// The operating-system side of the readout: worker threads created suspended with a priority,
// unnamed semaphores (initial count 0, maximum 1) with timed waits, and the command to the
// ratemeter window. Win32 threads and semaphores in the program (ReadoutSeam_win.cpp);
// std::thread and a standard semaphore in the host build (ReadoutSeam_std.cpp).
#pragma once

#include <cstdint>

struct ReadoutThread;
struct ReadoutEvent;

// The thread runs proc(module) once resumed. Null when it cannot be created.
ReadoutThread* CreateReadoutThread(void (*proc)(int module), int module, int priority);
// Lets a suspended thread run; a thread already running is left alone.
void ResumeReadoutThread(ReadoutThread* thread);
// Waits up to `ms` for the thread to end: true when it has ended (the handle is then released
// and must not be used again), false when it still runs (the handle stays valid).
bool JoinReadoutThread(ReadoutThread* thread, int ms);
// Processor time (system and user) that the calling thread has taken so far, in ns.
uint64_t ReadoutThreadCpuNs();
// The priority the thread was given (-1 below normal, 0 normal, 1 above normal, 2 highest).
int ReadoutThreadPriority(ReadoutThread* thread);

ReadoutEvent* CreateReadoutEvent();
void CloseReadoutEvent(ReadoutEvent* event);
// Raises the count to 1 (a count already at 1 stays 1).
void SignalReadoutEvent(ReadoutEvent* event);
// Takes the count within `ms` (0: only when it is 1 now; -1, INFINITE: without a limit); false
// when it stayed 0.
bool WaitReadoutEvent(ReadoutEvent* event, int ms);

// WM_COMMAND `id` to the ratemeter window "KORV-Scaler" when it exists, sent with a time-out
// of 100 ms that gives up on a hung window: true when the window handled it.
bool SendRatemeterCommandTimeout(uint32_t id);
