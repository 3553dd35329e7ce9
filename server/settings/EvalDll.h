// The user evaluation library named by "evaldll=" in KORV.INI: when it is loaded, the data-block
// handler gives every raw block of event words of a module to its EvalBuf before the decoder.
#pragma once

#include <atomic>
#include <cstdint>

// EvalBuf (module, word width 4 or 8, time_patch, block of event words, number of words); its
// result is not used.
using EvalBufFn = int (*)(int32_t module, int32_t width, int32_t timePatch, const void* block,
                          int32_t words);

extern void* EvalDllHandle;
extern EvalBufFn EvalBuf;
// Set while EvalBuf is bound; read by the readout threads.
extern std::atomic<uint32_t> EvalDllLoaded;

// Loads the library named by gIni.evaldll from the server's folder and binds its EvalBuf.
// 1 bound; 0 not ("%s not found" has been shown when the library is missing).
int LoadEvalDll();
// Releases the library (at server exit, or before another "evaldll=" replaces it).
void FreeEvalDll();
