// Binding of the data-exchange library by name.
#pragma once

#include <windows.h>

#include "Rovud.h"

// Loads ROVUD.DLL (from the program's own folder first) and binds every function of RovudApi
// that it exports; the others stay null. Returns the module, or null when the library is
// missing.
HMODULE LoadRovud(RovudApi* api);
// Binds from an already loaded module. Returns the number of functions bound.
int BindRovud(HMODULE module, RovudApi* api);
// True when the first `count` rows of the table are bound (the server needs 21).
bool RovudHasFunctions(const RovudApi& api, int count);
