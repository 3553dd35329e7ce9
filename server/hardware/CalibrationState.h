// The state of the input-delay and offset calibrations, in one place for the hardware delay
// calibration, the calibration by a measurement and the offset calibration (their code is in
// run/; the module programming reads this state). The per-module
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


// The hardware delay words that the interactive calibration measured before its run, for the
// edit dialog (the module's own values).
extern uint16_t HardwareDelayWords[4][4];
// The least counts the peak of an input's calibration pulses must hold for the measurement to
// count.
inline constexpr uint32_t kMinPeakCounts = 10;

// Offset calibration: the time a stage waits for the display program's spectrum before it gives
// up, in ms.
inline constexpr int64_t kOffsetWaitMs = 60000;
