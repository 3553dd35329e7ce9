// The self-closing message and the pause as the portable code's tests see them: logged, the
// hook called. The shell's own tests and the program link the real ones (WaitInfo_win.cpp);
// keep this fake alone in its file, so that a test linking both never pulls it in beside them.
#include "Doubles.h"

#include <string>

#include "WaitInfo.h"

void ShowWaitInfo(int ms, const char* text)
{
    Log((std::string("ShowWaitInfo ") + (text ? text : "")).c_str(), ms);
    if (ShowWaitInfoHook) ShowWaitInfoHook(ms, text);
}
// The portable code's tests see a refusal as the message it shows.
void RefusalMessage(const char* text) { ShowWaitInfo(3000, text); }
void DelayMs(int ms) { Log("DelayMs", ms); }
void ShowWaitInfoSlot(int ms, const char* text, int slot)
{
    Log((std::string("ShowWaitInfoSlot ") + (text ? text : "")).c_str(), ms, slot);
}
