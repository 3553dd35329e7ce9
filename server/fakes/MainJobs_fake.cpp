// The frame's side of the jobs for the user-interface thread as the portable code's tests see
// it (Doubles.h). The shell's own tests and the program link the real one (MainJobs_win.cpp);
// keep this fake alone in its file, so that a test linking both never pulls it in beside it.
#include <thread>

#include "Doubles.h"
#include "MainJobs.h"

bool OnUiThread()
{
    return !FakeMainWindowOn.load() || std::this_thread::get_id() == FakeMainThreadId.load();
}

bool WakeMainWindow() { return FakeMainWindowOn.load(); }
