// A semaphore of this process with a maximum count of 1 (the readout's buffer events and the
// register semaphore), waited for on its count's address with WaitOnAddress: a signal is a
// store and a wake, a take an exchange, and only a wait that finds the count 0 sleeps. A kernel
// semaphore costs a call into the system for every take and release; under Wine each is a
// request to the wine server, tens of microseconds on a loaded machine, several per data block.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>

struct ProcessSemaphore {
    std::atomic<uint32_t> count;
    explicit ProcessSemaphore(uint32_t initial) : count(initial) {}
};

// Raises the count to 1 (a count already at 1 stays 1) and wakes one waiter.
inline void SignalProcessSemaphore(ProcessSemaphore& s)
{
    s.count.store(1, std::memory_order_release);
    WakeByAddressSingle(&s.count);
}

// Takes the count within `ms` (0: only when it is 1 now); false when it stayed 0.
inline bool WaitProcessSemaphore(ProcessSemaphore& s, int ms)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
    for (;;) {
        uint32_t one = 1;
        if (s.count.compare_exchange_strong(one, 0, std::memory_order_acquire)) return true;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        // Returns on a wake, at the time-out or spuriously: the count decides.
        uint32_t zero = 0;
        WaitOnAddress(&s.count, &zero, sizeof zero, static_cast<DWORD>(left));
    }
}
