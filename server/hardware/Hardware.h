// What the rest of the server calls in the module hardware, acquisition control and readout.
#pragma once

#include <atomic>
#include <cstdint>

#include "DeviceFunctions.h"
#include "FirmwareUpdate.h"
#include "HardwareStartup.h"
#include "HardwareState.h"
#include "ModuleProgram.h"
#include "ModuleRecord.h"
#include "Readout.h"
#include "RefClock.h"
#include "RegisterMutex.h"
#include "RunClock.h"
#include "RunFlags.h"
#include "SettingsRecords.h"
#include "TimeBase.h"
#include "TimePatch.h"
#include "UsbLibrary.h"
#include "UsbTransport.h"

// The trigger poll of the GO-Line (module A): takes TriggerWait and clears it in one exchange.
void PollDigInputs();

// Device functions, PLL and calibrations that the control language runs.
void SoftwareStart(int module);               // one pulse of the software start bit
void PulseDacs(int module);                   // one calibration pulse on every input
uint16_t SetupPll(int module, int mhz);       // the PLL for a reference of `mhz` MHz
void PulseDigOut(int ms);                     // dig output bit 3 of module A toggled for `ms`
void WaitDigInputOff(int module, int ms);     // waits up to `ms` for input bit 7 to go off
int SetDigOutByte(int module, uint32_t word); // output byte | mask << 8; the input byte
int WriteFirmwareFile(const char* fileName, void* dialog); // controller image into module A; 0 or -1

// Runs: the data blocks of a module, its stop in hardware (SystemRun.h starts and ends runs).
void HandleDataBlock(int module, const void* buffer, uint32_t bytes);
void StopModule(int module);
// Stops the modules of the bit set (bit m: module m) together: with the other modules of their
// systems when "any preset stops all" is on.
void StopModulesTogether(uint32_t modules);
void WriteListTrailer(int module);

// Readout threads and buffers of a module.
int CreateReadoutBuffers(int module);                 // 0 created, 1 failed (after its message)
int StartReadoutThreads(int module, int continueFlag); // 0 running or none needed, 1 failed
void FreeReadoutBuffers(int module);
// True from the creation of the module's readout threads until both have been joined: until
// then the module may decode, and the evaluation tables it uses stay in place.
bool ReadoutThreadsExist(int module);
