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
void UpdateSpectrumStatus(int spectrum) { Log("UpdateSpectrumStatus", spectrum); }
void EraseSystemSpectra(int system) { Log("EraseSystemSpectra", system); }
void CalcSpectrumSums(int spectrum) { Log("CalcSpectrumSums", spectrum); }
void PublishAllStatus() { Log("PublishAllStatus"); }
