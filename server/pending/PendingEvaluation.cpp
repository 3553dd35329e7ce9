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
