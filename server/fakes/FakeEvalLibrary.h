// The evaluation libraries of DLL spectra, played for tests. One library exists by name,
// kFakeSpectrumLibrary, with the init function "EvalInit" (logs "EvalInit <text>" and answers
// gFakeEvalInitResult), the evaluation functions "EvalSum" (a + b + c) and "EvalNegative" (-1),
// and the exit function "EvalExit" (logs "EvalExit"). Every other name fails to load. The
// data-exchange library is loaded and has none of these functions. Loads and releases are
// logged ("OpenEvalSpectrumLibrary <name>", "CloseEvalSpectrumLibrary").
#pragma once

#include <cstdint>

inline constexpr const char kFakeSpectrumLibrary[] = "sumeval.dll";

extern int32_t gFakeEvalInitResult;
// Calls of the evaluation functions since the test began.
extern long long gFakeEvalCalls;
