// Sequential cycles stepped by the decoders: each input spectrum of the module holds `cycles`
// blocks of `range` channels; an ROI preset reached ends the current cycle and the module's
// spectra move on to the next block; after the last block one sequence is counted and the
// blocks are filled again; after `sequences` sequences the module is stopped and its system
// halted.
#include "Decode.h"
#include "DecodeHelpers.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "Messages.h"
#include "Notify.h"
#include "ReportIf.h"
#include "Shell.h"
#include "ShellState.h"
#include "SpectrumMemory.h"

namespace {

// Set in the automation state: the halt that follows comes from the run itself and keeps the
// command file and the on-commands.
constexpr uint32_t kHaltFromRun = 1u << 2;

void AddToSequenceSum(int m, double value)
{
    std::atomic<double>& sum = gRun.SequenceSum[m];
    sum.store(sum.load(std::memory_order_relaxed) + value, std::memory_order_relaxed);
}

// `first`: this call ended the last sequence; later presets of the finished run come here too.
void FinishLastSequence(int m, bool first)
{
    std::atomic<double>& sum = gRun.SequenceSum[m];
    if (gEval.StartPresetOn[m].load(std::memory_order_relaxed)) {
        StatusPut(gStatus[m].starts, sum.load(std::memory_order_relaxed));
        sum.store(0.0, std::memory_order_relaxed);
    } else if (gEval.RoiPresetOn[m].load(std::memory_order_relaxed)) {
        StatusPut(gStatus[m].roisum, sum.load(std::memory_order_relaxed));
        sum.store(0.0, std::memory_order_relaxed);
    }
    // The decoder stops the module after its block (the halt is only posted, so the order does
    // not matter); a later preset of the finished run neither stops nor halts again.
    RequestPresetStop(m);
    if (!first) return;
    if (gShell.AutomationState.load(std::memory_order_relaxed) != 0 || OnStopActive() ||
        GoLineStopped.load(std::memory_order_relaxed) != 0)
        gShell.AutomationState.fetch_or(kHaltFromRun, std::memory_order_relaxed);
    gRun.InSequence[m].store(0, std::memory_order_relaxed);
    // The system number sits in bits 0..2 of the first spectrum's active word; the copied
    // sweepmode bits above it do not matter. A module without system is stopped, not halted.
    const uint32_t system = gSetting[m].active & ActiveBits::SystemMask;
    if (system >= 1 && system <= kMaxModules) PostMainCommand(kHaltCmd[system - 1]);
}

} // namespace

void NextSequentialCycle(int m)
{
    if (KORV_REPORT_IF(m < 0 || m >= kMaxModules)) return;
    const uint64_t range = gSetting[m].range;
    const uint32_t offset = gEval.CycleOffset[m].load(std::memory_order_relaxed);
    // Compared in 64 bits: offset + range cannot wrap past the section's end.
    if (uint64_t{offset} + range < gSections.SpecChannels[m]) {
        gRun.InSequence[m].store(1, std::memory_order_relaxed);
        gEval.CycleOffset[m].store(offset + static_cast<uint32_t>(range), std::memory_order_relaxed);
        gEval.CycleCount[m].fetch_add(1, std::memory_order_relaxed);
    } else {
        const int32_t done = gEval.SequenceCount[m].fetch_add(1, std::memory_order_relaxed) + 1;
        const int32_t sequences = gTav[m].sequences > 1 ? gTav[m].sequences : 1;
        if (done >= sequences) {
            FinishLastSequence(m, done == sequences);
            return;
        }
        // The next sequence fills the blocks again, on top of the earlier sequences.
        gEval.CycleOffset[m].store(0, std::memory_order_relaxed);
        gEval.CycleCount[m].store(0, std::memory_order_relaxed);
    }
    if (gEval.RoiPresetOn[m].load(std::memory_order_relaxed)) {
        AddToSequenceSum(m, StatusGet(gStatus[m].roisum));
        StatusPut(gStatus[m].roisum, 0);
    }
    // Every enabled input moves to the new block; a section that is not mapped takes no events.
    const uint32_t newOffset = gEval.CycleOffset[m].load(std::memory_order_relaxed);
    for (int j = 0; j < kMaxInputs; ++j) {
        if (!(gRun.InputMask[m] & (1u << j))) continue;
        const int s = SlotSpectrum(m, j);
        if (s < 0) continue;
        uint32_t* counts = SpecCounts(s);
        gEval.WritePtr[s] = counts && newOffset < gSections.MappedChannels[s] ? counts + newOffset : nullptr;
    }
}
