// The command interpreter (Interpreter.h; real body in korv_shell_commands) as the settings
// reader's tests see it: they play its results through ExecCmdHook.
#include "Doubles.h"

#include <string>

#include "Shell.h"

int ExecCmd(const char* line, int spectrum, char*, size_t)
{
    Log((std::string("ExecCmd ") + line).c_str(), spectrum);
    return ExecCmdHook ? ExecCmdHook(line, spectrum) : 1;
}
int ExecCmdLine(const char* line, int* spectrum, char*, size_t)
{
    Log((std::string("ExecCmdLine ") + line).c_str(), spectrum ? *spectrum : -1);
    return ExecCmdHook ? ExecCmdHook(line, spectrum ? *spectrum : 0) : 0;
}
