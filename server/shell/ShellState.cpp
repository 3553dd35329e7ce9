// The server shell's state and the one question asked of it, alone in their file: a test that
// links the shell's library for them never pulls in a function of the shell beside its double.
#include "ShellState.h"

ShellState gShell;

bool OnStopActive()
{
    return gShell.CommandHooks.onstop.on != 0;
}
