/*
 * Binds an optional evaluation library at run time; its flag is raised only once the entry is
 * found, and lowered before entry and library go.
 */
#include "EvalDll.h"

#include <cstdio>

#include "Notify.h"
#include "Settings.h"
#include "SettingsPlatform.h"

void* EvalDllHandle;
EvalBufFn EvalBuf;
std::atomic<uint32_t> EvalDllLoaded;

// Overwrites the handle without releasing it, so an already loaded library must go through
// FreeEvalDll first.
int LoadEvalDll()
{
    EvalDllLoaded.store(0, std::memory_order_relaxed);
    EvalDllHandle = LoadEvalLibrary(gIni.evaldll);
    // A library without EvalBuf is as good as none: the data-block handler must never call
    // through an empty entry.
    const char* missing = gIni.evaldll;
    if (EvalDllHandle) {
        EvalBuf = reinterpret_cast<EvalBufFn>(FindEvalBufEntry(EvalDllHandle));
        if (EvalBuf) {
            EvalDllLoaded.store(1, std::memory_order_relaxed);
            return 1;
        }
        FreeEvalLibrary(EvalDllHandle);
        EvalDllHandle = nullptr;
        missing = "EvalBuf";
    }
    char text[128];
    // A long library name is cut to fit the buffer.
    std::snprintf(text, sizeof text, "%s not found", missing);
    ServerMessageBox(text, kMbOk);
    return 0;
}

void FreeEvalDll()
{
    EvalDllLoaded.store(0, std::memory_order_relaxed);
    EvalBuf = nullptr;
    // The handle is null after a failed load or an earlier release.
    if (EvalDllHandle) FreeEvalLibrary(EvalDllHandle);
    EvalDllHandle = nullptr;
}
