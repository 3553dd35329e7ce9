// What the rest of the server calls in the spectra evaluation: preparation of a run, the
// derived spectra, status publication, ROIs, conditions and calibrations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "EvalPlan.h"
#include "SettingsRecords.h"
#include "StatusRecords.h" // gStatus, which the evaluation keeps and publishes

// Preparation of a run, on the user-interface thread before the module's readout threads start
// (or before a replay's timer runs).
// 0 prepared; 1 a table or the readout buffers could not be allocated (after the message; the
// tables this call allocated are freed again); 2 the module is absent, its first spectrum
// runs or its readout threads still exist: nothing changed but StopRetry.
int PrepareModuleStart(int module);
// The same for a list-file replay of the module (the one whose list file it is): 0 prepared, 1 no memory for a table
// (after the message, nothing of it allocated), 2 its first spectrum runs or its readout
// threads exist: nothing done.
int PrepareReplayStart(int module);
// Every input of the module to the start input's edge (model 6 in test-pattern mode).
void ResetInputModeBits(int module);
// The names of spectra 0 and 1 for the memory test of module A, and its inputs 1 and 2 on.
void SetupRamTest();
int SetDataFormat(int module, uint16_t timePatch, TAVSetting* setting);
// The large tables of the evaluation state. A module whose readout threads exist, or whose first
// spectrum runs, keeps its tables and its SlotBit/SwBit as they are: it may be decoding into
// them. The two allocations return 0, or 1 when a table could not be allocated; what that call
// allocated is freed again.
int AllocEvalBuffers();
void FreeEvalBuffers();
int AllocStopBuffers(int module);
void FreeStopBuffers(int module);
// Where the large tables come from: the C library's malloc; a test puts in an allocation that
// fails. Whatever Allocate returns is released with free().
struct EvalTableMemory {
    void* (*Allocate)(size_t bytes);
};
extern EvalTableMemory gEvalTableMemory;
EvalTableMemory StandardEvalTableMemory();
// Builds and publishes the evaluation plan of the derived spectra (conditions compiled,
// evaluation libraries loaded); ResetEvalPlan publishes an empty one.
void BuildEvalPlan();
void ResetEvalPlan();
void EvaluateEvent(uint32_t spectrumBits, int module);
// The order in which EvaluateEvent walks the derived spectra of a plan: per step its code, the
// spectrum the step's list gives it and, for a DLL spectrum, its library slot. Taken once for a
// decoded block (the plan is pinned for the block), so that the evaluation of each slot walks
// the steps without looking up their lists.
struct EvalSteps {
    struct Step {
        uint8_t code;
        uint8_t dll;
        int16_t spectrum;
    };
    int32_t count;
    Step step[kMaxSpectra];
};
void TakeEvalSteps(const EvalPlan& plan, EvalSteps& steps);
// EvaluateEvent on the steps taken from `plan`, the plan in force for the module.
void EvaluateSteps(const EvalPlan& plan, const EvalSteps& steps, uint32_t spectrumBits, int module);
// Appends `value` (the low 32 bits of an event's sweep number) to every sweep-history spectrum
// of the plan whose sources' spectrum bits are all in `bits`. Called by the sweep-counter
// decoders for every event of an input whose SwBit is set, on the decoding thread.
void AddSwValue(uint32_t bits, uint32_t value);

// Status and erase.
void UpdateSpectrumStatus(int spectrum);
// Total, maximum and ROI sum of the spectrum from its counts.
void CalcSpectrumSums(int spectrum);
// StoreStatusData of every input spectrum.
void PublishAllStatus();
// Clears the spectrum's counts and run statistics (the FIFO of its module too when it is the
// module's first spectrum) and publishes its status.
void EraseSpectrum(int spectrum);
void EraseSystemSpectra(int system);
// Per spectrum the ROI sum at the last ROI-rate computation.
extern double RateRefSum[kMaxSpectra];

// The evaluation libraries of the evaluation plan: their exit functions, then their release;
// every plan is released with them (shut-down, after all decoding has ended).
void FreeEvalDlls();

// ROIs and conditions.
int DeleteSpectrumRoi(int reference);  // the reference of the ROI to select next, or 0
int FindRoiByName(const char* name);   // spectrum | (n << 16), or 0
int FindProiByName(const char* name);  // (slot & 0xFFFF) | (id << 16), or 0
// The ROI's sum and channel count into words 7 and 8 of its spectrum's values: the reference,
// or 0 for a bad one.
int CalcRoiSum(int reference);
// "RROI(" and "PROI(" with the text after the parenthesis: the answer line into the reply
// (never more than `replySize` bytes with the terminator; none when null) and over the serial
// link. 0, or -1 / -2 (bad spectrum / ROI number), -4 (shaped ROI not found).
int ReportRectRoi(const char* text, char* reply, size_t replySize);
int ReportPolyRoi(const char* text, char* reply, size_t replySize);
// The answer line of a report (spectrum -1: a shaped ROI with its id) into the reply and, while
// the remote port is open, over the serial link.
void ReportRoiSum(char* reply, size_t replySize, int spectrum, int64_t roi, double sum, double mean, double dmax,
                  double dmin);
// The number of rectangular, respectively shaped (with a name slot), ROIs of the derived spectra
// in use that bear the name.
int CountRoiName(const char* name);
int CountProiName(const char* name);
// x and y of a linear channel of a spectrum; one without an x size is one row.
struct ChannelXY {
    int64_t x;
    int64_t y;
};
ChannelXY ChannelToXY(int spectrum, uint32_t channel);
// Empties the live table of conditions and the dialogs' working copy.
void ClearConditions();
// Follows every ROI condition's ROI by its name when the ROI moved, was renamed or changed
// between rectangular and shaped, with a notice of 2000 ms for each change.
void UpdateConditionRois();

// Calibrations.
double SpecCalibValue(int spectrum, double x);
void SaveCalibration(int spectrum);
void RestoreCalibration(int spectrum);
void AddCalibratedSpectrum(int spectrum, int mode, const uint32_t* data);
