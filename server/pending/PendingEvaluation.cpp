// Placeholders of the spectra evaluation (see CMakeLists.txt).
#include "Evaluation.h"

// No sweep-history spectrum is planned: nothing to append.
void AddSwValue(uint32_t, uint32_t) {}
// No status is published beyond what the settings publish.
void UpdateSpectrumStatus(int) {}
// No evaluation library is ever loaded by the plan.
void FreeEvalDlls() {}
// No rectangular or shaped ROI is found or deleted by name.
int DeleteSpectrumRoi(int) { return 0; }
int FindProiByName(const char*) { return 0; }
// No ROI is summed or reported; no sums are computed or status published.
int CalcRoiSum(int) { return 0; }
int ReportRectRoi(const char*, char*, size_t) { return -1; }
int ReportPolyRoi(const char*, char*, size_t) { return -4; }
void CalcSpectrumSums(int) {}
void PublishAllStatus() {}
// No conditions exist to clear, and no erase of a system's spectra is built yet: a LUM file
// loads over the counts that are there.
void ClearConditions() {}
void EraseSystemSpectra(int) {}
