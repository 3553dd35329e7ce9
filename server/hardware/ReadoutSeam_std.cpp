// Host build: the readout's threads as std::thread behind a gate that plays the suspended
// start, its semaphores as a mutex, a condition and a flag, a thread's processor time from the
// POSIX thread clock. The ratemeter command is counted (tests read
// ReadoutSeamRatemeterCommands).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <time.h>

#include "ReadoutSeam.h"

// A worker and its owner share one heap object: the worker waits at the gate until resumed, runs
// its procedure, then sets a flag that the timed join waits for. Only a join that sees this flag
// frees the object, so one that timed out can be repeated. An event keeps a single flag that a
// successful wait clears, so two signals before a wait release one wait.
std::atomic<int> ReadoutSeamRatemeterCommands{0};

struct ReadoutThread {
    std::mutex lock;
    std::condition_variable changed;
    bool resumed = false;
    bool ended = false;
    int priority = 0;
    std::thread thread;
};

struct ReadoutEvent {
    std::mutex lock;
    std::condition_variable changed;
    bool signalled = false;
};

ReadoutThread* CreateReadoutThread(void (*proc)(int module), int module, int priority)
{
    auto* t = new ReadoutThread;
    // Only stored for ReadoutThreadPriority; the std::thread itself is not given it.
    t->priority = priority;
    t->thread = std::thread([t, proc, module] {
        {
            // This scope drops the lock before proc runs; held longer, it would block a join past
            // its time limit.
            std::unique_lock<std::mutex> hold(t->lock);
            t->changed.wait(hold, [t] { return t->resumed; });
        }
        proc(module);
        std::lock_guard<std::mutex> hold(t->lock);
        t->ended = true;
        t->changed.notify_all();
    });
    return t;
}

void ResumeReadoutThread(ReadoutThread* t)
{
    if (!t) return;
    std::lock_guard<std::mutex> hold(t->lock);
    t->resumed = true;
    t->changed.notify_all();
}

bool JoinReadoutThread(ReadoutThread* t, int ms)
{
    if (!t) return true;
    {
        std::unique_lock<std::mutex> hold(t->lock);
        // A thread never resumed never sets ended, so its join times out here.
        if (!t->changed.wait_for(hold, std::chrono::milliseconds(ms), [t] { return t->ended; })) return false;
    }
    // The worker may still be releasing t->lock after setting ended; joining first keeps delete
    // from destroying a mutex in use.
    t->thread.join();
    delete t;
    return true;
}

uint64_t ReadoutThreadCpuNs()
{
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
    // Widened before multiplying: 5 s and 7 ns give 5000000007, beyond 32 bits.
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

int ReadoutThreadPriority(ReadoutThread* t) { return t ? t->priority : 0; }

ReadoutEvent* CreateReadoutEvent() { return new ReadoutEvent; }

void CloseReadoutEvent(ReadoutEvent* e) { delete e; }

void SignalReadoutEvent(ReadoutEvent* e)
{
    if (!e) return;
    std::lock_guard<std::mutex> hold(e->lock);
    e->signalled = true;
    e->changed.notify_one();
}

bool WaitReadoutEvent(ReadoutEvent* e, int ms)
{
    if (!e) return false;
    std::unique_lock<std::mutex> hold(e->lock);
    // The predicate is tested before sleeping, so an earlier signal is not lost.
    if (ms < 0) e->changed.wait(hold, [e] { return e->signalled; });
    else if (!e->changed.wait_for(hold, std::chrono::milliseconds(ms), [e] { return e->signalled; })) return false;
    e->signalled = false;
    return true;
}

bool SendRatemeterCommandTimeout(uint32_t)
{
    ++ReadoutSeamRatemeterCommands;
    return true;
}
