// VORLIX.EXE: the display program. Everything it does lives in the display libraries, which
// the tests link too.
#include <windows.h>

#include "Program.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    return RunVorlix(instance, previous, commandLine, show);
}
