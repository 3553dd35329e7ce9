// Placeholders of the spectra evaluation (see CMakeLists.txt).
#include "Evaluation.h"

// No sweep-history spectrum is planned: nothing to append.
void AddSwValue(uint32_t, uint32_t) {}
// No evaluation library is ever loaded by the plan.
void FreeEvalDlls() {}
