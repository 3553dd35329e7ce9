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
