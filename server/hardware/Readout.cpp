// The readout threads of a module and their buffers: the Fifo Watch thread reads the FIFO into
// two alternating buffers and runs the status step between reads; the Buffer Write thread hands
// every filled buffer to the data-block handler and ends the run with the module's
// readout-finished command to the main window.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "DeviceFunctions.h"
#include "EvalState.h"
#include "GoLine.h"
#include "Hardware.h"
#include "HardwareCommon.h"
#include "MainJobs.h"
#include "Messages.h"
#include "ModuleEnd.h"
#include "ModuleProgram.h"
#include "Notify.h"
#include "ReadoutSeam.h"
#include "RealTime.h"
#include "RunClock.h"
#include "RunControl.h"
#include "Scalers.h"
#include "ShellState.h"
#include "StatusRecords.h"

ReadoutBuffers gReadout[kMaxModules];
int gJoinFirstMs = kJoinFirstMs;
int gJoinMoreMs = kJoinMoreMs;

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr int kSliceMs = 500;
constexpr uint32_t kMaxBursts = 40;
constexpr int kSmallBlocks = 8;

// Set by a Fifo Watch thread as the last thing it does: the Buffer Write thread then takes the
// buffers still handed over.
std::atomic<uint32_t> FifoWatchEnded[kMaxModules];
// A thread of the module's last run did not end when it was joined: no start until it has.
std::atomic<uint32_t> ModuleUnusable[kMaxModules];
// The last corrected "blocksize=" reported (value asked, value used).
int32_t gReportedBlockSize[2] = {-1, -1};

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A pause of the Fifo Watch thread between reads, counted.
void Pause(int m, int ms)
{
    gReadoutCounters[m].PauseMs.fetch_add(static_cast<uint64_t>(ms), relaxed);
    SleepMs(ms);
}

bool Over(int m) { return ReadoutStop[m].load(relaxed) || ReadoutDone[m].load(relaxed); }

// Adds the time since t0 (ReadoutClockNs) to one of the module's counters.
void CountSince(std::atomic<uint64_t>& counter, uint64_t t0) { counter.fetch_add(ReadoutClockNs() - t0, relaxed); }

// A readout thread's life and processor time, counted as it ends.
class ThreadLife {
public:
    ThreadLife(std::atomic<uint64_t>& life, std::atomic<uint64_t>& cpu)
        : life_(life), cpu_(cpu), t0_(ReadoutClockNs()), cpu0_(ReadoutThreadCpuNs())
    {
    }
    void End()
    {
        life_.store(ReadoutClockNs() - t0_, relaxed);
        cpu_.store(ReadoutThreadCpuNs() - cpu0_, relaxed);
    }

private:
    std::atomic<uint64_t>& life_;
    std::atomic<uint64_t>& cpu_;
    uint64_t t0_, cpu0_;
};

void TimedStatusStep(int m)
{
    const uint64_t t0 = ReadoutClockNs();
    FifoStatusStep(m);
    CountSince(gReadoutCounters[m].StatusNs, t0);
}

uint32_t MinTransferOf(int m)
{
    const uint32_t x = gModuleRecord[m].MinTransfer;
    return x ? x : 512;
}

// A bulk read of at most `length` bytes: the count is limited to what was asked; a failed read
// brings nothing and is counted.
int BulkRead(int m, uint8_t* buffer, uint32_t length, uint32_t* count)
{
    uint32_t got = 0;
    const uint64_t t0 = ReadoutClockNs();
    const int r = ReadBulkData(m, buffer, length, &got);
    CountSince(gReadoutCounters[m].ReadNs, t0);
    if (r < 0) {
        gReadoutCounters[m].FailedReads.fetch_add(1, relaxed);
        got = 0;
    }
    *count = std::min(got, length);
    return r;
}

// The flush pulse: control 0 with bit 1 set, then as it was; never inside a FIFO reset, whose
// copy it would write with the readout on between the reset's "readout off" and "readout on".
void FlushPulse(int m)
{
    std::lock_guard<std::mutex> control0(Control0Lock(m));
    const uint16_t ctrl0 = gModuleRecord[m].Ctrl0Copy;
    WriteRegister(m, 0x8000, static_cast<uint16_t>(ctrl0 | 2));
    WriteRegister(m, 0x8000, ctrl0);
}

// The FIFO has drained after a stop: the user-interface thread decides whether a further cycle
// follows; otherwise (or when it cannot be asked) the readout ends.
void EndOfDrain(int m)
{
    auto restarted = std::make_shared<std::atomic<int>>(0);
    // A run event of this part: when the part has ended meanwhile (a halt, a new start), it
    // does nothing.
    const uint32_t part = ReadoutGeneration[m].load(relaxed);
    const bool ran = AskMainJob(m, [m, part, restarted] {
        if (part == gRun.Generation[m].load(relaxed) && RunPartOpen(gRun, m)) restarted->store(RestartModuleCycle(m));
    });
    if (!ran || restarted->load() == 0) ReadoutStop[m].store(1, relaxed);
}

void HandOver(int m, ReadoutBuffers& rb, int b)
{
    if (rb.Count[b]) {
        gReadoutCounters[m].Blocks.fetch_add(1, relaxed);
        gReadoutCounters[m].Bytes.fetch_add(rb.Count[b], relaxed);
        std::lock_guard<std::timed_mutex> decoding(DecodeLock(m));
        HandleDataBlock(m, rb.Buffer[b], rb.Count[b]);
        rb.Count[b] = 0;
    }
    SignalReadoutEvent(rb.WriteEvent[b]);
}

void FifoWatchThread(int m)
{
    ReadoutBuffers& rb = gReadout[m];
    ModuleRecord& rec = gModuleRecord[m];
    ReadoutCounters& counters = gReadoutCounters[m];
    ThreadLife life(counters.WatchNs, counters.WatchCpuNs);
    // 1. No pause before the first read: buffer 1 is freed only once the module acquires, and
    // from then on its FIFO fills; a fast module fills a DDR FIFO of a few MiB in tens of ms.
    const uint32_t x = MinTransferOf(m);
    uint32_t size = x;
    uint32_t bursts = 0;
    for (int b = 0;; b ^= 1) {
        // 2. A stop asked for ends the loop before a new pair of buffers.
        if (b == 0 && ReadoutStop[m].load(relaxed)) break;
        // 3. Every slice looks at the flags.
        bool free = false;
        const uint64_t waited = ReadoutClockNs();
        while (!(free = WaitReadoutEvent(rb.WriteEvent[b], kSliceMs)))
            if (Over(m)) break;
        CountSince(counters.FreeWaitNs, waited);
        // 4. No free buffer, or a stop: the loop ends.
        if (!free || ReadoutStop[m].load(relaxed)) break;
        // 5. The buffer filled from the module's FIFO.
        uint8_t* buffer = rb.Buffer[b];
        uint32_t count = 0;
        int r = 0;
        bool small = false;
        if (bursts > 0) {
            --bursts;
            r = BulkRead(m, buffer, size, &count);
        } else {
            TimedStatusStep(m);
            const uint32_t level = rec.FifoLevel;
            if (rec.FinalReadPending.load(relaxed) && level == 0) {
                r = ReadSmallBlocks(m, buffer, &count);
                small = true;
            } else {
                const ReadChoice choice = ChooseRead(level, x, rb.Bytes, rec.ModuleStopped.load(relaxed));
                size = choice.size;
                bursts = choice.bursts;
                if (choice.finalReads) rec.FinalReadPending.store(1, relaxed);
                if (!choice.small) {
                    r = BulkRead(m, buffer, size, &count);
                } else {
                    Pause(m, 10);
                    r = ReadSmallBlocks(m, buffer, &count);
                    small = true;
                }
            }
        }
        // 6.2 Nothing came (or the read failed): once more after 100 ms.
        if (count == 0) {
            Pause(m, 100);
            r = BulkRead(m, buffer, size, &count);
            small = false;
        }
        if (count != 0) {
            // 6.1 The run ends only where the small reads found the FIFO empty after the flush.
            rb.Count[b] = count;
            SignalReadoutEvent(rb.ReadEvent[b]);
            if (small && r == 1 && rec.ModuleStopped.load(relaxed) && rec.FinalReadPending.load(relaxed))
                EndOfDrain(m);
            continue;
        }
        // 6.3
        bool signalled = false;
        TimedStatusStep(m);
        if (rec.ModuleStopped.load(relaxed)) {
            FlushPulse(m);
            r = ReadSmallBlocks(m, buffer, &count);
            if (count) {
                rb.Count[b] = count;
                SignalReadoutEvent(rb.ReadEvent[b]);
                signalled = true;
            }
            if (r == 1) EndOfDrain(m);
        }
        // The start that waits for the GO-Line: the main window polls.
        if (!rec.ModuleStopped.load(relaxed) && TriggerWait.load(relaxed)) RequestTriggerPoll();
        if (!signalled) {
            // An empty hand-over keeps the two threads in step.
            rb.Count[b] = 0;
            SignalReadoutEvent(rb.ReadEvent[b]);
        }
    }
    life.End();
    FifoWatchEnded[m].store(1, std::memory_order_release);
}

void BufferWriteThread(int m)
{
    ReadoutBuffers& rb = gReadout[m];
    ReadoutCounters& counters = gReadoutCounters[m];
    ThreadLife life(counters.WriteNs, counters.WriteCpuNs);
    int b = 0;
    for (;;) {
        bool taken = false;
        const uint64_t waited = ReadoutClockNs();
        while (!ReadoutDone[m].load(relaxed)) {
            if (WaitReadoutEvent(rb.ReadEvent[b], kSliceMs)) {
                taken = true;
                break;
            }
            if (TriggerWait.load(relaxed)) RequestTriggerPoll();
            if (ReadoutStop[m].load(relaxed)) ReadoutDone[m].store(1, relaxed);
        }
        CountSince(counters.FilledWaitNs, waited);
        if (!taken) break;
        HandOver(m, rb, b);
        if (ReadoutStop[m].load(relaxed)) ReadoutDone[m].store(1, relaxed);
        b ^= 1;
    }
    // The Fifo Watch thread ends first; then only buffers it handed over are taken, so no
    // block is lost, decoded twice or decoded while it is filled.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(gJoinFirstMs + gJoinMoreMs);
    bool ended = false;
    while (!(ended = FifoWatchEnded[m].load(std::memory_order_acquire)) && std::chrono::steady_clock::now() < limit)
        SleepMs(10);
    if (ended)
        while (WaitReadoutEvent(rb.ReadEvent[b], 0)) {
            HandOver(m, rb, b);
            b ^= 1;
        }
    life.End();
    ReportReadoutCounters(m);
    PostMainCommand(kReadoutFinishedCmd[m], static_cast<intptr_t>(ReadoutGeneration[m].load(relaxed)));
}

// Joins the threads of the module that have ended; true when none is left.
bool ReapThreads(int m)
{
    ReadoutBuffers& rb = gReadout[m];
    for (ReadoutThread** t : {&rb.FifoWatchThread, &rb.BufferWriteThread})
        if (*t && JoinReadoutThread(*t, 0)) *t = nullptr;
    const bool none = !rb.FifoWatchThread && !rb.BufferWriteThread;
    if (none) ModuleUnusable[m].store(0, relaxed);
    return none;
}

void RefuseUnended(int m)
{
    HardwareWaitInfo(3000, "Readout of module %c has not ended: the module cannot be started", 'A' + m);
}

} // namespace

ReadoutResources gReadoutResources = {[](uint32_t bytes) { return new (std::nothrow) uint8_t[bytes]; }, CreateReadoutEvent};

ReadChoice ChooseRead(uint32_t level, uint32_t x, uint32_t bufferBytes, bool stopped)
{
    const uint32_t quarter = bufferBytes / 16; // in 8-byte words: half a buffer
    ReadChoice c{x, 0, false, false};
    if (quarter != 0 && level > quarter) {
        c.size = bufferBytes / 2;
        c.bursts = std::min(level / quarter - 1, kMaxBursts);
    } else if (level != 0) {
        c.size = static_cast<uint32_t>(uint64_t{level} * 8 / x * x);
    }
    if (c.size <= x) {
        c.size = x;
        c.small = true;
    }
    c.finalReads = stopped && (level <= quarter || c.small);
    return c;
}

uint32_t CheckedBlockSize(int32_t blocksize, uint32_t largestMinTransfer)
{
    const uint64_t x = largestMinTransfer ? largestMinTransfer : 512;
    uint64_t size = blocksize < 1 ? kDefaultBlockSize : static_cast<uint64_t>(blocksize);
    size = std::max(size, 16 * x);
    size = (size + 2 * x - 1) / (2 * x) * (2 * x);
    return static_cast<uint32_t>(std::min<uint64_t>(size, 0x80000000u / (2 * x) * (2 * x)));
}

int ReadoutPriority(int32_t setting)
{
    return setting == 1 || setting == 2 || setting == -1 ? setting : 0;
}

int CreateReadoutBuffers(int module)
{
    if (!ValidModule(module)) return 1;
    const int m = module;
    if (!ReapThreads(m)) {
        RefuseUnended(m);
        return 1;
    }
    FreeReadoutBuffers(m);
    ReadoutBuffers& rb = gReadout[m];
    uint32_t largest = 0;
    for (int n = 0; n < ConfiguredModules(); ++n)
        if (PresentModule(n)) largest = std::max(largest, MinTransferOf(n));
    largest = std::max(largest, MinTransferOf(m));
    rb.Bytes = CheckedBlockSize(gIni.blocksize, largest);
    if (static_cast<int64_t>(rb.Bytes) != gIni.blocksize && gIni.blocksize >= 1 &&
        (gReportedBlockSize[0] != gIni.blocksize || gReportedBlockSize[1] != static_cast<int32_t>(rb.Bytes))) {
        gReportedBlockSize[0] = gIni.blocksize;
        gReportedBlockSize[1] = static_cast<int32_t>(rb.Bytes);
        HardwareWaitInfo(3000, "blocksize=%d does not suit the modules: %u is used", gIni.blocksize, rb.Bytes);
    }
    ResetReadoutCounters(m);
    // 1. The two read buffers.
    for (uint8_t*& buffer : rb.Buffer) {
        buffer = gReadoutResources.allocateBuffer(rb.Bytes);
        if (!buffer) {
            HardwareWaitInfo(2000, "no memory");
            return 1;
        }
    }
    rb.Count[0] = rb.Count[1] = 0;
    // 2. The four events of the buffer pair.
    struct Step {
        ReadoutEvent** event;
        const char* name;
    };
    const Step steps[] = {{&rb.ReadEvent[0], "Read Event 1"},
                          {&rb.WriteEvent[0], "Write Event 1"},
                          {&rb.ReadEvent[1], "Read Event 2"},
                          {&rb.WriteEvent[1], "Write Event 2"}};
    for (const Step& step : steps) {
        *step.event = gReadoutResources.createEvent();
        if (!*step.event) {
            HardwareWaitInfo(2000, "Error creating %s", step.name);
            return 1;
        }
    }
    return 0;
}

ReadoutThread* CreateFifoWatchThread(int module, void*)
{
    if (!ValidModule(module)) return nullptr;
    return CreateReadoutThread(FifoWatchThread, module, ReadoutPriority(gIni.watchpriority));
}

ReadoutThread* CreateBufferWriteThread(int module, void*)
{
    if (!ValidModule(module)) return nullptr;
    return CreateReadoutThread(BufferWriteThread, module, ReadoutPriority(gIni.evalpriority));
}

int StartReadoutThreads(int module, int)
{
    if (!ValidModule(module)) return 1;
    const int m = module;
    ModuleRecord& rec = gModuleRecord[m];
    ReadoutBuffers& rb = gReadout[m];
    // 1. The real-time limit of this run part.
    RealTimeLimit[m].store(gTav[m].timepreset + gRun.RealTimeBase[m], relaxed);
    // 2. An absent module has no readout; threads of a former run must have ended.
    if (rec.Absent) return 1;
    if (!ReapThreads(m)) {
        RefuseUnended(m);
        return 1;
    }
    // 3. The flags of a new readout.
    StartStopBusy.store(1, relaxed);
    ReadoutDone[m].store(0, relaxed);
    ReadoutStop[m].store(0, relaxed);
    if (!rec.ModuleStopped.load(relaxed)) StopClaim[m].store(0, relaxed);
    // 4. No readout while readout is off in control 0; without buffers and events none can start.
    if (!(rec.Ctrl0Copy & 1)) return 0;
    if (!rb.Buffer[0] || !rb.Buffer[1] || !rb.ReadEvent[0] || !rb.ReadEvent[1] || !rb.WriteEvent[0] ||
        !rb.WriteEvent[1])
        return 1;
    FifoWatchEnded[m].store(0, relaxed);
    // 5. The Fifo Watch thread, created suspended.
    rb.FifoWatchThread = CreateFifoWatchThread(m, gShell.MainWindow);
    if (!rb.FifoWatchThread) {
        HardwareWaitInfo(2000, "Error creating Fifo Watch thread");
        return 1;
    }
    // 6. Without its partner the Fifo Watch thread is let go with its flags set: it ends at
    // once and is joined here, never left suspended.
    rb.BufferWriteThread = CreateBufferWriteThread(m, gShell.MainWindow);
    if (!rb.BufferWriteThread) {
        HardwareWaitInfo(2000, "Error creating Buffer Write thread");
        ReadoutStop[m].store(1, relaxed);
        ReadoutDone[m].store(1, relaxed);
        ResumeReadoutThread(rb.FifoWatchThread);
        if (JoinReadoutThread(rb.FifoWatchThread, gJoinFirstMs + gJoinMoreMs)) rb.FifoWatchThread = nullptr;
        return 1;
    }
    // 7. Both threads run.
    ResumeReadoutThread(rb.FifoWatchThread);
    ResumeReadoutThread(rb.BufferWriteThread);
    // 8. Buffer 1 is offered first.
    SignalReadoutEvent(rb.WriteEvent[1]);
    return 0;
}

void ReleaseFirstBuffer(int module)
{
    if (ValidModule(module)) SignalReadoutEvent(gReadout[module].WriteEvent[0]);
}

void FreeReadoutBuffers(int module)
{
    if (!ValidModule(module)) return;
    ReadoutBuffers& rb = gReadout[module];
    // Never under a live thread.
    if (rb.FifoWatchThread || rb.BufferWriteThread) return;
    for (uint8_t*& buffer : rb.Buffer) {
        delete[] buffer;
        buffer = nullptr;
    }
    for (ReadoutEvent** e : {&rb.WriteEvent[1], &rb.ReadEvent[1], &rb.WriteEvent[0], &rb.ReadEvent[0]}) {
        CloseReadoutEvent(*e);
        *e = nullptr;
    }
    rb.Count[0] = rb.Count[1] = 0;
}

bool ReadoutThreadsExist(int module)
{
    if (!ValidModule(module)) return false;
    return !ReapThreads(module);
}

void EndModuleThreads(int module)
{
    if (!ValidModule(module)) return;
    const int m = module;
    ReadoutBuffers& rb = gReadout[m];
    bool left = false;
    for (ReadoutThread** t : {&rb.FifoWatchThread, &rb.BufferWriteThread}) {
        if (!*t) continue;
        // A thread left suspended runs now and sees its flags.
        ResumeReadoutThread(*t);
        if (JoinReadoutThread(*t, gJoinFirstMs) || JoinReadoutThread(*t, gJoinMoreMs)) *t = nullptr;
        else left = true;
    }
    if (left) {
        if (!ModuleUnusable[m].exchange(1, relaxed))
            HardwareWaitInfo(3000, "Readout thread of module %c does not end: the module cannot be started until it has ended",
                             'A' + m);
        return;
    }
    ModuleUnusable[m].store(0, relaxed);
    FreeReadoutBuffers(m);
}

int ReadSmallBlocks(int module, uint8_t* buffer, uint32_t* bytes)
{
    uint32_t total = 0;
    *bytes = 0;
    if (!ValidModule(module) || !buffer) return -1;
    const int m = module;
    const uint32_t x = MinTransferOf(m);
    for (int i = 0; i < kSmallBlocks; ++i) {
        uint32_t n = 0;
        BulkRead(m, buffer + total, x, &n);
        if (n) {
            total += n;
            continue;
        }
        // 3. One flush pulse and one more try of this block.
        FlushPulse(m);
        const int r = BulkRead(m, buffer + total, x, &n);
        total += n;
        *bytes = total;
        if (r < 0) return r;
        return n == 0 ? 1 : r;
    }
    *bytes = total;
    return 0;
}

void FifoStatusStep(int module)
{
    if (!ValidModule(module)) return;
    const int m = module;
    ModuleRecord& rec = gModuleRecord[m];
    // 1. The module's status read.
    ReadModuleStatus(m);
    // 2. Nothing more for a stopped module.
    if (rec.ModuleStopped.load(relaxed)) return;
    // 3. A stop that could not take the register semaphore is tried again.
    if (rec.StopRetry.exchange(0, relaxed)) StopModule(m);
    // 4. Hardware presets, unless the memory test pattern runs.
    if (!(rec.TestPatternMode & 2)) {
        // A stop on another thread rewrites the control copy meanwhile.
        const uint16_t c = std::atomic_ref<uint16_t>(rec.CtrlCopy).load(relaxed);
        const uint16_t s = std::atomic_ref<uint16_t>(rec.Status0).load(relaxed);
        if (!(s & 0x0004)) {
            if ((c & 0x0010) && (s & 0x1000)) StopModule(m);
            if ((c & 0x0100) && (s & 0x0200)) StopModule(m);
            if ((c & 0x0600) && (s & 0x0100)) StopModule(m);
        }
    }
    // 5. The real-time preset.
    const double limit = RealTimeLimit[m].load(relaxed);
    const auto state = [](int n) { return std::atomic_ref<uint32_t>(gStatus[n].state).load(relaxed); };
    // The published time is the shown one: what an erase took from it still counts here.
    const double published =
        std::atomic_ref<double>(gStatus[m].realtime).load(relaxed) + gRun.ErasedRealTime[m].load(relaxed);
    if ((gTav[m].prena & PresetEnable::RealTime) && published + 1.0 >= limit) {
        const double t = PresetRealTime(m);
        if (t >= limit && (state(m) & StatusState::Running)) {
            if (gEval.SeqCycles[m]) {
                if (!rec.ModuleStopped.load(relaxed)) StopModule(m);
            } else {
                // Every running module of the system, stopped together.
                uint32_t modules = 0;
                for (int n = 0; n < ConfiguredModules(); ++n)
                    if (gTav[n].sysnum == gTav[m].sysnum && (state(n) & StatusState::Running) &&
                        !gModuleRecord[n].ModuleStopped.load(relaxed))
                        modules |= 1u << n;
                StopModulesTogether(modules);
            }
        }
    }
    // 6. The GO-Line of module A during a run it started.
    if (m == 0 && GoStartActive.load(relaxed)) WatchGoLine();
    // 7. A temperature read that was asked for.
    if (TempReadRequest[m].exchange(0, relaxed)) ReadModuleTemperature(m);
    // 8. A hung ratemeter never holds the readout up.
    if (ScalerReadRequest[m].exchange(0, relaxed)) {
        ReadScalers(m);
        SendRatemeterCommandTimeout(ScalerReread);
    }
}
