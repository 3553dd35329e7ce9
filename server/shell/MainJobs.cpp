#include "MainJobs.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "RunFlags.h"

namespace {
std::mutex gJobLock;
std::deque<MainJob> gJobs;

// What the asking thread and the job share: whether the job has run, or will never run.
struct AskState {
    std::mutex lock;
    std::condition_variable changed;
    bool started = false;
    bool ran = false;
    bool abandoned = false;
};
} // namespace

namespace {
bool Post(std::function<void()> job, bool runEvent)
{
    // Queued and woken under the lock, so that a job nobody will run is taken back, not another.
    std::lock_guard<std::mutex> lock(gJobLock);
    gJobs.push_back({std::move(job), runEvent});
    if (WakeMainWindow()) return true;
    gJobs.pop_back();
    return false;
}
} // namespace

bool PostMainJob(std::function<void()> job) { return Post(std::move(job), false); }

bool PostMainEvent(std::function<void()> event) { return Post(std::move(event), true); }

void RunMainJobs()
{
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> lock(gJobLock);
            if (gJobs.empty()) return;
            job = std::move(gJobs.front().run);
            gJobs.pop_front();
        }
        job();
    }
}

std::deque<MainJob> TakeMainJobs()
{
    std::lock_guard<std::mutex> lock(gJobLock);
    std::deque<MainJob> taken;
    taken.swap(gJobs);
    return taken;
}

bool AskMainJob(int module, std::function<void()> job)
{
    if (module < 0 || module >= kMaxModules) return false;
    const auto stopped = [module] { return ReadoutStop[module].load(std::memory_order_relaxed) != 0; };
    if (OnUiThread()) {
        if (stopped()) return false;
        job();
        return true;
    }
    auto state = std::make_shared<AskState>();
    const bool posted = PostMainEvent([state, stopped, job = std::move(job)] {
        {
            std::lock_guard<std::mutex> hold(state->lock);
            if (state->abandoned || stopped()) {
                state->abandoned = true;
                state->changed.notify_all();
                return;
            }
            state->started = true;
        }
        job();
        std::lock_guard<std::mutex> hold(state->lock);
        state->ran = true;
        state->changed.notify_all();
    });
    if (!posted) return false;
    std::unique_lock<std::mutex> hold(state->lock);
    for (;;) {
        if (state->changed.wait_for(hold, std::chrono::milliseconds(kMainJobWaitSliceMs),
                                    [&] { return state->ran || state->abandoned; }))
            return state->ran;
        // A job that has begun is waited for: it runs on the user-interface thread and ends.
        if (stopped() && !state->started) {
            state->abandoned = true;
            return false;
        }
    }
}
