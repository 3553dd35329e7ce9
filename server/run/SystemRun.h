// Run control: the start, continue, halt and end of the measuring systems, their presets, and
// the calibrations that run a measurement. The shell's commands and the settings dialogs call
// these on the user-interface thread.
#pragma once

#include <cstdint>

// Start (0) or continue (1) of system 1..4: presets, file names, list files, programming,
// readout, and the launch (at once, or at the GO-Line edge while TriggerWait is set). True when
// a run began: a module of the system measures, a replay runs, or the start waits for the
// GO-Line; false when the start ended before (a question declined, a list file that could not
// be opened, no readout).
bool StartSystem(int system, int continueFlag);
// The files of a start of system 1..4, made before anything of the run is erased: the names
// advanced and made as the start makes them, an existing list file overwritten only after the
// user's Yes, and every list file the run will write found writable. False when the start must
// not begin (the user declined, or the reason was shown); true keeps the names for the
// StartSystem (system, 0) that follows, until a Halt of the system.
bool PrepareStartFiles(int system);
bool ContinueSystem(int system);
// Prepares every module of system 1..4 and starts their readout threads: 1 when the readout
// of at least one module started, 0 otherwise (then none of the system's readout buffers is
// left).
int StartSystemModules(int system, int continueFlag);
// The list files opened, the modules armed and launched: 0, or 1 when a list file cannot be
// prepared (nothing of the system is armed then and its readout is ended).
int LaunchSystemModules(int system, int continueFlag);
// The Halt of system 1..4: the first call stops its modules, a further call forces the end.
void HaltSystem(int system);
// The end of a module's run once its readout has drained (WM_COMMAND 830, 831, 832, 829, whose
// lParam is the part of the run the readout belonged to; 0: the current part). The notice of an
// earlier part, or of a part that has ended, does nothing. What may ask the user (the save at
// the halt, the end-of-run lines, a control file that waits) is queued as a run-end operation.
void FinishModule(int module, uint32_t part = 0);
// Whether a continue of system 1..4 has a run to continue: no module of the system had counts
// of its run thrown away by a layout since (RunControl::CountsLost), and with list files on,
// every present module of the system has the list file of a run that a start began.
bool ContinuePossible(int system);
// The first module (0..3) whose system is `system`, or -1 when the system has none.
int FirstModuleOfSystem(int system);
// The presets left for a start or continue of the module, asking before one that is reached
// runs again: 0 go on, 1 the user declined.
int CheckPresetsOnContinue(int module);

// What the hardware input-delay calibration did: none began (an absent module, a calibration
// already running, or a module that measures, reads out or has readout threads), it took the
// module's result, or it ran without a result it could take (the module reported an error or
// was not ready, or the delays spread too wide): the message has said which.
enum DelayCalibResult : int { DelayCalibNone = 0, DelayCalibDone = 1, DelayCalibFailed = 2 };
// Hardware input-delay calibration, done when it returns.
int CalibrateDelays(int module);
// The input-delay calibration by a measurement (a timer job): 1 when other modules' requests
// remain.
int CalibrateDelaysByRun(int module);
// The offset calibration by its control files (a timer job); 0.
int CalibrateOffsets(int module);

// The calibrations' pure parts.
// Sets the "sweepmode" disable bits of the inputs that the module does not have (input k is
// bit 15 + k).
uint32_t DisableMissingInputs(int module, uint32_t mode);
// The module's delay scale: delay words and reported values are 2^shift taps per step.
int DelayScaleShift(int module);
// The calibration by a measurement: the delay byte of an input whose pulses peaked at `peak`
// (the reported value (10 - peak) x 2^shift in `reported`), and the four delay words of the
// eight inputs' bytes by model (models 4 and 5 start with input 1, model 6 with input 2; the
// low byte of word 0 is 0).
uint8_t DelayByteOfPeak(int peak, int shift, int* reported);
void PackDelayBytes(int model, const uint8_t bytes[8], uint16_t words[4]);
// The display program's spectrum n: the channel of its first maximum minus half its channel
// count; 0 when it is empty, all zero or of an impossible size.
int FindPeakOffset(int n);
