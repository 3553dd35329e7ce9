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
