// The values of the current run of each module and spectrum: input masks and offsets, preset
// bases, run clocks and the state of a sequential-cycles run. Plain globals shared with the
// readout threads and the decoders; the fields that the decoding thread and the
// user-interface thread both change during a run are relaxed atomics.
#pragma once

#include <atomic>
#include <cstdint>

#include "SettingsRecords.h"

struct RunControl {
    uint32_t InputMask[kMaxModules] = {};     // inputs the decoders histogram: bit k-1 input k,
                                              // bit 7 the start channel
    uint32_t PlanInputMask[kMaxModules] = {}; // the same for the evaluation plan
    int32_t InputOffset[kMaxInputs] = {};     // by input k-1: (k - 1) x number of modules
    // (inputs - 1) x number of modules: offset of the module's start-channel spectrum.
    int32_t LastInputOffset[kMaxModules] = {};
    uint32_t PresetScaled[kMaxModules] = {};  // the preset counts the whole sequential run
    double SweepBase[kMaxModules] = {};       // sweeps already counted when this run began
    // The starts preset's limit: starts at which it is reached (formats without sweep counter),
    // or the sweep number beyond which the module is stopped (formats with sweep counter).
    // Set by the preparation; lowered by the decoding thread when an ROI preset is reached,
    // while a halt may change the preset from the user-interface thread.
    std::atomic<double> StartsLimit[kMaxModules] = {};
    double RoiPresetBase[kMaxSpectra] = {};
    double RealTimeBase[kMaxModules] = {};
    int64_t RunStartClock[kMaxModules] = {};   // run clock (RunClockMs) at the launch
    int64_t CycleStartClock[kMaxSpectra] = {}; // run clock of the last ROI-rate computation
    // Real time in seconds of the run's completed intervals, counted from the last erase: below 0
    // by the time of the interval going on when an erase fell into it (see RealTime.h).
    double AccumRealTime[kMaxModules] = {};
    // Seconds of the current part of the run that erases took from the shown real time: the
    // real-time preset still measures them, so that an erase never moves the run's end. Set by
    // the erase on the user-interface thread, read by the readout threads, cleared when a part
    // begins.
    std::atomic<double> ErasedRealTime[kMaxModules] = {};
    // 1 while further cycles or sequences of a sequential-cycles run follow; set by the
    // decoder, cleared by a halt.
    std::atomic<uint32_t> InSequence[kMaxModules] = {};
    // Starts, sweeps, ROI sum or real time of the completed parts of a sequential run; added to
    // by the decoder, cleared by the erase and the halt.
    std::atomic<double> SequenceSum[kMaxModules] = {};
    uint32_t BaseNameAdvanced = 0;
    // 1 when a layout made a section of the module's spectra (or of a derived spectrum of its
    // system 1) anew that held counts: a continue would add to counts that are gone while the
    // run's sweeps and time count on, so it is refused. Set by the layout, cleared by an erase
    // of the module's spectra (every start erases them); user-interface thread only.
    uint32_t CountsLost[kMaxModules] = {};
    // The part of the run each module is in: raised at every start of its readout (a start or a
    // continue), at every restart of a sequential cycle and at a replay's start. A run event
    // carries the part it belongs to; that of an earlier part, or of a part that has ended,
    // does nothing. Written on the user-interface thread, read by the readout threads.
    std::atomic<uint32_t> Generation[kMaxModules] = {};
    std::atomic<uint32_t> EndedGeneration[kMaxModules] = {};
    // The list file of the module's last run, which a continue writes on (set by a start).
    char RunListFile[kMaxModules][256] = {};
    // During a replay: the counter registers (bit n for register n, see RecordedCounter) whose
    // values the list file has given so far in this run, and the real time in seconds the last
    // real-time counter gave. A replayed run takes its real time and sweeps from them rather
    // than from the time the replay takes. Set by the decoding (on the user-interface thread
    // in a replay), cleared by the replay's start, read by the status.
    std::atomic<uint32_t> RecordedCounters[kMaxModules] = {};
    std::atomic<double> RecordedRealTime[kMaxModules] = {};
    // During a replay: the recording's readings of its counters (real time in seconds, sweeps),
    // each counting from 0 again in every part of a run that was halted and continued. The
    // reading coming in, one counter word at a time (ReadingSeen: bit 0 its real time, bit 1 its
    // sweeps have come); the last whole reading of the part being replayed; whether the module
    // wrote readings into its stream ("streamstatus=" of the file's header: they count on within
    // a part) or only in its trailers (every reading ends a part); and the sweeps the readings
    // gave the replayed run so far (of the whole recording, or of the range replayed).
    std::atomic<double> ReadingTime[kMaxModules] = {};
    std::atomic<double> ReadingSweeps[kMaxModules] = {};
    std::atomic<uint32_t> ReadingSeen[kMaxModules] = {};
    std::atomic<double> LastReadingTime[kMaxModules] = {};
    std::atomic<double> LastReadingSweeps[kMaxModules] = {};
    std::atomic<uint32_t> ReadingsInStream[kMaxModules] = {};
    std::atomic<double> RecordedSweeps[kMaxModules] = {};
};

// The bits of RecordedCounters: the counter registers of real time, live time and sweeps, and
// Ignored, set by the start of a replay of a range of sweeps, whose counters are those of the
// whole recording: their sweeps and live time do not stand for the replayed run, and its real
// time is the readings' time over the range's sweeps (between readings in proportion to the
// sweeps); RealTime stays clear while no reading reached into the range.
namespace RecordedCounter {
inline constexpr uint32_t RealTime = 1u << 6;
inline constexpr uint32_t LiveTime = 1u << 7;
inline constexpr uint32_t Sweeps = 1u << 8;
inline constexpr uint32_t Ignored = 1u << 31;
} // namespace RecordedCounter

extern RunControl gRun;

// A new part of module m's run begins: its number.
inline uint32_t BeginRunPart(RunControl& run, int m)
{
    run.ErasedRealTime[m].store(0.0, std::memory_order_relaxed);
    return run.Generation[m].fetch_add(1, std::memory_order_relaxed) + 1;
}
// The module's current part has not ended yet.
inline bool RunPartOpen(const RunControl& run, int m)
{
    return run.Generation[m].load(std::memory_order_relaxed) != run.EndedGeneration[m].load(std::memory_order_relaxed);
}
// Ends the module's part `part` (0: the current one): false when it is not the current part or
// has ended already, so that every event of a part acts once.
inline bool EndRunPart(RunControl& run, int m, uint32_t part)
{
    const uint32_t current = run.Generation[m].load(std::memory_order_relaxed);
    if (part == 0) part = current;
    if (part != current || run.EndedGeneration[m].load(std::memory_order_relaxed) == part) return false;
    run.EndedGeneration[m].store(part, std::memory_order_relaxed);
    return true;
}

// The spectrum offset of every input for `modules` modules: input k of module m histograms
// into spectrum m + InputOffset[k - 1] = m + (k - 1) x modules. Set by every start.
inline void SetInputOffsets(RunControl& run, int modules)
{
    for (int k = 0; k < kMaxInputs; ++k) run.InputOffset[k] = k * modules;
}
