// The end-of-run entries of the command interpreter and the command files as the run control's
// tests see them: each call logged. The shell's tests and the program link the real ones; keep
// these doubles alone in their file, so that a test linking both never pulls them in.
#include "Doubles.h"

#include <string>

#include "Shell.h"

int ExecCmdLine(const char* line, int* spectrum, char*, size_t)
{
    Log((std::string("ExecCmdLine ") + line).c_str(), spectrum ? *spectrum : -1);
    return 0;
}
int RunCmdFile(const char* name, int spectrum)
{
    Log((std::string("RunCmdFile ") + (name ? name : "(resume)")).c_str(), spectrum);
    return 0;
}
