// A run of the decoders outside the server, for tests, the fuzz target and the benchmark: it
// clears every record the decoders and their helpers read or write, then prepares settings,
// spectrum sections, run control and the evaluation state as a start of a run leaves them
// (masks and flags from the module settings, write pointers at the first cycle block,
// references awaited, edge pairing idle, stop buffers and sweep slots allocated where the run
// needs them). The counts sections, buffers and tables belong to the run object; the records
// are cleared again when it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "EvalPlan.h"
#include "ServerState.h"
#include "EvalState.h"
#include "RunControl.h"
#include "SettingsRecords.h"
#include "SpectrumSections.h"

// What a run chooses before the start; every module of the run gets the same settings.
struct RunSetup {
    int modules = 1;
    uint32_t model = 4;          // 4 KORV, 5 DUZIR1, 6 VEROR
    uint16_t timePatch = 0x18;
    int speed = 6;
    int32_t tofnum = 8;
    uint32_t range = 512;        // every input spectrum
    int32_t roimin = 0;
    int32_t roimax = -1;         // -1: the range
    double evpreset = 0;
    uint32_t bitshift = 0;       // every input spectrum
    uint32_t cftfak = 0x02580100;
    uint32_t sweepmode = 0;
    uint32_t prena = 0;
    double swpreset = 0;         // starts at which the starts preset stops the module
    int32_t cycles = 1;
    int32_t sequences = 1;
    int32_t tagbits = 0;
    uint32_t periods = 1;
    int32_t folding = 0;         // "folding=" of KORV.INI
    int32_t showstarts = 1;      // "showstarts="
    double fstchan = 0;
    // Threshold words by input slot: slots 0..4 are vdac1..vdac5, 5 and 6 the module record's
    // 16-bit words 6 and 7, slot 7 (the start channel) vdac0. Bit 17: edge not inverted.
    uint32_t threshold[8] = {0x2092C, 0x2092C, 0x2092C, 0x2092C, 0x2092C, 0x92C, 0x92C, 0x2092C};
    // High 16 bits of `bitshift` by input (0: those of `bitshift`): SlotMinChannel, from which
    // the pair distances come.
    uint16_t minChannel[8] = {};
    // Interleaved pairs 1..3 with a pair spectrum (bits 0..2). As the plan recognises them,
    // only module A of a one-module system pairs; the pair spectra are derived spectra 8, 9
    // and 10, of twice the input range.
    uint32_t isumPairs = 0;
    uint16_t slotMask = 0;       // the plan's SlotMask of every module (0: no derived spectra)
    bool stopBuffers = false;    // allocate stop buffers and reference ring also outside
                                 // time-difference mode
    // The derived spectra of the plan that the sweep-counter decoders feed: the inputs that
    // are sources of sweep-history spectra (SwMask of every module, 0: none), scaler spectra
    // (the S table of modules whose time_patch has bit 5) and a TOF spectrum.
    uint16_t swMask = 0;
    bool scaler = false;
    bool tof = false;
    uint32_t tofShift = 0;       // PlanShift of the TOF spectrum
    // The run control's decision of CheckPresetsOnContinue: sequential cycles in software.
    bool presetScaled = false;
    // The ROI sum of each input spectrum when the run began ("new measurement without clear").
    double roiPresetBase = 0;
    // Derived spectra of inputs 1 and 2 of module A (spectra 0 and `modules`), planned as a
    // start plans them (after the pair spectra): a SUM of `derivedRange` channels, a DIF, a MAP
    // of `derivedXdim` columns in 4096 channels, a COP of input 1 gated by a condition on
    // input 2 in its channels derivedRoiLow..derivedRoiHigh - 1 and, `derivedSw`, a sweep
    // history of input 1. 0: none.
    uint32_t derivedRange = 0;
    int32_t derivedXdim = 64;
    int32_t derivedRoiLow = 0;
    int32_t derivedRoiHigh = 0;
    bool derivedSw = false;
};

class EvalRun {
public:
    EvalRun();
    ~EvalRun();
    EvalRun(const EvalRun&) = delete;
    EvalRun& operator=(const EvalRun&) = delete;

    // Clears every record (as at program start).
    void Clear();
    // Settings, sections, run control and evaluation state of every module, as after a start.
    void Start(const RunSetup& setup);

    // Count of channel c of spectrum s, counted from the start of its section.
    uint32_t Count(int s, uint64_t c) const;
    // Sum of all channels of spectrum s.
    uint64_t Total(int s) const;
    // Calls recorded by the test doubles since the last call, then cleared.
    std::vector<std::string> TakeLog();

    RunSetup setup;
    std::vector<uint32_t> counts[kMaxSpectra];
    // The value sections ("KORV_CT_%d") of the input spectra, where the decoders add their
    // block statistics.
    std::vector<double> values[kInputSpectra];

private:
    void ReleaseMemory();
    void PrepareModule(int m);
    void AllocTables(int m);
    void PreparePairs(int m);
    void PlanDerivedSpectra();
    void SetTestPlan();
    void UseSection(int s, uint32_t channels);

    std::vector<uint64_t> stopBuffers[kMaxModules][kMaxInputs];
    std::vector<uint64_t> refRing[kMaxModules];
    std::vector<uint64_t> refPairSum[kMaxModules];
    std::vector<int32_t> refPairState[kMaxModules];
    std::vector<uint32_t> slotInputs[kMaxModules];
    std::vector<uint32_t> slotTag[kMaxModules];
    std::vector<uint32_t> slotFirst[kInputSpectra];
    std::vector<uint32_t> slotS[kMaxModules];
    std::vector<uint32_t> slotTime[kMaxModules];
    RoiPairs derivedRois{};
};
