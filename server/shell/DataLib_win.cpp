/*
 * Binds the data-exchange library's functions into gRovud at load, and drops the module and the
 * table together at release.
 */
#include "DataLib.h"

#include <windows.h>

#include "ModalUi.h"
#include "ShellWin.h"
#include "RovudBind.h"
#include "Messages.h"

namespace {
HMODULE gRovudModule;
}

int LoadDataDll()
{
    gRovudModule = LoadRovud(&gRovud);
    if (!gRovudModule || !RovudHasFunctions(gRovud, kServerRovudFunctions)) {
        if (gRovudModule) FreeLibrary(gRovudModule);
        gRovudModule = nullptr;
        // Pointers into an unloaded library must not survive, since callers test them for null
        // before calling.
        gRovud = RovudApi{};
        ServerBox(nullptr, "ROVUD.DLL not found", kMessageBoxTitle, MB_OK | MB_ICONHAND);
        return -1;
    }
    return 0;
}

void FreeDataDll()
{
    if (gRovudModule) FreeLibrary(gRovudModule);
    gRovudModule = nullptr;
    gRovud = RovudApi{};
}
