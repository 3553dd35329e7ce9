// Jobs for the user-interface thread: any thread hands over a job, the main window runs it
// from whatever message loop runs on that thread (the main loop or a modal one). The message
// that wakes the main window carries nothing: the jobs wait in a queue of this process, so a
// message from another process can only make the window look at an empty queue.
#pragma once

#include <deque>
#include <functional>

// False when there is no main window to run it (the job is dropped).
bool PostMainJob(std::function<void()> job);
// A run event of a readout thread (the next cycle of a sequential run, a GO-Line edge): the main
// window runs it as it arrives, never behind waiting operations (Operations.h).
bool PostMainEvent(std::function<void()> event);
// Runs every queued job.
void RunMainJobs();
// A queued job, and whether it is a run event.
struct MainJob {
    std::function<void()> run;
    bool runEvent = false;
};
// Takes every queued job out, in the order they came (the main window runs them for its job
// message).
std::deque<MainJob> TakeMainJobs();
// True on the thread that owns the main window, and while there is none.
bool OnUiThread();

// A readout thread of `module` asks the user-interface thread to run `job` (a run event) and
// waits for it,
// in slices of 500 ms, never without a bound: it gives up when the module's ReadoutStop is
// set. A job that reaches the main window after its module's ReadoutStop was set, or after the
// asking thread gave up, does nothing. True when the job ran; on the user-interface thread
// itself the job runs at once. False when there is no main window.
bool AskMainJob(int module, std::function<void()> job);
inline constexpr int kMainJobWaitSliceMs = 500;

// The frame's side: wakes the main window for its queue (posts the job message). False when
// there is no main window.
bool WakeMainWindow();
