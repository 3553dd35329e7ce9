// The server's binding of the data-exchange library.
#pragma once

#include "Rovud.h"

// Every function of the library, bound by name at start-up; null until then.
extern RovudApi gRovud;

// Loads the library by name and binds the server's 21 functions. 0 on success; -1 when the
// library or one of the functions is missing ("ROVUD.DLL not found" has then been shown and
// the server ends).
int LoadDataDll();
void FreeDataDll();

// The data settings (gDat) stored in the library, when it is bound. The library's copy is what
// the clients read and what WM_COMMAND 139 takes back: every change of gDat is published.
void PublishDatSetting();
// The acquisition settings of modules 0 .. modules - 1 stored in the library, when it is bound.
void PublishTavSettings(int modules);
