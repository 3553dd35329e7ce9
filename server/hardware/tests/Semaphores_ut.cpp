// The readout's semaphores and the register semaphore (counts 0 and 1), in both builds: the
// Windows build's own semaphores of the process, the host build's standard ones. A count never
// passes 1, a timed wait ends at its time, a wait of -1 (INFINITE) lasts until the signal, no
// signal is lost between two threads handing over to each other, and the register semaphore
// lets one holder at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ReadoutSeam.h"
#include "RegisterMutex.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

struct Event {
    ReadoutEvent* e = CreateReadoutEvent();
    ~Event() { CloseReadoutEvent(e); }
};

} // namespace

TEST(Semaphores, ACountOfOneIsTakenOnceAndATimedWaitEndsAtItsTime)
{
    Event ev;
    ASSERT_NE(ev.e, nullptr);
    EXPECT_FALSE(WaitReadoutEvent(ev.e, 0)) << "a new event is not signalled";
    SignalReadoutEvent(ev.e);
    SignalReadoutEvent(ev.e);
    EXPECT_TRUE(WaitReadoutEvent(ev.e, 0));
    EXPECT_FALSE(WaitReadoutEvent(ev.e, 0)) << "two signals count once";
    const Clock::time_point t = Clock::now();
    EXPECT_FALSE(WaitReadoutEvent(ev.e, 60));
    EXPECT_GE(MsSince(t), 50);
    EXPECT_FALSE(WaitReadoutEvent(nullptr, 10));

    ASSERT_TRUE(CreateRegisterMutex(0));
    EXPECT_TRUE(TakeRegisterMutex(0, 1, 0)) << "created free";
    EXPECT_FALSE(TakeRegisterMutex(0, 3, 1)) << "held";
    ReleaseRegisterMutex(0);
    EXPECT_TRUE(TakeRegisterMutex(0, 1, 0));
    ReleaseRegisterMutex(0);
    CloseRegisterMutex(0);
    EXPECT_FALSE(TakeRegisterMutex(0, 1, -1)) << "closed";
}

// -1 is INFINITE: the wait lasts until the signal, however long that takes.
TEST(Semaphores, AWaitOfMinusOneLastsUntilTheSignal)
{
    Event ev;
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = WaitReadoutEvent(ev.e, -1) ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(result.load(), -1) << "the wait returned before the signal";
    SignalReadoutEvent(ev.e);
    waiter.join();
    EXPECT_EQ(result.load(), 1);

    ASSERT_TRUE(CreateRegisterMutex(1));
    ASSERT_TRUE(TakeRegisterMutex(1, 1, 0));
    result = -1;
    std::thread taker([&] {
        result = TakeRegisterMutex(1, 1, -1) ? 1 : 0;
        if (result == 1) ReleaseRegisterMutex(1);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(result.load(), -1) << "the take returned while the semaphore was held";
    ReleaseRegisterMutex(1);
    taker.join();
    EXPECT_EQ(result.load(), 1);
    CloseRegisterMutex(1);
}

// Two threads hand a turn to each other as the readout's threads hand over their buffers; a
// lost wake-up leaves one waiting until its time-out.
TEST(Semaphores, NoSignalIsLostBetweenTwoThreads)
{
    constexpr int kRounds = 20000;
    Event ping, pong;
    std::atomic<int> missed{0};
    std::thread other([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (!WaitReadoutEvent(ping.e, 5000)) ++missed;
            SignalReadoutEvent(pong.e);
        }
    });
    for (int i = 0; i < kRounds && missed == 0; ++i) {
        SignalReadoutEvent(ping.e);
        if (!WaitReadoutEvent(pong.e, 5000)) ++missed;
    }
    other.join();
    EXPECT_EQ(missed.load(), 0);
}

TEST(Semaphores, TheRegisterSemaphoreHasOneHolderAtATime)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 5000;
    ASSERT_TRUE(CreateRegisterMutex(2));
    int inside = 0; // changed only by the holder
    int most = 0;
    long long sum = 0;
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                if (!TakeRegisterMutex(2, 1, -1)) {
                    ++failed;
                    continue;
                }
                ++inside;
                if (inside > most) most = inside;
                ++sum;
                --inside;
                ReleaseRegisterMutex(2);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    CloseRegisterMutex(2);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(most, 1);
    EXPECT_EQ(sum, kThreads * kRounds);
}
