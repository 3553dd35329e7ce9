// The system side of the settings code, played for tests: files are replaced with std::rename,
// the ratemeter is a flag, and three evaluation libraries exist by name.
#pragma once

inline constexpr const char kFakeEvalLibrary[] = "goodeval.dll";     // has EvalBuf
inline constexpr const char kFakeNoEntryLibrary[] = "noentry.dll";   // lacks EvalBuf

// Whether FindRatemeterWindow finds a window.
extern bool gFakeRatemeterShown;
// The arguments of the last call of the fake EvalBuf (module, width, time_patch, words).
extern int gFakeEvalBufCall[4];
