#include "MainJobs.h"

#include <windows.h>

#include <deque>
#include <mutex>

#include "ServerFrame.h"
#include "ShellState.h"
#include "ShellWin.h"

namespace {
std::mutex gJobLock;
std::deque<std::function<void()>> gJobs;
} // namespace

bool OnUiThread()
{
    HWND main = static_cast<HWND>(gShell.MainWindow);
    return !main || GetWindowThreadProcessId(main, nullptr) == GetCurrentThreadId();
}

bool PostMainJob(std::function<void()> job)
{
    HWND main = static_cast<HWND>(gShell.MainWindow);
    if (!main) return false;
    {
        std::lock_guard<std::mutex> lock(gJobLock);
        gJobs.push_back(std::move(job));
    }
    return PostMessageA(main, kMainJobMessage, 0, 0) != 0;
}

void RunMainJobs()
{
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> lock(gJobLock);
            if (gJobs.empty()) return;
            job = std::move(gJobs.front());
            gJobs.pop_front();
        }
        job();
    }
}
