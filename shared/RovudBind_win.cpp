#include "RovudBind.h"

#include <cstring>

#include "Messages.h"

int BindRovud(HMODULE module, RovudApi* api)
{
    std::memset(api, 0, sizeof *api);
    int bound = 0;
    for (const RovudEntry& e : kRovudEntries) {
        FARPROC p = GetProcAddress(module, e.name);
        std::memcpy(reinterpret_cast<char*>(api) + e.offset, &p, sizeof p);
        if (p) ++bound;
    }
    return bound;
}

HMODULE LoadRovud(RovudApi* api)
{
    std::memset(api, 0, sizeof *api);
    HMODULE module = LoadLibraryExA(kRovudDllName, nullptr,
                                    LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!module) module = LoadLibraryA(kRovudDllName);
    if (module) BindRovud(module, api);
    return module;
}

bool RovudHasFunctions(const RovudApi& api, int count)
{
    for (int i = 0; i < count; ++i) {
        void* p;
        std::memcpy(&p, reinterpret_cast<const char*>(&api) + kRovudEntries[i].offset, sizeof p);
        if (!p) return false;
    }
    return true;
}
