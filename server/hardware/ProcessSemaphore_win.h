// A semaphore of this process with a maximum count of 1 (the readout's buffer events and the
// register semaphore), on what Windows 7 has: an atomic count, and a slim reader/writer lock
// with a condition variable for the waits that find it 0. A signal is a store, and a wake only
// when a waiter sleeps; a take is an exchange, and only a wait that finds the count 0 sleeps.
// A kernel semaphore costs a call into the system for every take and release; under Wine each
// is a request to the wine server, tens of microseconds on a loaded machine, several per data
// block. The lock and the condition stay in the process (under Wine too).
//
// No lost wake-up: a waiter announces itself (`sleepers`) before it looks at the count, a
// signaller stores the count before it looks at the sleepers, both sequentially consistent, so
// at least one of them sees the other. A signaller that sees a sleeper takes the lock before
// it wakes: the sleeper either has not yet looked at the count under the lock (and then finds
// it 1) or already sleeps on the condition (and is woken).
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>

struct ProcessSemaphore {
    std::atomic<uint32_t> count;
    std::atomic<uint32_t> sleepers{0};
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
    explicit ProcessSemaphore(uint32_t initial) : count(initial ? 1 : 0) {}
    ProcessSemaphore(const ProcessSemaphore&) = delete;
    ProcessSemaphore& operator=(const ProcessSemaphore&) = delete;
};

// Raises the count to 1 (a count already at 1 stays 1) and wakes one waiter.
inline void SignalProcessSemaphore(ProcessSemaphore& s)
{
    s.count.store(1, std::memory_order_seq_cst);
    if (s.sleepers.load(std::memory_order_seq_cst) == 0) return;
    AcquireSRWLockExclusive(&s.lock);
    ReleaseSRWLockExclusive(&s.lock);
    WakeConditionVariable(&s.changed);
}

// Takes the count within `ms` (0: only when it is 1 now; negative, e.g. -1 = INFINITE: without
// a limit); false when it stayed 0.
inline bool WaitProcessSemaphore(ProcessSemaphore& s, int ms)
{
    const auto take = [&s] {
        uint32_t one = 1;
        return s.count.compare_exchange_strong(one, 0, std::memory_order_seq_cst);
    };
    if (take()) return true;
    if (ms == 0) return false;
    using Clock = std::chrono::steady_clock;
    const bool forever = ms < 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : ms);
    bool taken = false;
    AcquireSRWLockExclusive(&s.lock);
    s.sleepers.fetch_add(1, std::memory_order_seq_cst);
    for (;;) {
        if (take()) {
            taken = true;
            break;
        }
        DWORD wait = INFINITE;
        if (!forever) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) break;
            wait = static_cast<DWORD>(left);
        }
        // Returns on a wake, at the time-out or spuriously, the lock held again: the count decides.
        SleepConditionVariableSRW(&s.changed, &s.lock, wait, 0);
    }
    s.sleepers.fetch_sub(1, std::memory_order_seq_cst);
    ReleaseSRWLockExclusive(&s.lock);
    return taken;
}
