// The DDE server's Win32 side of the acknowledgements as the portable code's tests see it: they
// are recorded. The program and the window tests link the real one (server/shell/Dde_win.cpp);
// keep these alone in their file, so that a test linking both never pulls them in beside the
// real ones (their answer, DoubleDdePostResult, lives in Doubles.cpp).
#include "Doubles.h"

#include <string>

#include "Dde.h"

bool DdePostAck(void* server, void* client, bool positive, uintptr_t command)
{
    Log(("DdePostAck " + std::to_string(reinterpret_cast<uintptr_t>(server)) + " " +
         std::to_string(reinterpret_cast<uintptr_t>(client)) + (positive ? " + " : " - ") + std::to_string(command))
            .c_str());
    return DoubleDdePostResult;
}

void DdeFreeCommand(uintptr_t command)
{
    Log(("DdeFreeCommand " + std::to_string(command)).c_str());
}
