// The GO-Line trigger of system 1 (module A): the trigger poll, the edge handler and the watch
// of a run the line started. Starts, launches and stops are made on the user-interface thread
// only; a readout thread asks for them through the main window's job queue.
#pragma once

#include <cstdint>

// A change of the sampled GO-Line level (0 active, 16 inactive): falling, the system is launched;
// rising, its modules are stopped and the end of the run arms the wait again. User-interface
// thread only.
void DigInputEdge(uint32_t previous, uint32_t next, uint32_t mask, int system);
// The watch of a run started by the GO-Line, from module A's status step (its Fifo Watch
// thread): a change of the level is handed to the main window, one at a time.
void WatchGoLine();
// The trigger poll that a readout thread is due to run: one request is handed to the main
// window (none while one is pending), which polls when the wait is still armed.
void RequestTriggerPoll();

// Tests: called with "start" before the trigger poll starts system 1 and with "launch" before
// an edge launches it, on the thread that does it.
extern void (*GoLineActionHook)(const char* action);
