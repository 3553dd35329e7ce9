// Placeholders of the spectra evaluation (see CMakeLists.txt).
#include "Evaluation.h"

// No sweep-history spectrum is planned: nothing to append.
void AddSwValue(uint32_t, uint32_t) {}
// No evaluation library is ever loaded by the plan.
void FreeEvalDlls() {}
// No rectangular or shaped ROI is found or deleted by name.
int DeleteSpectrumRoi(int) { return 0; }
int FindProiByName(const char*) { return 0; }
// No ROI is summed or reported.
int CalcRoiSum(int) { return 0; }
int ReportRectRoi(const char*, char*, size_t) { return -1; }
int ReportPolyRoi(const char*, char*, size_t) { return -4; }
// No conditions exist to clear.
void ClearConditions() {}
