// The command files' entry at the end of a run as the run control's tests see it: each call
// logged. The shell's tests and the program link the real one; keep this double alone in its
// file, so that a test linking both never pulls it in.
#include "Doubles.h"

#include <string>

#include "Shell.h"

int RunCmdFile(const char* name, int spectrum)
{
    Log((std::string("RunCmdFile ") + (name ? name : "(resume)")).c_str(), spectrum);
    return 0;
}
