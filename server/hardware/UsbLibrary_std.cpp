// The host build loads no library: the entry points are whatever a test bound into gFx (the
// simulated modules in process).
#include "Notify.h"
#include "UsbLibrary.h"

int LoadUsbLibraryNamed(const char*)
{
    if (gFx.fxopen) return 1;
    ServerMessageBox("ferrox.dll not found", kMbOk);
    return 0;
}

int LoadUsbLibrary() { return LoadUsbLibraryNamed(kFxLibraryName); }

void FreeUsbLibrary() { gFx = FxEntryPoints{}; }
