// The command interpreter as the settings reader's tests see it: they play its results. The
// shell's tests and the program link the real one (server/shell, korv_server_commands); keep
// this double alone in its file, so that a test linking both never pulls it in beside the
// real one.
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
