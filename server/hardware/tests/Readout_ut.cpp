// The readout threads against simulated modules in process (both builds, real clock): list
// files and decoded counts against what the simulation handed out, the stops that end a run,
// injected read failures, a forced end while a read is held open, and a thread that outlives
// the join.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "Doubles.h"
#include "EvalState.h"
#include "Hardware.h"
#include "Readout.h"
#include "ReadoutFixture.h"
#include "ReadoutSeam.h"
#include "RegisterMutex.h"
#include "RunClock.h"
#include "RunControl.h"
#include "Settings.h"
#include "StatusRecords.h"
#include "UsbTransport.h"

namespace {

uint64_t Word(const std::vector<uint8_t>& data, size_t i, uint32_t width)
{
    uint64_t w = 0;
    std::memcpy(&w, data.data() + i * width, width);
    return w;
}

// The text lines of the words that are not 0.
std::string TextOf(const std::vector<uint8_t>& data, uint32_t width)
{
    std::string out;
    char line[24];
    for (size_t i = 0; i < data.size() / width; ++i) {
        const uint64_t w = Word(data, i, width);
        if (!w) continue;
        std::snprintf(line, sizeof line, width == 4 ? "%08llx\n" : "%016llx\n", static_cast<unsigned long long>(w));
        out += line;
    }
    return out;
}

std::string WithoutCr(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

} // namespace

class ReadoutRunTest : public ReadoutTest {
protected:
    uint64_t Events(int m)
    {
        uint64_t sum = 0;
        for (int k = 0; k < 7; ++k) sum += Total(m + k * setup_.modules);
        return sum;
    }
    // The list file holds exactly the words handed out and the trailer of the run.
    void ExpectListFile(int m, uint32_t width)
    {
        const std::vector<uint8_t> out = HandedOut(m);
        ASSERT_EQ(out.size() % width, 0u);
        const std::string data = text ? WithoutCr(ListData(m)) : ListData(m);
        if (text) {
            const std::string words = TextOf(out, width);
            ASSERT_GE(data.size(), words.size());
            EXPECT_TRUE(data.compare(0, words.size(), words) == 0) << "list data differ";
            const std::string trailer = data.substr(words.size());
            EXPECT_EQ(std::count(trailer.begin(), trailer.end(), '\n'), width == 8 ? 3 : 6);
            EXPECT_EQ(trailer.substr(width * 2 - 2, 2), "61");
        } else {
            size_t at = 0;
            while (at < out.size() && at < data.size() && static_cast<uint8_t>(data[at]) == out[at]) ++at;
            ASSERT_EQ(data.size(), out.size() + 24) << "first difference at " << at << " of " << out.size();
            EXPECT_TRUE(std::memcmp(data.data(), out.data(), out.size()) == 0) << "list data differ";
            EXPECT_EQ(static_cast<uint8_t>(data[out.size()]), 0x61);
        }
    }
};

// One module read by its two threads, stopped from the test thread: binary and text, 32-bit
// and 64-bit words. Every word the simulation handed out is in the list file (text: the words
// that are not 0), followed by the trailer; nothing was dropped; the decoders counted every
// sweep and event the simulation made.
TEST_F(ReadoutRunTest, ListFileHoldsWhatTheModuleHandedOut)
{
    struct Case {
        const char* name;
        uint16_t code;
        bool text;
    };
    const Case cases[] = {{"0x18 binary", 0x18, false}, {"0x18 text", 0x18, true}, {"0x9 binary", 0x9, false},
                          {"0x9 text", 0x9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        text = c.text;
        Open(1, c.code, 20000);
        Launch(0);
        Pump(300);
        StopModule(0);
        EXPECT_EQ(gStatus[0].state & 2, 2u);
        ASSERT_TRUE(WaitFinished(0));
        Finish(0);
        const FerroxModuleControl& sim = fx->control.Module[0];
        const uint32_t width = c.code == 0x18 ? 4 : 8;
        EXPECT_EQ(sim.WordsDropped, 0u);
        EXPECT_EQ(sim.WordsRead, sim.WordsGenerated);
        EXPECT_EQ(HandedOut(0).size(), sim.WordsRead * width);
        EXPECT_GT(sim.Sweeps, 1000u);
        EXPECT_EQ(gStatus[0].starts, static_cast<double>(sim.Sweeps));
        EXPECT_EQ(Events(0), sim.Events);
        ExpectListFile(0, width);
        EXPECT_EQ(Logged("PostMainCommand 830").size(), 1u);
        EXPECT_FALSE(ReadoutThreadsExist(0));
        EXPECT_EQ(gReadout[0].Buffer[0], nullptr);
        // Where each thread's life went: its parts fit in it, and the blocks were counted.
        const ReadoutCounters& rc = gReadoutCounters[0];
        EXPECT_EQ(rc.Bytes.load(), sim.WordsRead * width);
        EXPECT_GT(rc.ReadNs.load(), 0u);
        EXPECT_GT(rc.ListNs.load(), 0u);
        EXPECT_GT(rc.EvalNs.load(), 0u);
        // Processor time is counted in ticks of 10 ms under Wine: within the life and one tick.
        EXPECT_LE(rc.WatchCpuNs.load(), rc.WatchNs + 20000000);
        EXPECT_LE(rc.WriteCpuNs.load(), rc.WriteNs + 20000000);
        EXPECT_LE(rc.ReadNs + rc.StatusNs + rc.FreeWaitNs + rc.PauseMs * 1000000, rc.WatchNs.load());
        EXPECT_LE(rc.ListNs + rc.EvalNs + rc.FilledWaitNs, rc.WriteNs.load());
        EXPECT_GE(rc.WriteNs.load(), 250000000u) << "the run lasted 300 ms";
    }
}

// Stream status on a module whose firmware has it: the counter words in the stream reach the
// module's counters (real time, live time, sweeps as of their words), the list file holds them
// among the events, and the trailer holds the counters that the status step read at the end,
// which the last words of the stream do not exceed.
TEST_F(ReadoutRunTest, StreamStatusWordsReachTheModulesCountersAndTheTrailer)
{
    Open(1, 0x9, 20000, 2, "firmware=0x370\nstreamstatusms=20\n");
    int status = 0;
    ASSERT_EQ(ReadRegister(0, 3, &status), 0x370);
    SetStreamStatus(0, 1);
    ModuleRecord& rec = gModuleRecord[0];
    for (uint64_t& v : rec.CounterValues) v = 0;
    Launch(0);
    Pump(400);
    StopModule(0);
    ASSERT_TRUE(WaitFinished(0));
    Finish(0);
    const FerroxModuleControl& sim = fx->control.Module[0];
    EXPECT_EQ(sim.WordsDropped, 0u);
    EXPECT_EQ(Events(0), sim.Events) << "counter words are no events";
    ExpectListFile(0, 8);
    // Counter words with code 1 among the words handed out.
    const std::vector<uint8_t> out = HandedOut(0);
    size_t counterWords = 0;
    for (size_t i = 0; i + 8 <= out.size(); i += 8) counterWords += (out[i] & 15) == 1;
    EXPECT_GE(counterWords, 3u);
    const uint64_t rt = rec.CounterValues[6], lt = rec.CounterValues[7], sweeps = rec.CounterValues[8];
    EXPECT_GT(rt, 0u);
    EXPECT_GT(lt, 0u);
    EXPECT_LE(lt, rt);
    EXPECT_GT(sweeps, 0u);
    EXPECT_LE(sweeps, sim.Sweeps);
    // The trailer's records 1 to 3: real time, live time and sweeps of the final status read.
    const std::string data = ListData(0);
    ASSERT_GE(data.size(), 24u);
    uint64_t trailer[3];
    std::memcpy(trailer, data.data() + data.size() - 24, 24);
    const uint8_t codes[3] = {0x61, 0x71, 0x81};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(trailer[k] & 0xFF, codes[k]) << k;
    EXPECT_EQ(trailer[0] >> 8, rec.RealTimeCount & 0x00FFFFFFFFFFFFFFull);
    EXPECT_EQ(trailer[2] >> 8, rec.SweepCount & 0x00FFFFFFFFFFFFFFull);
    EXPECT_GE(trailer[0] >> 8, rt);
    EXPECT_GE(trailer[2] >> 8, sweeps);
}

// A buffer or semaphore that cannot be had fails the start of the readout with its message, and
// the next start of the module takes everything anew and loses nothing.
TEST_F(ReadoutRunTest, AFailedBufferOrSemaphoreFailsTheStartAndTheNextStartRuns)
{
    static int taken;
    static int failAt;
    const ReadoutResources normal = gReadoutResources;
    const char* const messages[] = {"no memory",
                                    "no memory",
                                    "Error creating Read Event 1",
                                    "Error creating Write Event 1",
                                    "Error creating Read Event 2",
                                    "Error creating Write Event 2"};
    for (failAt = 1; failAt <= 6; ++failAt) {
        SCOPED_TRACE(messages[failAt - 1]);
        TearDown();
        SetUp();
        Open(1, 0x9, 20000);
        taken = 0;
        gReadoutResources = {
            [](uint32_t bytes) { return ++taken == failAt ? nullptr : new (std::nothrow) uint8_t[bytes]; },
            []() { return ++taken == failAt ? nullptr : CreateReadoutEvent(); }};
        const int result = CreateReadoutBuffers(0);
        gReadoutResources = normal;
        EXPECT_EQ(result, 1);
        EXPECT_EQ(Logged(std::string("ShowWaitInfo ") + messages[failAt - 1]).size(), 1u);
        Launch(0);
        Pump(300);
        StopModule(0);
        ASSERT_TRUE(WaitFinished(0));
        Finish(0);
        const FerroxModuleControl& sim = fx->control.Module[0];
        EXPECT_EQ(sim.WordsDropped, 0u);
        EXPECT_EQ(sim.WordsRead, sim.WordsGenerated);
        EXPECT_GT(sim.WordsRead, 0u);
        ExpectListFile(0, 8);
    }
}

// Four modules at once, each read by its own pair of threads; each posts its own command.
TEST_F(ReadoutRunTest, FourModulesEachPostTheirCommand)
{
    Open(4, 0x9, 10000);
    for (int m = 0; m < 4; ++m) Launch(m);
    Pump(300);
    for (int m = 0; m < 4; ++m) StopModule(m);
    for (int m = 0; m < 4; ++m) {
        SCOPED_TRACE(m);
        ASSERT_TRUE(WaitFinished(m));
        Finish(m);
        const FerroxModuleControl& sim = fx->control.Module[m];
        EXPECT_EQ(sim.WordsDropped, 0u);
        EXPECT_EQ(sim.WordsRead, sim.WordsGenerated);
        EXPECT_EQ(gStatus[m].starts, static_cast<double>(sim.Sweeps));
        EXPECT_EQ(Events(m), sim.Events);
        ExpectListFile(m, 8);
    }
}

// The stops that end a run: the sweep preset in hardware and the real-time preset of the status
// step each stop the module once (one scaler halt), and the FIFO drains completely.
TEST_F(ReadoutRunTest, PresetsStopTheModuleOnce)
{
    for (bool sweepPreset : {true, false}) {
        SCOPED_TRACE(sweepPreset ? "sweep preset" : "real-time preset");
        TearDown();
        SetUp();
        Open(1, 0x9, 20000);
        if (sweepPreset) {
            // 3000 sweeps, loaded by a rising control bit 4.
            ASSERT_EQ(WriteRegister(0, 0x8019, 3000), 0);
            ASSERT_EQ(WriteRegister(0, 0x801A, 0), 0);
            ASSERT_EQ(WriteRegister(0, 0x801B, 0), 0);
        } else {
            gTav[0].prena = PresetEnable::RealTime;
            gTav[0].timepreset = 0.2;
            gRun.RunStartClock[0] = RunClockMs();
            gStatus[0].realtime = 0;
        }
        Launch(0, sweepPreset ? 0x12 : 2);
        ASSERT_TRUE(WaitFinished(0));
        Finish(0);
        const FerroxModuleControl& sim = fx->control.Module[0];
        EXPECT_EQ(Logged("HaltScalers 0").size(), 1u);
        EXPECT_EQ(gModuleRecord[0].ModuleStopped, 1u);
        EXPECT_EQ(sim.WordsRead, sim.WordsGenerated);
        EXPECT_EQ(gStatus[0].starts, static_cast<double>(sim.Sweeps));
        if (sweepPreset) {
            EXPECT_EQ(sim.Sweeps, 3000u);
        }
        ExpectListFile(0, 8);
    }
}

// Injected bulk-read failures are retried and counted: the run goes on until its stop and
// loses nothing.
TEST_F(ReadoutRunTest, FailedBulkReadsDoNotEndTheRun)
{
    Open(1, 0x9, 20000);
    Launch(0);
    Pump(100);
    // The simulated bus takes them on the Fifo Watch thread.
    std::atomic_ref<uint32_t>(fx->control.Module[0].InjectBulkError).fetch_add(20, std::memory_order_relaxed);
    Pump(400);
    EXPECT_TRUE(Logged("PostMainCommand 830").empty());
    EXPECT_EQ(gModuleRecord[0].ModuleStopped, 0u);
    StopModule(0);
    ASSERT_TRUE(WaitFinished(0));
    Finish(0);
    EXPECT_GE(gReadoutCounters[0].FailedReads.load(), 20u);
    const FerroxModuleControl& sim = fx->control.Module[0];
    EXPECT_EQ(sim.WordsRead, sim.WordsGenerated);
    EXPECT_EQ(gStatus[0].starts, static_cast<double>(sim.Sweeps));
    ExpectListFile(0, 8);
}

// Buffer 1 is freed only once the module acquires, and from then on its FIFO fills (a module at
// 64 MB/s fills a DDR FIFO of 2 MiB in 33 ms): the Fifo Watch thread reads what waits at once,
// without a pause before its first read, and the run loses nothing.
TEST_F(ReadoutRunTest, FirstReadTakesWhatWaitsWithoutAPause)
{
    Open(1, 0x9, 20000);
    std::atomic<int64_t> pausedBeforeFirst{-1};
    fx->onBulkData = [this, record = fx->onBulkData, &pausedBeforeFirst](int m, const void* data, uint32_t bytes) {
        int64_t none = -1;
        pausedBeforeFirst.compare_exchange_strong(none, static_cast<int64_t>(gReadoutCounters[m].PauseMs.load()));
        record(m, data, bytes);
    };
    ASSERT_EQ(CreateReadoutBuffers(0), 0);
    ASSERT_EQ(StartReadoutThreads(0, 0), 0);
    gModuleRecord[0].CtrlCopy = 2;
    ASSERT_EQ(WriteRegister(0, 0x8007, 2), 0);
    gStatus[0].state = 1;
    // More than a small read's worth in the FIFO before the buffer is freed (the module makes its
    // words when it is called).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::atomic_ref<uint64_t> stored(fx->control.Module[0].WordsStored);
    while (stored.load() < 4000 && std::chrono::steady_clock::now() < limit) {
        int status = 0;
        ReadRegister(0, 0x01, &status);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(stored.load(), 4000u);
    ReleaseFirstBuffer(0);
    Pump(200);
    StopModule(0);
    ASSERT_TRUE(WaitFinished(0));
    Finish(0);
    EXPECT_EQ(pausedBeforeFirst.load(), 0);
    const FerroxModuleControl& sim = fx->control.Module[0];
    EXPECT_EQ(sim.WordsDropped, 0u);
    EXPECT_EQ(sim.WordsRead, sim.WordsGenerated);
    EXPECT_EQ(gStatus[0].starts, static_cast<double>(sim.Sweeps));
    ExpectListFile(0, 8);
}

namespace {
// A gate that holds the reading thread inside a bulk read that has brought data.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool armed = false;
    bool holding = false;
    bool open = false;
    void HoldHere()
    {
        std::unique_lock<std::mutex> hold(lock);
        if (!armed || open) return;
        armed = false;
        holding = true;
        changed.notify_all();
        changed.wait(hold, [this] { return open; });
    }
    void WaitHeld()
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return holding; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> hold(lock);
        open = true;
        changed.notify_all();
    }
};
} // namespace

// A forced end (both flags set, as a second Halt does) while a read is held open: the block of
// that read is still written and decoded once, nothing else is lost or doubled, no trailer.
TEST_F(ReadoutRunTest, ForcedEndDuringAReadLosesNoBlock)
{
    Open(1, 0x9, 20000);
    Gate gate;
    fx->onBulkData = [this, &gate](int m, const void* data, uint32_t bytes) {
        {
            std::lock_guard<std::mutex> hold(dataLock);
            const auto* p = static_cast<const uint8_t*>(data);
            handed[m].insert(handed[m].end(), p, p + bytes);
        }
        gate.HoldHere();
    };
    Launch(0);
    Pump(200);
    {
        std::lock_guard<std::mutex> hold(gate.lock);
        gate.armed = true;
    }
    gate.WaitHeld();
    StopModule(0);
    ReadoutStop[0] = 1;
    ReadoutDone[0] = 1;
    std::thread release([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        gate.Open();
    });
    EndModuleThreads(0);
    release.join();
    EXPECT_FALSE(ReadoutThreadsExist(0));
    std::fclose(gModuleRecord[0].ListFileStream);
    gModuleRecord[0].ListFileStream = nullptr;
    const std::vector<uint8_t> out = HandedOut(0);
    const std::string data = ListData(0);
    ASSERT_EQ(data.size(), out.size());
    EXPECT_TRUE(std::memcmp(data.data(), out.data(), out.size()) == 0);
    // The forced end leaves the FIFO undrained: at most the last sweep is cut, which may end
    // right behind its start word (its start counted, none of its 14 events read).
    const uint64_t events = Total(0) + Total(1) + Total(2) + Total(3) + Total(4) + Total(5) + Total(6);
    EXPECT_LE(events, static_cast<uint64_t>(gStatus[0].starts) * 14);
    EXPECT_GE(events + 14, static_cast<uint64_t>(gStatus[0].starts) * 14);
    EXPECT_EQ(Logged("PostMainCommand 830").size(), 1u);
}

// A thread held past the join's bound is not killed: the module is refused, with one message,
// until the thread has ended; then its buffers go.
TEST_F(ReadoutRunTest, ThreadPastTheJoinIsKeptAndItsModuleRefused)
{
    gJoinFirstMs = 50;
    gJoinMoreMs = 50;
    Open(1, 0x9, 20000);
    Gate gate;
    fx->bulkHook = [&gate](int) {
        gate.HoldHere();
        return 0;
    };
    Launch(0);
    Pump(100);
    {
        std::lock_guard<std::mutex> hold(gate.lock);
        gate.armed = true;
    }
    gate.WaitHeld();
    ReadoutStop[0] = 1;
    ReadoutDone[0] = 1;
    EndModuleThreads(0);
    EndModuleThreads(0);
    EXPECT_TRUE(ReadoutThreadsExist(0));
    EXPECT_NE(gReadout[0].Buffer[0], nullptr);
    EXPECT_EQ(Logged("ShowWaitInfo Readout thread of module A does not end").size(), 1u);
    EXPECT_EQ(CreateReadoutBuffers(0), 1);
    EXPECT_EQ(StartReadoutThreads(0, 0), 1);
    gate.Open();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ReadoutThreadsExist(0) && std::chrono::steady_clock::now() < end) Pump(10);
    EXPECT_FALSE(ReadoutThreadsExist(0));
    EndModuleThreads(0);
    EXPECT_EQ(gReadout[0].Buffer[0], nullptr);
    gJoinFirstMs = kJoinFirstMs;
    gJoinMoreMs = kJoinMoreMs;
}

// The semaphores of the readout (count 0..1) and the register semaphore (count 1 at first):
// a second signal does not raise the count beyond 1, a wait with nothing signalled times out,
// and a signal from another thread wakes a waiter.
TEST(ReadoutSemaphores, CountAtMostOneTimedWaitsAndWakes)
{
    ReadoutEvent* e = CreateReadoutEvent();
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(WaitReadoutEvent(e, 0));
    SignalReadoutEvent(e);
    SignalReadoutEvent(e);
    EXPECT_TRUE(WaitReadoutEvent(e, 0));
    EXPECT_FALSE(WaitReadoutEvent(e, 0)) << "the count stays at most 1";
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitReadoutEvent(e, 30));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(25));
    std::atomic<bool> woken{false};
    std::thread waiter([&] { woken = WaitReadoutEvent(e, 10000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SignalReadoutEvent(e);
    waiter.join();
    EXPECT_TRUE(woken);
    CloseReadoutEvent(e);

    ASSERT_TRUE(CreateRegisterMutex(3));
    ASSERT_TRUE(TakeRegisterMutex(3, 1, 1));
    EXPECT_FALSE(TakeRegisterMutex(3, 2, 1)) << "taken until released";
    std::thread other([] { ReleaseRegisterMutex(3); });
    other.join();
    EXPECT_TRUE(TakeRegisterMutex(3, 1, 1000));
    ReleaseRegisterMutex(3);
    CloseRegisterMutex(3);
}
