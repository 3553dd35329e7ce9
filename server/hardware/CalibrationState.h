// The state of the input-delay and offset calibrations, in one place for the hardware delay
// calibration, the calibration by a measurement and the offset calibration. The per-module
// edit-after-calibration flag is the ModuleRecord's CalibByUser.
#pragma once

#include <atomic>
#include <cstdint>

// CalibrateDelays runs (a second call returns at once).
extern std::atomic<uint32_t> HwCalibRunning;
// The calibration by a measurement runs: the programming leaves input control bit 15 clear and
// the threshold writer leaves the calibration pulses on.
extern std::atomic<uint32_t> MeasureCalibRunning;
// The offset calibration's stage marker (0, 1 or 2) and its nine results.
extern int32_t OffsetStage;
extern int32_t OffsetResults[9];

// Sets the "sweepmode" disable bits of the inputs that the module does not have (input k is
// bit 15 + k).
uint32_t DisableMissingInputs(int module, uint32_t mode);
// The module's delay scale: delay words and reported values are 2^shift taps per step.
int DelayScaleShift(int module);

// The calibration by a measurement, its pure parts: the delay byte of an input whose pulses
// peaked at `peak` (the reported value (10 - peak) x 2^shift in `reported`), and the four delay
// words of the eight inputs' bytes by model (models 4 and 5 start with input 1, model 6 with
// input 2; the low byte of word 0 is 0).
uint8_t DelayByteOfPeak(int peak, int shift, int* reported);
void PackDelayBytes(int model, const uint8_t bytes[8], uint16_t words[4]);
// The hardware delay words that the interactive calibration measured before its run, for the
// edit dialog (the module's own values).
extern uint16_t HardwareDelayWords[4][4];
// The least counts the peak of an input's calibration pulses must hold for the measurement to
// count.
inline constexpr uint32_t kMinPeakCounts = 10;

// The display program's spectrum n: the channel of its first maximum minus half its channel
// count; 0 when it is empty, all zero or of an impossible size.
int FindPeakOffset(int n);
// Offset calibration: the time a stage waits for the display program's spectrum before it gives
// up, in ms.
inline constexpr int64_t kOffsetWaitMs = 60000;
