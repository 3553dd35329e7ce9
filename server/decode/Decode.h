// The routines that the event decoders share: counter words in the stream, the stop buffers
// of the time-difference mode, the per-sweep collection for the derived spectra and the
// stepping of sequential cycles. All run on the thread that decodes the module (the module's
// "Buffer Write" thread, or the user-interface thread in replay), take no lock, allocate
// nothing and report nothing.
#pragma once

#include <cstdint>

#include "EvalState.h"
#include "Evaluation.h"

// --- Counter words ---------------------------------------------------------------------------
// Keep a counter word in the module's record; while a list file is replayed, also put the
// value where the live readout would have put it (scaler block, real and live time).
void DecodeCounterWord32(int module, uint32_t word); // codes 1 (low 24 bits) and 2 (high)
void DecodeCounterWord64(int module, uint64_t word); // code 1, value in bits 8..63

// --- Time-difference stop buffers -------------------------------------------------------------
// Block counters of the decoder (ROI events and events added), one per input slot.
using SlotCounters = uint32_t[8];

// Appends a masked stop word to the buffer of its input (KORV/DUZIR1 numbering; the A form:
// VEROR). 1 when the buffer has become full (65536 words): the caller flushes before it offers
// another word. A code without buffer, an input whose InputMask bit is clear, or a buffer
// never allocated keeps nothing (0).
int BufferStopEvent(int module, int code, uint64_t word);
int BufferStopEventA(int module, int code, uint64_t word);
// Histograms one buffered word of spectrum `spectrum` against reference time `ref`. 1 when it
// lies beyond the sweep of that reference, else 0.
int AddBufferedEvent(int module, int spectrum, uint64_t word, uint64_t ref, uint32_t* nroi, uint32_t* ntot);
// Histograms every enabled buffer against `ref` and empties it; a buffer's walk ends at its
// first word beyond the sweep, and that word and the rest are dropped. The walk over the
// buffer of input code 9 first settles the reference pair of the interleaved sums.
void FlushStopBuffers(int module, uint64_t ref, SlotCounters nroi, SlotCounters ntot);
void FlushStopBuffersA(int module, uint64_t ref, SlotCounters nroi, SlotCounters ntot);
// Histograms buffer `slot` against `ref`; the words from the first one beyond the sweep on
// stay (moved to the front) for the next reference.
void FlushStopBuffer(int module, int slot, uint64_t ref, uint32_t* nroi, uint32_t* ntot);
// One per partner input of the interleaved sums: STOP2..STOP7 (slots 1..6) in KORV/DUZIR1
// numbering, STOP3..STOP8 (slots 2..7) in VEROR numbering.
void FlushStopBuffer2(int module, uint64_t ref, uint32_t* nroi, uint32_t* ntot);
void FlushStopBuffer3(int module, uint64_t ref, uint32_t* nroi, uint32_t* ntot);
void FlushStopBuffer4(int module, uint64_t ref, uint32_t* nroi, uint32_t* ntot);
void FlushStopBuffer5(int module, uint64_t ref, uint32_t* nroi, uint32_t* ntot);
void FlushStopBuffer6(int module, uint64_t ref, uint32_t* nroi, uint32_t* ntot);
void FlushStopBuffer7(int module, uint64_t ref, uint32_t* nroi, uint32_t* ntot);
void FlushStopBufferA3(int module, uint64_t ref, uint32_t* nroi, uint32_t* ntot);
void FlushStopBufferA4(int module, uint64_t ref, uint32_t* nroi, uint32_t* ntot);
void FlushStopBufferA5(int module, uint64_t ref, uint32_t* nroi, uint32_t* ntot);
void FlushStopBufferA6(int module, uint64_t ref, uint32_t* nroi, uint32_t* ntot);
void FlushStopBufferA7(int module, uint64_t ref, uint32_t* nroi, uint32_t* ntot);
void FlushStopBufferA8(int module, uint64_t ref, uint32_t* nroi, uint32_t* ntot);

// --- Interleaved pair sums (ISUM) -----------------------------------------------------------
// Loop B of the decoder of time differences in Endless mode offers a stop event that it has
// matched to reference j of the ring: code 9 settles the reference pair; an event of the pairs
// 10/11, 12/13, 14/15 whose pair is configured is held in its stop buffer while the reference
// pair is open, and once it is found looks for its partner in the partner's buffer, counts the
// pair in the pair spectrum and flushes the partner's buffer against the reference (into the
// block counters of the partner's slot). 1 when the event is held (the decoder ends the word),
// 0 when the decoder goes on with it. t is the event's time, w its masked word. The A form
// follows the VEROR numbering.
int PairIsumEvent(int module, uint32_t j, int code, int64_t t, uint64_t w, SlotCounters nroi, SlotCounters ntot);
int PairIsumEventA(int module, uint32_t j, int code, int64_t t, uint64_t w, SlotCounters nroi, SlotCounters ntot);

// --- Multi-input sweep matching ---------------------------------------------------------------
// Files the first channel of input spectrum `spectrum` (0..15) in sweep slot `slot` (the sweep
// number modulo 65536) and hands on every slot that is complete or more than 10 sweeps old.
void CollectSweepEvent(uint16_t channel, int spectrum, int slot);
// The same for a caller that knows the sweep number the event was unwrapped to, which
// CollectSweepEvent reads from the spectrum's current sweep.
void CollectSweepEventAt(uint16_t channel, int spectrum, int slot, uint64_t sweep);
// Hands slot `slot` of `module` to the evaluation of the derived spectra and clears it.
void FlushSweepSlot(int slot, int module);
// The same matching for one decoded block of `module` in its faster form: the module's tables,
// the spectra's slot bits and the plan's steps taken once for the block (they do not change
// while the module decodes), each completed slot evaluated on those steps (EvaluateSteps).
struct SweepCollector {
    bool on;
    int m;
    const EvalPlan* plan;
    uint32_t* tag;
    uint32_t* inputs;
    uint32_t slotMask;
    bool ready[kSlotSpectra];        // a spectrum of the module, with its table and bit
    uint32_t* first[kSlotSpectra];
    uint32_t bit[kSlotSpectra];
    uint32_t minChannel[kSlotSpectra];
    int nbase;                       // input spectra whose first channels a slot hands on
    int parts;                       // ... of which those with a slot bit and table:
    int8_t part[kSlotSpectra];
    const uint32_t* sTable;          // the S values, where the plan has scaler spectra
    const uint32_t* tofTable;        // the reference times, where it has a TOF spectrum
    EvalSteps steps;
};
void OpenSweepCollector(SweepCollector& collector, int module, const EvalPlan& plan);
// CollectSweepEvent of an event unwrapped to `sweep`.
void CollectSweep(const SweepCollector& collector, uint16_t channel, int spectrum, int slot, uint64_t sweep);

// --- Sequential cycles -------------------------------------------------------------------------
// An ROI preset ended the current cycle: the module's spectra move on to the next cycle block,
// the next sequence, or, after the last sequence, the module is stopped and the halt of its
// system is posted to the main window.
void NextSequentialCycle(int module);

// --- Presets -----------------------------------------------------------------------------------
// Stops module m when one of its presets was reached (RequestPresetStop) and the stop is not
// done yet: StopModule once per run. The decoders call it after the statistics of their block.
void CarryOutPresetStop(int module);
