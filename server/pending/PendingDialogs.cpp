// Placeholders of the settings dialogs (see CMakeLists.txt), each alone in this file so that
// the real one, once built, is linked in its place.
#include <windows.h>

#include "Dialogs.h"

// The delay edit dialog is not built: the calibration's words stay as measured.
int EditCalRegs(int, const char*) { return 0; }
