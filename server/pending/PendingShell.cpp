// Placeholders of the server shell (see CMakeLists.txt).
#include <windows.h>

#include "Shell.h"
#include "ShellWin.h"

// Replay: never in use (a start never takes the replay branch while the replay is off).
void StartReplay(int) {}
void StopReplay() {}
