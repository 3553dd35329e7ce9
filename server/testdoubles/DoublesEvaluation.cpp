#include "Doubles.h"

#include <string>

#include "Evaluation.h"

int PrepareModuleStart(int module) { Log("PrepareModuleStart", module); return 0; }
void PrepareReplayStart(int module) { Log("PrepareReplayStart", module); }
int SetDataFormat(int module, uint16_t, TAVSetting*) { Log("SetDataFormat", module); return 0; }
void AllocEvalBuffers() { Log("AllocEvalBuffers"); }
void FreeEvalBuffers() { Log("FreeEvalBuffers"); }
void AllocStopBuffers(int module) { Log("AllocStopBuffers", module); }
void FreeStopBuffers(int module) { Log("FreeStopBuffers", module); }
void BuildEvalPlan() { Log("BuildEvalPlan"); }
void EvaluateEvent(uint32_t bits, int module) { Log("EvaluateEvent", bits, module); }
void AddSwValue(uint32_t bits, uint32_t value)
{
    if (DoubleLogOff) return;
    Log(("AddSwValue " + std::to_string(bits) + " " + std::to_string(value)).c_str());
}
void UpdateSpectrumStatus(int spectrum) { Log("UpdateSpectrumStatus", spectrum); }
void EraseSystemSpectra(int system) { Log("EraseSystemSpectra", system); }
void FreeEvalDlls() { Log("FreeEvalDlls"); }
void CalcSpectrumSums(int spectrum) { Log("CalcSpectrumSums", spectrum); }
void PublishAllStatus() { Log("PublishAllStatus"); }
