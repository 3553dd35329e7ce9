// Loading and binding of "ferrox.dll".
#include <windows.h>

#include <cstring>

#include "Notify.h"
#include "UsbLibrary.h"

namespace {
HMODULE gFxModule;
}

int LoadUsbLibraryNamed(const char* fileName)
{
    if (gFxModule) return 1;
    // The program's own folder first, then the usual places.
    gFxModule = LoadLibraryExA(fileName, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!gFxModule) gFxModule = LoadLibraryA(fileName);
    if (!gFxModule) {
        ServerMessageBox("ferrox.dll not found", MB_OK | MB_ICONHAND);
        return 0;
    }
    gFx = FxEntryPoints{};
    for (const FxEntryName& e : kFxEntryNames) {
        FARPROC p = GetProcAddress(gFxModule, e.name);
        std::memcpy(reinterpret_cast<char*>(&gFx) + e.offset, &p, sizeof p);
    }
    return 1;
}

int LoadUsbLibrary() { return LoadUsbLibraryNamed(kFxLibraryName); }

void FreeUsbLibrary()
{
    gFx = FxEntryPoints{};
    if (gFxModule) FreeLibrary(gFxModule);
    gFxModule = nullptr;
}
