// The per-run evaluation state that the event decoders read and advance. It is prepared on
// the user-interface thread before a module's readout threads start (or before a replay's
// timer runs); during the run only the decoding thread of a module changes the entries of that
// module and of its input spectra, without locks. Fields that another thread changes while a
// block is decoded (the erase of a spectrum, a halt, the preparation) are relaxed atomics:
// a plain load on the hardware, and no data race for the compiler.
#pragma once

#include <atomic>
#include <cstdint>

#include "SettingsRecords.h"

// Four modules of eight inputs.
inline constexpr int kInputSpectra = kMaxModules * kMaxInputs;
// Entries of the stop buffers, the reference ring and the sweep-slot tables.
inline constexpr int kSlotCount = 65536;
// The per-sweep evaluation keeps 16 spectrum bits per slot (the high 16 bits are the epoch),
// so only spectra 0..15 can take part in it.
inline constexpr int kSlotSpectra = 16;

// An atomic on a cache line of its own. The entries of the input spectra of the modules lie
// side by side (index m + i x modules), and each module's decoding thread writes its own for
// every event: packed, four decoders would keep taking the same line from each other.
template <typename T>
struct alignas(64) OwnLine : std::atomic<T> {
    using std::atomic<T>::operator=;
    constexpr OwnLine() noexcept : std::atomic<T>(T{}) {}
};

struct EvalState {
    // --- Per module ---------------------------------------------------------------------
    uint32_t FoldOn[kMaxModules] = {};        // channels are folded into the spectrum range
    int64_t FoldLimit[kMaxModules] = {};      // periods x range; at or above: dropped (64-bit)
    uint32_t FoldLimit32[kMaxModules] = {};   // the same for the 32-bit decoders (compared signed)
    uint32_t Interleaved[kMaxModules] = {};   // folded channels interleave the two sweep halves
    uint32_t TimeDiffMode[kMaxModules] = {};  // sweepmode bit 0: stops against references
    uint32_t SeqCycles[kMaxModules] = {};     // (sweepmode & 6) == 4: cycles stepped by presets
    uint32_t RefWaiting[kMaxModules] = {};    // no reference yet: stop events are only buffered
    uint32_t RefCode[kMaxModules] = {};       // input code of the reference events
    std::atomic<uint32_t> StartPresetOn[kMaxModules] = {}; // starts preset armed ("prena" bit 4)
    uint32_t FirstChanOffset[kMaxModules] = {};   // time bins subtracted (32-bit decoders)
    uint64_t FirstChanOffset64[kMaxModules] = {}; // the same for the 64-bit decoders
    uint64_t TimeMask64[kMaxModules] = {};    // input code, edge and time field of the format
    uint32_t TimeMask[kMaxModules] = {0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF};
    uint32_t EventWidth[kMaxModules] = {4, 0, 0, 0}; // bytes per event word
    // Cleared by a decoder when a preset stops the module inside a block; set again by the
    // preparation (another thread).
    std::atomic<uint32_t> AcceptEvents[kMaxModules] = {1, 1, 1, 1};
    // A preset of the run was reached: 0 not yet, 1 the module's stop is due, 2 the stop was
    // carried out. The decoders record a preset once and call StopModule once, after the
    // block, never per event (StopModule may wait seconds for the register semaphore and
    // leaves the module unmarked when it times out). Cleared by the preparation of a start or
    // replay start.
    std::atomic<uint32_t> PresetStop[kMaxModules] = {};
    // Sequential cycles: first channel of the current cycle block, blocks done in this
    // sequence, sequences done. Stepped by the decoder, cleared by the erase.
    std::atomic<uint32_t> CycleOffset[kMaxModules] = {};
    std::atomic<int32_t> CycleCount[kMaxModules] = {};
    std::atomic<int32_t> SequenceCount[kMaxModules] = {};
    uint32_t IsumPairs[kMaxModules] = {};     // bits 0..2: interleaved pairs 1..3 configured
    int32_t IsumMaxDist1[kMaxModules] = {};   // largest distances of pairs 1..3 (time units)
    int32_t IsumMaxDist2[kMaxModules] = {};
    int32_t IsumMaxDist3[kMaxModules] = {};
    int32_t IsumMaxDist4[kMaxModules] = {};   // ... and of the reference pair
    uint32_t RefRingIndex[kMaxModules] = {};  // next write position in RefRing
    // Grows by 65536 at every wrap of RefRingIndex. One entry per input spectrum: the
    // preparation of module m clears those of its inputs, the decoders use entry m.
    uint64_t RefRingBase[kInputSpectra] = {};
    uint32_t RefPairIndex[kMaxModules] = {};  // reference whose pair state is decided next
    // The sweep slot last handed to the evaluation (or found stale); -1 while the slot
    // numbers wrap from 65535 to 0.
    int32_t LastSlot[kMaxModules] = {};

    // --- Per input spectrum (index m + i x modules) -------------------------------------
    uint32_t* WritePtr[kInputSpectra] = {};   // counts + CycleOffset; null: not histogrammed
    std::atomic<uint32_t> RoiPresetOn[kInputSpectra] = {}; // the input's ROI preset is armed
    // ROI sum at which the armed ROI preset of the sweep-counter decoders fires (loops A and
    // C): set by the preparation of a start to the run's base plus "evpreset=", raised by
    // "evpreset=" at every fire. Only the module's decoding thread changes it during a run.
    double RoiPresetLimit[kInputSpectra] = {};
    uint32_t EdgeHalves[kInputSpectra] = {};  // pulse width, cycles 2: falling edges to half 2
    uint32_t WidthRows[kInputSpectra] = {};   // pulse width, cycles > 2: the width picks the row
    uint32_t BinShift[kInputSpectra] = {};    // rounding right shift of the time
    uint32_t SlotMinChannel[kInputSpectra] = {}; // lowest channel the per-sweep collection takes
    uint32_t PairMode[kInputSpectra] = {};    // edge mode 3: leading and trailing edge paired
    double PairFactor[kInputSpectra] = {};    // 1 / (1 + (cftfak & 0xFFFF) / 256)
    int32_t PairMaxWidth[kInputSpectra] = {}; // cftfak >> 16: wider pulses are dropped
    uint32_t InvertEdge[kInputSpectra] = {};  // the edge bit of the input's words is inverted
    uint32_t RefEdge[kInputSpectra] = {};     // edge value (0 or 0x10) of a reference word
    uint32_t LeadPending[kInputSpectra] = {}; // a leading edge waits for its trailing edge
    int64_t LeadTime[kInputSpectra] = {};     // its time (or time difference)
    // Sweep-counter unwrapping; cleared by the erase while the module runs.
    OwnLine<uint64_t> SweepEpoch[kInputSpectra] = {}; // added to the raw sweep counter
    OwnLine<uint32_t> LastRawSweep[kInputSpectra] = {};
    OwnLine<uint64_t> Sweep[kInputSpectra] = {};      // current unwrapped sweep number
    uint32_t SweepHigh[kInputSpectra] = {};   // a wrap was counted, not yet out of the 1st quarter
    uint32_t SlotBit[kInputSpectra] = {};     // the input's bit in the sweep slots, 0: not collected
    uint32_t SwBit[kInputSpectra] = {};       // the input's bit for the sweep-history spectra

    // --- Large tables, allocated at a start and kept (null while absent) -----------------
    uint64_t* StopBuffer[kMaxModules][kMaxInputs] = {}; // masked stop words of input slot i
    uint32_t StopCount[kMaxModules][kMaxInputs] = {};   // words in StopBuffer, 0..65536
    uint64_t* RefRing[kMaxModules] = {};      // times of the reference events
    uint64_t* RefPairSum[kMaxModules] = {};   // per reference: its time + its partner's time
    int32_t* RefPairState[kMaxModules] = {};  // per reference: 1 partner found, -1 none, 0 open
    // Sweep slots of module m, indexed by the sweep number modulo 65536:
    uint32_t* SlotInputs[kMaxModules] = {};   // spectrum bits with an event in the slot
    uint32_t* SlotTag[kMaxModules] = {};      // high 16 bits the epoch, low 16 the bits seen or passed
    uint32_t* SlotFirst[kInputSpectra] = {};  // per base spectrum: its first channel in each slot
    uint32_t* SlotS[kMaxModules] = {};        // raw S field of the slot
    uint32_t* SlotTime[kMaxModules] = {};     // reference time of the slot, shifted
    uint32_t SlotCount = kSlotCount;
};

// The one evaluation state of the server.
extern EvalState gEval;
