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
void EvaluateEvent(uint32_t bits, int module) { Log("EvaluateEvent", (static_cast<long long>(bits) << 8) | module); }
void AddSwValue(uint32_t bits, uint32_t value)
{
    if (DoubleLogOff) return;
    Log(("AddSwValue " + std::to_string(bits) + " " + std::to_string(value)).c_str());
}
void UpdateSpectrumStatus(int spectrum) { Log("UpdateSpectrumStatus", spectrum); }
void EraseSystemSpectra(int system) { Log("EraseSystemSpectra", system); }
int DeleteSpectrumRoi(int reference) { Log("DeleteSpectrumRoi", reference); return 0; }
int FindProiByName(const char* name) { Log((std::string("FindProiByName ") + name).c_str()); return DoubleFindProiResult; }
void ClearConditions() { Log("ClearConditions"); }
void FreeEvalDlls() { Log("FreeEvalDlls"); }
int CalcRoiSum(int reference) { Log("CalcRoiSum", reference); return reference; }
int ReportRectRoi(const char* text, char*, size_t size)
{
    Log((std::string("ReportRectRoi ") + text + " " + std::to_string(size)).c_str());
    return 0;
}
int ReportPolyRoi(const char* text, char*, size_t size)
{
    Log((std::string("ReportPolyRoi ") + text + " " + std::to_string(size)).c_str());
    return 0;
}
void CalcSpectrumSums(int spectrum) { Log("CalcSpectrumSums", spectrum); }
void PublishAllStatus() { Log("PublishAllStatus"); }
