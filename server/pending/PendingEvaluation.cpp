// Placeholders of the spectra evaluation (see CMakeLists.txt).
#include "Evaluation.h"

// No sweep-history spectrum is planned: nothing to append.
void AddSwValue(uint32_t, uint32_t) {}
// No status is published beyond what the settings publish.
void UpdateSpectrumStatus(int) {}
// No evaluation library is ever loaded by the plan.
void FreeEvalDlls() {}
// No sums are computed or status published.
void CalcSpectrumSums(int) {}
void PublishAllStatus() {}
// No erase of a system's spectra is built yet: a LUM file loads over the counts that are there.
void EraseSystemSpectra(int) {}
