// Loading and binding of "ferrox.dll".
#include <windows.h>

#include <iterator>

#include "BindByName.h"

#include "Notify.h"
#include "UsbLibrary.h"

namespace {
HMODULE gFxModule;
}

int LoadUsbLibraryNamed(const char* fileName)
{
    // Loaded once; entry points that a test bound in process count as loaded.
    if (gFxModule || gFx.fxopen) return 1;
    gFxModule = LoadLibraryNear(fileName);
    if (!gFxModule) {
        ServerMessageBox("ferrox.dll not found", kMbOk | kMbIconHand);
        return 0;
    }
    BindFunctions(gFxModule, &gFx, sizeof gFx, kFxEntryNames, std::size(kFxEntryNames));
    return 1;
}

int LoadUsbLibrary() { return LoadUsbLibraryNamed(kFxLibraryName); }

void FreeUsbLibrary()
{
    gFx = FxEntryPoints{};
    if (gFxModule) FreeLibrary(gFxModule);
    gFxModule = nullptr;
}
