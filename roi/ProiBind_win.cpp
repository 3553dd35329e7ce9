/*
 * Loads the shaped-ROI library and fills a ProiApi through the rows of kProiApiEntries; the lookup
 * by name walks the same rows to tell whether a function was bound.
 */
#include "ProiBind.h"

#include <cstring>
#include <iterator>

#include "BindByName.h"
#include "Messages.h"

int BindProi(HMODULE module, ProiApi* api)
{
    return BindFunctions(module, api, sizeof *api, kProiApiEntries, std::size(kProiApiEntries));
}

HMODULE LoadProi(ProiApi* api)
{
    HMODULE module = LoadLibraryNear(kRoiDllName);
    BindProi(module, api);
    return module;
}

bool ProiHasFunction(const ProiApi& api, const char* name)
{
    for (const ProiApiEntry& e : kProiApiEntries)
        if (std::strcmp(e.name, name) == 0) return FunctionBound(&api, e);
    return false;
}
