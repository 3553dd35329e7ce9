// A module's settings turned into register values: the programming before a run, the per-run
// preparation (counters, control value, FIFO reset), arming and disarming, the counter presets,
// and the status poll of its registers.
#pragma once

#include <cstdint>

// Programs every run register of the module from its settings; leaves it stopped. 0.
// (The second argument is not used.)
int SetModuleHardware(int module, int flags);
// Prepares the control and counter registers of a run; the armed control value is kept in the
// control copy for ArmModule.
void SetupModuleCounters(int module);
// Empties the module's FIFO and resets its memory; then polls its status.
void ResetModuleFifo(int module);
// Starts the acquisition: the presets loaded, the armed control value written last.
void ArmModule(int module);
// Stops the acquisition (control register only). Without the register semaphore StopRetry
// is set and nothing is written.
void DisarmModule(int module);
// The real-time and live-time presets in counter ticks to registers 0x25..0x2A. 0.
int WriteCounterPresets(int module);
// Status copies, latched 48-bit counters and FIFO level of the module; the status of the last
// read, 0 when the register semaphore stayed busy (100 waits of 1 ms).
int ReadModuleStatus(int module);
// The bytes a FIFO reset drains at most from the module's memory (its size).
uint64_t FifoDrainLimit(int module);
