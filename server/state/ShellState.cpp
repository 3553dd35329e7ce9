// The server shell's state and the one question asked of it. They live in the records' library,
// so that every layer that reads them links without the shell.
#include "ShellState.h"

ShellState gShell;

bool OnStopActive()
{
    return gShell.CommandHooks.onstop.on != 0;
}
