/*
 * Fills the RovudApi pointer table from the rows of kRovudEntries and checks how much of it is
 * bound.
 */
#include "RovudBind.h"

#include <iterator>

#include "BindByName.h"
#include "Messages.h"

int BindRovud(HMODULE module, RovudApi* api)
{
    return BindFunctions(module, api, sizeof *api, kRovudEntries, std::size(kRovudEntries));
}

HMODULE LoadRovud(RovudApi* api)
{
    HMODULE module = LoadLibraryNear(kRovudDllName);
    // Not guarded: a missing library passes a null module on to BindFunctions.
    BindRovud(module, api);
    return module;
}

bool RovudHasFunctions(const RovudApi& api, int count)
{
    for (int i = 0; i < count; ++i)
        if (!FunctionBound(&api, kRovudEntries[i])) return false;
    return true;
}
