// What the rest of the server calls in the module hardware, acquisition control and readout.
#pragma once

#include <atomic>
#include <cstdint>

#include "DeviceFunctions.h"
#include "FirmwareUpdate.h"
#include "GoLine.h"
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

// Hardware input-delay calibration; 0.
int CalibrateDelays(int module);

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
int CalibrateDelaysByRun(int module);         // 1 when other modules' requests remain

// Runs.
// Start (0) or continue (1) of system 1..4: presets, file names, list files, programming,
// readout, and the launch (at once, or at the GO-Line edge while TriggerWait is set). True when
// a run began: a module of the system measures, a replay runs, or the start waits for the
// GO-Line; false when the start ended before (a question declined, a list file that could not
// be opened, no readout).
bool StartSystem(int system, int continueFlag);
bool ContinueSystem(int system);
// The list files opened, the modules armed and launched: 0, or 1 when a list file cannot be
// prepared (nothing of the system is armed then and its readout is ended).
int LaunchSystemModules(int system, int continueFlag);
// The Halt of system 1..4: the first call stops its modules, a further call forces the end.
void HaltSystem(int system);
// The end of a module's run once its readout has drained (WM_COMMAND 830, 831, 832, 829).
void FinishModule(int module);
// The first module (0..3) whose system is `system`, or -1 when the system has none.
int FirstModuleOfSystem(int system);
void HandleDataBlock(int module, const void* buffer, uint32_t bytes);
void StopModule(int module);
// The offset calibration by its control files (a timer job); 0.
int CalibrateOffsets(int module);
// The presets left for a start or continue of the module, asking before one that is reached
// runs again: 0 go on, 1 the user declined.
int CheckPresetsOnContinue(int module);
void WriteListTrailer(int module);

// Readout threads and buffers of a module.
int CreateReadoutBuffers(int module);                 // 0 created, 1 failed (after its message)
int StartReadoutThreads(int module, int continueFlag); // 0 running or none needed, 1 failed
void FreeReadoutBuffers(int module);
// True from the creation of the module's readout threads until both have been joined: until
// then the module may decode, and the evaluation tables it uses stay in place.
bool ReadoutThreadsExist(int module);
