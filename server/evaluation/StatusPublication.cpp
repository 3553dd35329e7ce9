// The acquisition status of every input spectrum: the StatusData records handed to the
// data-exchange library, their mirror in the first words of the spectrum's values section, and
// the erase of a spectrum with every run statistic that belongs to it.
//
// The decoders add to totalsum, roisum, sweeps, starts and fifofull and to values 1, 2, 4, 6
// and 18 on the readout threads while this runs on the user-interface thread: those words are
// read and written here as whole words (std::atomic_ref), so a published record is a snapshot
// and no word is ever torn.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include "DataLib.h"
#include "EvalState.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "RealTime.h"
#include "RunClock.h"
#include "RunControl.h"
#include "Settings.h"
#include "SpectrumMemory.h"
#include "ShellState.h"
#include "StatusDialog.h"
#include "StatusRecords.h"

double RateRefSum[kMaxSpectra];

namespace {

constexpr int64_t kRateMinMs = 20;
// An erase during a run waits this long for the module's decoding to finish its block.
constexpr int kEraseDecodeWaitMs = 2000;
constexpr uint16_t kOvenBit = 1u << 8;         // status word bit 8: the oven oscillator is used
constexpr uint16_t kLatchBit = 1u << 13;       // status word bit 13: sticky FIFO-full
constexpr uint16_t kStatus1FifoFull = 1u << 4; // register 1 bit 4

double Load(const double& v) { return std::atomic_ref<double>(const_cast<double&>(v)).load(std::memory_order_relaxed); }
void Put(double& v, double x) { std::atomic_ref<double>(v).store(x, std::memory_order_relaxed); }

int Modules() { return std::clamp(gIni.devices, 1, kMaxModules); }
// The input spectra: "KORV.INI"'s modules times their inputs, never beyond the records.
int InputSpectra() { return std::clamp(gDef.nbase, 0, kInputSpectra); }
bool InputSpectrum(int s) { return s >= 0 && s < InputSpectra(); }
// Derived spectra follow the base spectra up to the last of the 64 records.
bool DerivedSpectrum(int s) { return s >= std::clamp(gDef.nbase, 0, kMaxSpectra) && s < kMaxSpectra; }
bool InUse(int s) { return (gSetting[s].active & ActiveBits::ActiveMask) != 0; }
bool SoftCycles(int m) { return gEval.SeqCycles[m] != 0; }

void PutValue(int s, int index, double x)
{
    if (double* v = SpecValues(s)) Put(v[index], x);
}

// The mirror words of spectrum s (module m's first spectrum m), in the order of the words.
void PublishValues(int s, int m)
{
    const StatusData& ss = gStatus[s];
    const StatusData& sm = gStatus[m];
    const ModuleRecord& rec = gModuleRecord[m];
    const double realtime = Load(sm.realtime), sweeps = Load(sm.sweeps), starts = Load(sm.starts);
    PutValue(s, SpectrumValue::realtime, realtime);
    PutValue(m, SpectrumValue::realtime, realtime);
    PutValue(s, SpectrumValue::totalsum, Load(ss.totalsum));
    PutValue(s, SpectrumValue::roisum, Load(ss.roisum));
    PutValue(s, SpectrumValue::roirate, Load(ss.roirate));
    PutValue(s, SpectrumValue::sweeps, sweeps);
    PutValue(m, SpectrumValue::sweeps, sweeps);
    PutValue(s, SpectrumValue::starts, starts);
    PutValue(m, SpectrumValue::starts, starts);
    if (SoftCycles(m)) {
        PutValue(s, SpectrumValue::cyclenum, gEval.CycleCount[m].load(std::memory_order_relaxed));
        PutValue(s, SpectrumValue::seqnum, gEval.SequenceCount[m].load(std::memory_order_relaxed));
        const double sum = gRun.SequenceSum[m].load(std::memory_order_relaxed);
        PutValue(m, SpectrumValue::sequencesum, sum);
        if (s != m) PutValue(s, SpectrumValue::sequencesum, sum);
    }
    const uint16_t word = rec.Status0 & ~kOvenBit;
    uint16_t first = word;
    if (gModule[m].ovenosc) first |= kOvenBit;
    if ((rec.Status1 & kStatus1FifoFull) || rec.FifoFullSeen) first |= kLatchBit;
    PutValue(s, SpectrumValue::monitor15, word);
    PutValue(m, SpectrumValue::monitor15, first);
    if (first & kLatchBit) gModuleRecord[m].FifoFullSeen = 1;
    const double level = rec.FifoLevel * 8.0;
    PutValue(s, SpectrumValue::monitor17, level);
    PutValue(m, SpectrumValue::monitor17, level);
}

void Store(int s)
{
    if (gRovud.StoreStatusData) {
        StatusData copy = gStatus[s];
        gRovud.StoreStatusData(&copy, s);
    }
}

} // namespace

void CalcSpectrumSums(int s)
{
    if (!IsSpectrum(s)) return;
    const uint32_t* counts = SpecCountsToRead(s);
    if (!counts) return;
    const uint64_t mapped = gSections.MappedChannels[s];
    // A section of cycles, tags or pulse widths holds one block of the range per cycle, as the
    // layout made it; every block belongs to the spectrum's total, and the ROI from roimin to
    // roimax - 1 is taken in every block, as the decoders count it (the channel within its
    // block). A section of one block takes the ROI up to its mapped channels.
    const uint64_t laid = gSections.MappedBlock[s];
    const uint64_t block = laid > 0 && laid < mapped ? laid : mapped;
    const uint64_t first = static_cast<uint64_t>(std::max<int64_t>(gSetting[s].roimin, 0));
    const uint64_t end = static_cast<uint64_t>(std::clamp<int64_t>(gSetting[s].roimax, 0, static_cast<int64_t>(block)));
    double total = 0;
    double roi = 0;
    uint32_t max = 0;
    // A section laid out anew and handed to no writer since is empty: no pass over it.
    if (!CountsUntouched(s)) {
        for (uint64_t base = 0; base < mapped; base += block) {
            const uint64_t n = std::min(block, mapped - base);
            for (uint64_t c = 0; c < n; ++c) {
                const uint32_t v = std::atomic_ref<const uint32_t>(counts[base + c]).load(std::memory_order_relaxed);
                total += v;
                if (v > max) max = v;
                if (c >= first && c < end) roi += v;
            }
        }
    }
    Put(gStatus[s].totalsum, total);
    gStatus[s].maxval = max;
    PutValue(s, SpectrumValue::totalsum, total);
    Put(gStatus[s].roisum, roi);
    PutValue(s, SpectrumValue::roisum, roi);
}

void UpdateSpectrumStatus(int s)
{
    if (!InputSpectrum(s)) return;
    const int m = s % Modules();
    StatusData& ss = gStatus[s];
    StatusData& sm = gStatus[m];
    ModuleRecord& rec = gModuleRecord[m];
    // A sequential run whose sweeps preset ends every cycle counts its sweeps per cycle itself
    // (their sum goes to SequenceSum at every restart). Under any other preset the module's
    // sweeps are shown as in any run, every cycle's going into the base at its end.
    const bool scaledOff = SoftCycles(m) && !gRun.PresetScaled[m] && (gTav[m].prena & PresetEnable::Sweeps);
    if (!(sm.state & StatusState::Running)) {
        // 1.1 The hardware sweeps of the finished run go into the base.
        if (!ReplayOn()) {
            const double hw = static_cast<double>(rec.SweepCount);
            if (!scaledOff) {
                Put(sm.sweeps, gRun.SweepBase[m] + hw);
                gRun.SweepBase[m] = Load(sm.sweeps);
            }
            rec.SweepCount = 0;
            rec.HwSweepPreset = 0;
        }
        // 1.2 - 1.3
        if (InUse(s)) CalcSpectrumSums(s);
        Put(sm.realtime, ShownRealTime(m));
        Put(ss.roirate, 0.0);
        // 1.4 A finished sequence is added to the run's sum.
        if (gRun.InSequence[m].load(std::memory_order_relaxed)) {
            const uint32_t prena = gTav[m].prena;
            if (prena & PresetEnable::Sweeps) gRun.SequenceSum[m].fetch_add(Load(sm.sweeps), std::memory_order_relaxed);
            else if (prena & PresetEnable::RealTime) gRun.SequenceSum[m].fetch_add(Load(sm.realtime), std::memory_order_relaxed);
            gRun.InSequence[m].store(0, std::memory_order_relaxed);
        }
        // 1.5
        if (SoftCycles(m) && (gTav[m].prena & PresetEnable::RealTime))
            Put(sm.realtime, gRun.SequenceSum[m].load(std::memory_order_relaxed));
    } else {
        // 2.1 Differences of the 64-bit run clock: no wrap, no jump.
        const int64_t now = RunClockMs();
        Put(sm.realtime, ShownRealTime(m));
        // 2.2 The ROI rate, at most once per 20 ms.
        if (InUse(s)) {
            const int64_t dt = now - gRun.CycleStartClock[s];
            if (dt > kRateMinMs) {
                const double roi = Load(ss.roisum);
                Put(ss.roirate, (roi - RateRefSum[s]) * 1000.0 / static_cast<double>(dt));
                gRun.CycleStartClock[s] = now;
                RateRefSum[s] = roi;
            }
        }
        // 2.3
        // After an erase during the run the base is below 0 by the sweeps decoded up to the
        // erase, and the count last read can lag behind them for a moment.
        if (!ReplayOn() && !scaledOff)
            Put(sm.sweeps, std::max(0.0, gRun.SweepBase[m] + static_cast<double>(rec.SweepCount)));
    }
    // 3. - 5.
    PublishValues(s, m);
    if (gShell.hStatusDlg) ShowStatusValues(gShell.hStatusDlg, s);
    Store(s);
    if (s != m) Store(m);
}

void PublishAllStatus()
{
    for (int s = 0; s < InputSpectra(); ++s) Store(s);
}

namespace {

// The spectrum's counts, its status record and its rate reference.
void ClearCountsAndStatus(int s)
{
    if (uint32_t* counts = SpecCounts(s)) {
        for (uint64_t c = 0; c < gSections.MappedChannels[s]; ++c)
            std::atomic_ref<uint32_t>(counts[c]).store(0, std::memory_order_relaxed);
    }
    StatusData& ss = gStatus[s];
    RateRefSum[s] = 0;
    ss.maxval = 0;
    for (double* v : {&ss.realtime, &ss.fifofull, &ss.totalsum, &ss.roisum, &ss.sweeps, &ss.starts, &ss.spare}) Put(*v, 0.0);
}

} // namespace

// A derived spectrum's counts and its own totals. The run values of a module stay: a derived
// spectrum belongs to no module (its index modulo the modules may be a module of another
// system that is measuring).
void EraseDerivedSpectrum(int s)
{
    ClearCountsAndStatus(s);
    gRun.RoiPresetBase[s] = 0;
    for (int word : {SpectrumValue::totalsum, SpectrumValue::roisum, SpectrumValue::inputevents, SpectrumValue::fifofull})
        PutValue(s, word, 0);
}

void EraseSpectrum(int s)
{
    // The start of system 1 erases the derived spectra too: a new run must not add to the
    // counts of the last one.
    if (DerivedSpectrum(s)) {
        EraseDerivedSpectrum(s);
        return;
    }
    if (!InputSpectrum(s)) return;
    const int modules = Modules();
    const int m = s % modules;
    // A module that was launched and whose readout threads still run (measuring, or reading out
    // its FIFO after a stop) keeps its stream: a FIFO reset would throw away the words the FIFO
    // holds, sweeps that then are in neither the list file nor the spectra. The erase falls
    // between two of the module's decoded blocks instead, and the module's sweeps start again
    // where the decoded stream stands.
    const bool streaming = ModulePrepared[m].load(std::memory_order_relaxed) == 0 && ReadoutThreadsExist(m);
    std::unique_lock<std::timed_mutex> decoding(DecodeLock(m), std::defer_lock);
    if (streaming) (void)decoding.try_lock_for(std::chrono::milliseconds(kEraseDecodeWaitMs));
    // The sweeps the hardware counted up to where the stream stands are the starts decoded up to
    // there: before the erase the module's sweeps (its base and the hardware's count) equal its
    // starts once every word is decoded, and so they do after it.
    const double startsDecoded = Load(gStatus[m].starts);
    // 1. and 2. The spectrum's counts and status cleared.
    ClearCountsAndStatus(s);
    ModuleRecord& rec = gModuleRecord[m];
    const bool keepStream = streaming && s == m;
    // 3. The module's sweep count, FIFO-full flag and status latch cleared (the hardware's
    // count stays in use while the stream goes on).
    if (!keepStream) rec.SweepCount = 0;
    rec.FifoFullSeen = 0;
    rec.Status0 &= ~kLatchBit;
    // 4. The decoders' sweep counters of the module's input spectra cleared, unless the stream
    // goes on: the sweep numbers in its words go on as well.
    for (int k = 0; k < kMaxInputs && !streaming; ++k) {
        const int i = m + k * modules;
        if (i >= kInputSpectra) break;
        gEval.SweepEpoch[i].store(0, std::memory_order_relaxed);
        gEval.Sweep[i].store(0, std::memory_order_relaxed);
        gEval.LastRawSweep[i].store(0, std::memory_order_relaxed);
    }
    // 5. The run's accumulated times and sums cleared; the shown time starts again from 0 and
    // counts on while the module measures.
    RestartShownRealTime(m);
    gRun.SequenceSum[m].store(0, std::memory_order_relaxed);
    gRun.RealTimeBase[m] = 0;
    gRun.CountsLost[m] = 0;
    gRun.RoiPresetBase[s] = 0;
    gRun.SweepBase[m] = keepStream ? gRun.SweepBase[m] - startsDecoded : 0;
    gEval.CycleOffset[m].store(0, std::memory_order_relaxed);
    gEval.CycleCount[m].store(0, std::memory_order_relaxed);
    gEval.SequenceCount[m].store(0, std::memory_order_relaxed);
    PutValue(s, SpectrumValue::cyclenum, 0);
    PutValue(s, SpectrumValue::seqnum, 0);
    PutValue(s, 7, 0);
    PutValue(s, 8, 0);
    // 6. The spectrum's input events and FIFO-full values cleared.
    PutValue(s, SpectrumValue::inputevents, 0);
    PutValue(s, SpectrumValue::fifofull, 0);
    if (decoding.owns_lock()) decoding.unlock();
    // 7. - 8.
    if (s == m && !streaming) ResetModuleFifo(m);
    UpdateSpectrumStatus(s);
}

void EraseSystemSpectra(int system)
{
    for (int s = 0; s < InputSpectra(); ++s)
        if (s < kDefDataSpectra && static_cast<int>(gDef.sysnums[s]) == system) EraseSpectrum(s);
}
