// The self-closing message as the portable code's tests see it. The shell's own tests and the
// program link the real one (server/shell); keep this double alone in its file, so that a
// test linking both never pulls it in beside the real one.
#include "Doubles.h"

#include <string>

#include "WaitInfo.h"

void ShowWaitInfo(int ms, const char* text)
{
    Log((std::string("ShowWaitInfo ") + (text ? text : "")).c_str(), ms);
    if (ShowWaitInfoHook) ShowWaitInfoHook(ms, text);
}
void DelayMs(int ms) { Log("DelayMs", ms); }
