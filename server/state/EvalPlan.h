// The evaluation plan of the derived spectra, rebuilt at every start, and the per-slot scratch
// values through which the sweep collection hands a completed sweep slot to the evaluation.
// Process-wide and not locked: the plan is built on the user-interface thread before the
// readout of the prepared module starts; the scratch values are written and read on the
// thread that decodes the module whose slot is evaluated.
#pragma once

#include <cstdint>

#include "SettingsRecords.h"

inline constexpr int kMaxEvalDlls = 10;

// A list of spectra of one step code, in spectrum order.
struct SpectrumList {
    int32_t count;
    int32_t items[kMaxSpectra];
};

struct EvalPlan {
    int32_t StepCount;
    uint32_t StepCodes[kMaxSpectra];  // the step codes in the order of the derived spectra
    SpectrumList PlainList;           // step 0: POS, SUM, DIF, COP (one-parameter conditions)
    SpectrumList MapList;             // step 3: MAP
    SpectrumList CondMapList;         // step 4: POS, SUM, DIF, COP with two-parameter conditions
    int32_t DllCount;
    int32_t DllList[kMaxEvalDlls];    // step 5, in the order of the library slots
    SpectrumList ScaList;             // step 6: scaler spectra
    SpectrumList TofList;             // step 7: TOF (at most one)
    SpectrumList SwList;              // sweep-history spectra (no step)
    int32_t IsumSpectrum1;            // the interleaved pair spectra of pairs 1..3
    int32_t IsumSpectrum2;
    int32_t IsumSpectrum3;
    uint32_t InputBit[kMaxSpectra];   // spectrum bits a spectrum needs (1 << s for base spectrum s)
    uint16_t SlotMask[kMaxModules];   // bits a sweep slot of the module must hold to be complete
    uint16_t SwMask[kMaxModules];     // bits that feed sweep-history spectra
};

extern EvalPlan gEvalPlan;

// What the slot being evaluated carries beside the channels, per module.
struct SlotExtraValues {
    uint32_t S;        // raw S field (counter stamps) of the slot
    uint32_t S1;       // S1 and S2 split from it by the evaluation
    uint32_t S2;
    uint32_t TofTime;  // reference time of the slot, shifted by the TOF spectrum's shift
};

// Per spectrum: for a base spectrum its first channel in the slot being evaluated (0 when it
// has none there); for a derived spectrum the channel it counted.
extern int32_t EvalValue[kMaxSpectra];
// Per spectrum: 1 when the derived spectrum counted in this slot.
extern uint32_t Evaluated[kMaxSpectra];
extern SlotExtraValues SlotExtra[kMaxModules];
