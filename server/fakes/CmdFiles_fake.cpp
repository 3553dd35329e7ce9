// The command files' entry at the end of a run (CmdFiles.h; real body in korv_shell_commands)
// as the run control's tests see it: each call logged.
#include "Doubles.h"

#include <string>

#include "Shell.h"

int RunCmdFile(const char* name, int spectrum)
{
    Log((std::string("RunCmdFile ") + (name ? name : "(resume)")).c_str(), spectrum);
    return 0;
}
