// The server shell's state, alone in its file: a test that links the shell's library for it
// never pulls in a function of the shell beside its double.
#include "ShellState.h"

ShellState gShell;
