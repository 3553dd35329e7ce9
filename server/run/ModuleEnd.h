// The end of a module's run part: the restart of a sequential-cycles run for its next cycle
// block or sequence, the stop time in a spectrum's comment, and the stop state cleared for a
// start.
#pragma once

// 1 when the module was restarted for a further cycle or sequence, 0 when its run is over.
// Runs on the user-interface thread; the Fifo Watch thread asks for it there.
int RestartModuleCycle(int module);
// " - hh:mm:ss.mmm " of the local time into comment line 0 of spectrum m behind the start stamp.
void WriteStopTime(int module);
// Clears the stop state of a module for a start: ModuleStopped, FinalReadPending, StopRetry
// and the claim of its stop.
void ResetModuleStop(int module);
