// The decoders' tests see the stop of a module as one logged call ("StopModule <m>"); the
// module hardware's own StopModule needs open modules.
#include "Doubles.h"
#include "Hardware.h"

void StopModule(int module) { Log("StopModule", module); }
