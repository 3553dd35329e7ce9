// Placeholders of the spectra evaluation (see CMakeLists.txt).
#include "Evaluation.h"

// No status is published beyond what the settings publish.
void UpdateSpectrumStatus(int) {}
// No sums are computed or status published.
void CalcSpectrumSums(int) {}
void PublishAllStatus() {}
// No erase of a system's spectra is built yet: a LUM file loads over the counts that are there.
void EraseSystemSpectra(int) {}
