// The flags that the user-interface thread and the readout threads share: single words read
// and written without a lock, as relaxed atomics. Per-module flags are indexed by module 0..3.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "SettingsRecords.h"

// The readout threads of the module are to end (set by the end-of-readout check, the halt and
// the finish of a run; cleared when the threads start).
extern std::atomic<uint32_t> ReadoutStop[kMaxModules];
// The module's Buffer Write thread has stopped waiting for buffers.
extern std::atomic<uint32_t> ReadoutDone[kMaxModules];
// Readout threads are being created or joined: Start, Halt, Continue and Close wait for it.
extern std::atomic<uint32_t> StartStopBusy;
// 1 readout prepared, hardware not started; 0 started; 2 a start requested by the trigger poll.
extern std::atomic<uint32_t> ModulePrepared[kMaxModules];
// Bits 4..7: a start of system 1 waits for the GO-Line trigger and the message loop polls; any
// bit: the trigger poll is due. PollDigInputs takes and clears it in one exchange.
extern std::atomic<uint32_t> TriggerWait;
// A run started by the GO-Line is going on; its status step watches the line.
extern std::atomic<uint32_t> GoStartActive;
// The module's temperature, or its scalers, are to be read on its Fifo Watch thread.
extern std::atomic<uint32_t> TempReadRequest[kMaxModules];
extern std::atomic<uint32_t> ScalerReadRequest[kMaxModules];
// 0 none, 1 an input-delay or offset calibration is pending or running, or the USB3 controller
// firmware is being written; 2 the calibration by measurement runs its own start and halt.
// Acquisition commands are refused while it is not 0.
extern std::atomic<uint32_t> CalibBusy;
// Real time in seconds at which the real-time preset stops the module's run.
extern std::atomic<double> RealTimeLimit[kMaxModules];
// The last sampled GO-Line level of module A: 0 or 16.
extern std::atomic<uint32_t> GoLineLevel;
// Set when a falling edge of the GO-Line stopped the modules of a system.
extern std::atomic<uint32_t> GoLineStopped;

// A trigger poll asked for by a readout thread, or a GO-Line edge found by the watch of a run,
// waits in the main window's job queue: no second one is posted meanwhile.
extern std::atomic<uint32_t> TriggerPollPending;
extern std::atomic<uint32_t> GoLineEdgePending;
// Trigger polls made (the main loop's polling mode is seen by it).
extern std::atomic<uint64_t> TriggerPollCount;

// The claim of a module's stop: StopModule takes it with one compare-exchange before it touches
// the hardware, so that of two threads stopping a module at once only one does; released on the
// retry path, cleared with ModuleStopped for a start (ResetModuleStop).
extern std::atomic<uint32_t> StopClaim[kMaxModules];

// The module's data blocks go to the data-block handler one at a time under this lock (its
// Buffer Write thread). An erase of the module's spectra during its run takes it as well, so
// that the erase falls between two blocks: no block's counts are half cleared, and the module's
// starts are taken and cleared where the decoded stream stands.
std::timed_mutex& DecodeLock(int module);

// The module programmed for a run or a cycle (SetModuleHardware), counted. The finish of a stop
// that paused with messages flowing compares it: a module programmed again meanwhile belongs to
// the next run, which the finish must not touch.
extern std::atomic<uint32_t> ModuleProgramCount[kMaxModules];

// The part of the run (RunControl's Generation) that the module's readout belongs to: taken when
// its threads start and at each restart of a sequential cycle; the readout's end notice carries
// it in its lParam.
extern std::atomic<uint32_t> ReadoutGeneration[kMaxModules];

// Every flag back to 0 (tests, and a server that starts afresh).
void ClearRunFlags();
