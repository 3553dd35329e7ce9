// The program entry of the acquisition server korv.
#include <windows.h>

#include "Shell.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int)
{
    // The show flag is not used: the window is shown normally.
    if (previous) return 0;
    if (!StartServer(instance, commandLine)) return 0;
    const intptr_t code = RunMessageLoop();
    ReleaseServer();
    return static_cast<int>(code);
}
