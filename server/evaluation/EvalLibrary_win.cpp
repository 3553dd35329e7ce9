/*
 * Wraps the Windows loader for evaluation libraries: a handle obtained here serves the entry
 * lookups until it is closed.
 */
#include "EvalLibrary.h"

#include <windows.h>

void* OpenEvalSpectrumLibrary(const char* fileName)
{
    return LoadLibraryExA(fileName, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
}

void* DataExchangeModule()
{
    // This takes no reference, so the handle must not reach FreeLibrary.
    return GetModuleHandleA("ROVUD.DLL");
}

void* EvalLibraryEntry(void* library, const char* name)
{
    if (!library || !name || !*name) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseEvalSpectrumLibrary(void* library)
{
    if (library) FreeLibrary(static_cast<HMODULE>(library));
}
