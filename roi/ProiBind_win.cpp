#include "ProiBind.h"

#include <cstring>

#include "Messages.h"

int BindProi(HMODULE module, ProiApi* api)
{
    std::memset(api, 0, sizeof *api);
    int bound = 0;
    for (const ProiApiEntry& e : kProiApiEntries) {
        FARPROC p = GetProcAddress(module, e.name);
        std::memcpy(reinterpret_cast<char*>(api) + e.offset, &p, sizeof p);
        if (p) ++bound;
    }
    return bound;
}

HMODULE LoadProi(ProiApi* api)
{
    std::memset(api, 0, sizeof *api);
    HMODULE module = LoadLibraryExA(kRoiDllName, nullptr,
                                    LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!module) module = LoadLibraryA(kRoiDllName);
    if (module) BindProi(module, api);
    return module;
}

bool ProiHasFunction(const ProiApi& api, const char* name)
{
    for (const ProiApiEntry& e : kProiApiEntries) {
        if (std::strcmp(e.name, name) != 0) continue;
        void* p;
        std::memcpy(&p, reinterpret_cast<const char*>(&api) + e.offset, sizeof p);
        return p != nullptr;
    }
    return false;
}
