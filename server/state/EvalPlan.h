// The evaluation plan of the derived spectra, rebuilt at every start, and the per-slot scratch
// values through which the sweep collection hands a completed sweep slot to the evaluation.
//
// A plan is built on the user-interface thread into a new object and published with one atomic
// store; it is never changed afterwards. The modules of another system may be decoding while a
// start publishes a new plan: each decoding thread pins the plan in force at the start of a
// block (EvalPlanPin) and uses that one plan to the end of the block, and a replaced plan is
// released only once no module holds it (or at shut-down). The scratch values are kept per
// module and are written and read only on the thread that decodes that module.
#pragma once

#include <atomic>
#include <cstdint>

#include "SettingsRecords.h"

inline constexpr int kMaxEvalDlls = 10;
inline constexpr int kMaxCompiledConds = 64;

// A list of spectra of one step code, in spectrum order.
struct SpectrumList {
    int32_t count;
    int32_t items[kMaxSpectra];
};

// One compiled condition: a ROI resolved to channel bounds or a shaped ROI's entry, or a
// combination of two compiled entries.
struct CompiledCond {
    uint32_t Flags;       // CondFlags; a rectangle on a two-parameter spectrum has CondRect2D
    uint32_t Ref;         // ROI: the condition's reference; combination: left | right << 16
    int32_t Low;          // one-parameter ROI: first channel; box: x of the first channel
    int32_t High;         // one-parameter ROI: end (last + 1); box: x of the last channel + 1
    int32_t YLow;         // box: y of the first channel
    int32_t YHigh;        // box: y of the last channel
    const void* RoiEntry; // shaped ROI: this process's entry of the ROI library
    uint32_t NeedBits;    // spectrum bits the condition needs
};

// The functions of an evaluation library as the server calls them.
extern "C" {
typedef int32_t (*EvalInitFn)(const char* text);
typedef int32_t (*EvalCalcFn)(int32_t a, int32_t b, int32_t c);
typedef int32_t (*EvalExitFn)(void);
}

// One loaded evaluation library of a DLL spectrum.
struct EvalDllSlot {
    void* Library;       // the library handle (the data-exchange library's is never released)
    uint32_t OwnLibrary; // 1 when the plan build loaded the library itself
    EvalCalcFn Eval;
    EvalInitFn Init;
    EvalExitFn Exit;
};

// What the evaluation reads of a spectrum's setting, as it stood when the plan was built: the
// settings record may change under a running module, the plan does not.
struct PlanSpectrum {
    uint32_t range;
    int32_t xdim;
    uint32_t active;
    uint32_t bitshift;
    double scaoffset;
    double scadiv;
    uint32_t YSize;   // PlanYSize .. PlanZShift of the settings record
    uint32_t XShift;
    uint32_t YShift;
    uint32_t Kind;
    uint32_t SourceX;
    uint32_t XOffset;
    uint32_t YOffset;
    uint32_t XIsBase;
    uint32_t YIsBase;
    uint32_t SourceY;
    uint32_t Cond;
    uint32_t Shift;
    uint32_t SourceZ;
    uint32_t ZShift;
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
    uint32_t IsumPairs;               // pairs 1..3 (bits 0..2) configured for module A
    uint32_t InputBit[kMaxSpectra];   // spectrum bits a spectrum needs (1 << s for base spectrum s)
    uint16_t SlotMask[kMaxModules];   // bits a sweep slot of the module must hold to be complete
    uint16_t SwMask[kMaxModules];     // bits that feed sweep-history spectra
    int32_t CompiledCount;            // compiled conditions in use
    CompiledCond Cond[kMaxCompiledConds];
    EvalDllSlot Dll[kMaxEvalDlls];    // the library of each DLL spectrum, by slot
    PlanSpectrum Work[kMaxSpectra];   // the work values of every spectrum
};

// The plan in force (an empty plan until the first build). User-interface thread, or a
// thread that holds no pin and knows that no plan is being published.
const EvalPlan& CurrentEvalPlan();
// The plan that module m's decoding thread pinned for its block; the plan in force when none
// is pinned.
const EvalPlan& EvalPlanOf(int module);
// Publishes `plan` (taken over) as the plan in force; the plan it replaces is released once
// no module holds it. User-interface thread only.
void PublishEvalPlan(EvalPlan* plan);
// Releases every replaced plan that no module holds (all of them once no module decodes, as
// at shut-down). User-interface thread only.
void ReleaseReplacedEvalPlans();
// The number of replaced plans still held by a decoding module.
int ReplacedEvalPlans();

// Pins the plan in force for module m's decoding thread while the object lives (one block).
// A pin taken while the module already holds one keeps the outer pin's plan.
class EvalPlanPin {
public:
    explicit EvalPlanPin(int module);
    ~EvalPlanPin();
    EvalPlanPin(const EvalPlanPin&) = delete;
    EvalPlanPin& operator=(const EvalPlanPin&) = delete;
    const EvalPlan& plan() const { return *plan_; }

private:
    int module_;
    bool outer_;
    const EvalPlan* plan_;
};

// What the slot being evaluated carries beside the channels, per module.
struct SlotExtraValues {
    uint32_t S;        // raw S field (counter stamps) of the slot
    uint32_t S1;       // S1 and S2 split from it by the evaluation
    uint32_t S2;
    uint32_t TofTime;  // reference time of the slot, shifted by the TOF spectrum's shift
};

// The scratch of the slot being evaluated, per module (the decoding thread of the module is
// the only one that touches its row):
// per spectrum, for a base spectrum its first channel in the slot (0 when it has none there),
// for a derived spectrum the channel it counted;
extern int32_t EvalValue[kMaxModules][kMaxSpectra];
// per spectrum, 1 when the derived spectrum counted in this slot;
extern uint32_t Evaluated[kMaxModules][kMaxSpectra];
// per compiled condition, 1 when it was tested in this slot, and its result (0 false, 1 true,
// 2 inputs missing under a NOT);
extern uint32_t CondEvaluated[kMaxModules][kMaxCompiledConds];
extern uint32_t CondResult[kMaxModules][kMaxCompiledConds];
extern SlotExtraValues SlotExtra[kMaxModules];

// How often a must be doubled to reach at least b; a below 1 counts as 1 (a source without a
// counts section would never grow). The shifts of MAP, calculated and DLL spectra.
inline int Doublings(int64_t a, int64_t b)
{
    int n = 0;
    for (a = a < 1 ? 1 : a; a < b; a *= 2) ++n;
    return n;
}
