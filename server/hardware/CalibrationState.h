// The state of the input-delay and offset calibrations, in one place for the hardware delay
// calibration, the calibration by a measurement and the offset calibration (their code is in
// run/; the module programming reads this state). The per-module
// edit-after-calibration flag is the ModuleRecord's CalibByUser.
#pragma once

#include <atomic>
#include <cstdint>

// Bits of a module's calibration request word (ModuleRecord::CalibRequest): bit 0 an input-delay
// calibration by a measurement is wanted (the word is 2 while it runs), bit 2 the offset
// calibration. Bit 5 marks a delay calibration that a switch of the time base asked for: it
// waits for the next start of the module's system, which runs it before the run begins (a
// calibration lays the spectra out anew and erases its system, which a start does anyway; a
// switch by a loaded file or a replay thus keeps what it loaded).
inline constexpr uint32_t kCalibRequestDelay = 1u << 0;
inline constexpr uint32_t kCalibRequestOffset = 1u << 2;
inline constexpr uint32_t kCalibRequestAtStart = 1u << 5;
inline constexpr uint32_t kCalibRequestRunning = 2;

// CalibrateDelays runs (a second call returns at once).
extern std::atomic<uint32_t> HwCalibRunning;
// The calibration by a measurement runs: the programming leaves input control bit 15 clear and
// the threshold writer leaves the calibration pulses on.
extern std::atomic<uint32_t> MeasureCalibRunning;
// User-interface thread: the input-delay calibration by a measurement runs as one operation
// (Operations.h) from its first change of the settings until every one is back; no pause of a
// dialog it opens lets another operation in meanwhile.
extern uint32_t CalibrationHoldsGate;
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
