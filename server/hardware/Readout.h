// The readout of a module's FIFO: two buffers that a Fifo Watch thread fills over USB3 and a
// Buffer Write thread hands to the data-block handler, the status step of a running module, and
// the list file that the handler writes.
#pragma once

#include <atomic>
#include <cstdint>

#include "SettingsRecords.h"

struct ReadoutThread;
struct ReadoutEvent;

// One set per module. A buffer and its count belong to the Fifo Watch thread from the moment it
// takes Write Event b until it signals Read Event b, and to the Buffer Write thread from the
// moment it takes Read Event b until it signals Write Event b.
struct ReadoutBuffers {
    uint8_t* Buffer[2];
    uint32_t Count[2];          // bytes of event words waiting for the Buffer Write thread
    ReadoutEvent* ReadEvent[2]; // buffer handed over
    ReadoutEvent* WriteEvent[2]; // buffer free
    ReadoutThread* FifoWatchThread;
    ReadoutThread* BufferWriteThread;
    uint32_t Bytes;             // bytes of each buffer (the checked "blocksize=")
};
extern ReadoutBuffers gReadout[kMaxModules];


// What the readout saw of a module in its run (cleared by CreateReadoutBuffers).
struct ReadoutCounters {
    std::atomic<uint64_t> FailedReads;  // bulk reads with a negative status
    std::atomic<uint64_t> PartialBytes; // bytes of a block beyond its last whole word (not used)
    std::atomic<uint64_t> Blocks;       // blocks handed to the data-block handler
    std::atomic<uint64_t> Bytes;        // their bytes
    // Where the threads spent their time (ns). Fifo Watch thread: bulk reads, status steps and
    // the waits for a free buffer; Buffer Write thread: list writing, evaluation and the waits
    // for a filled buffer.
    std::atomic<uint64_t> ReadNs;
    std::atomic<uint64_t> StatusNs;
    std::atomic<uint64_t> FreeWaitNs;
    std::atomic<uint64_t> ListNs;
    std::atomic<uint64_t> EvalNs;
    std::atomic<uint64_t> FilledWaitNs;
    // Each thread's life from its start to its end (ns) and the processor time it took in that
    // life (ns, system and user), set as it ends.
    std::atomic<uint64_t> WatchNs;
    std::atomic<uint64_t> WatchCpuNs;
    std::atomic<uint64_t> WriteNs;
    std::atomic<uint64_t> WriteCpuNs;
    // Milliseconds the Fifo Watch thread paused between reads (before the small reads and after a
    // read that brought nothing).
    std::atomic<uint64_t> PauseMs;
};
// Monotonic nanoseconds for the counters above.
uint64_t ReadoutClockNs();
extern ReadoutCounters gReadoutCounters[kMaxModules];
// Clears the module's counters (a new run).
void ResetReadoutCounters(int module);
// For benchmarks: when the environment variable KORV_READOUT_LOG names a file, one line of the
// module's counters is appended to it (called as the module's readout ends); nothing otherwise.
void ReportReadoutCounters(int module);

// The readout-finished command of each module (WM_COMMAND to the main window).
inline constexpr uint32_t kReadoutFinishedCmd[kMaxModules] = {830, 831, 832, 829};
inline constexpr int kDefaultBlockSize = 262144;

// "blocksize=" made usable for the minimum transfers of the modules: a value below 1 takes
// 262144; the value is raised to a multiple of twice the largest minimum transfer and to at
// least sixteen of them.
uint32_t CheckedBlockSize(int32_t blocksize, uint32_t largestMinTransfer);
// A thread priority from "watchpriority=" or "evalpriority=": 1, 2 and -1 as they are, any
// other value 0 (normal).
int ReadoutPriority(int32_t setting);

// The Fifo Watch thread's choice of its next read from the FIFO level (8-byte words), the
// module's minimum transfer x and the bytes of one buffer: above half a buffer of words, reads of
// half a buffer (bytes / 2) with up to 40 more of them without looking at the level again; below
// that, the level's bytes rounded down to a multiple of x; when that is not above x (an empty
// FIFO too), the small reads with the next size x. A stopped module whose FIFO holds no more
// than half a buffer of words is on its final reads.
struct ReadChoice {
    uint32_t size;    // bytes of the next bulk read, and of the reads of the bursts that follow
    uint32_t bursts;  // reads of that size that follow without a status step
    bool small;       // the small reads instead of a bulk read
    bool finalReads;  // the module has stopped and its FIFO's tail is being read
};
ReadChoice ChooseRead(uint32_t level, uint32_t minTransfer, uint32_t bufferBytes, bool stopped);

// Where the readout takes its buffers (allocated as by new[], released with delete[]; null when
// there is no memory) and its semaphores. A test replaces them to make one of them fail.
struct ReadoutResources {
    uint8_t* (*allocateBuffer)(uint32_t bytes);
    ReadoutEvent* (*createEvent)();
};
extern ReadoutResources gReadoutResources;

// 0 success; 1 failure ("no memory", "Error creating Read Event 1" ..., 2000 ms), also while a
// thread of the module's last run still runs.
int CreateReadoutBuffers(int module);
// 0 the readout runs (or the module needs no threads); 1 failure. The continue flag is not used.
int StartReadoutThreads(int module, int continueFlag);
ReadoutThread* CreateFifoWatchThread(int module, void* mainWindow);
ReadoutThread* CreateBufferWriteThread(int module, void* mainWindow);
// Buffer 1 free: the Fifo Watch thread starts reading (when the hardware has been started).
void ReleaseFirstBuffer(int module);
// Frees both buffers and closes the four semaphores; nothing while a thread of the module runs.
void FreeReadoutBuffers(int module);
// True while a readout thread of the module exists (running, or not yet joined). A preparation
// leaves the evaluation tables of such a module alone, and a start of it is refused.
bool ReadoutThreadsExist(int module);
// The status step of a running module, on its Fifo Watch thread.
void FifoStatusStep(int module);
// The small reads of a FIFO's tail: 1 when it was found empty after the flush, 0 when all eight
// blocks brought data, or a failed read's negative status. *bytes: what was read.
int ReadSmallBlocks(int module, uint8_t* buffer, uint32_t* bytes);

// End of a module's run on the user-interface thread: joins both readout threads (2000 ms, then
// up to 10 s more each) and frees their buffers and semaphores. A thread that still runs is
// never killed: the module is refused for acquisition until it has ended (one message), and its
// buffers and semaphores stay.
void EndModuleThreads(int module);
inline constexpr int kJoinFirstMs = 2000;
inline constexpr int kJoinMoreMs = 10000;
// The two bounds in force (tests lower them).
extern int gJoinFirstMs;
extern int gJoinMoreMs;

// List files.
void WriteConvertedList(int module, const void* block, uint32_t bytes);
void EvalTestBlock(int module, const void* block, uint32_t words);
void EvalTestWord(int module, uint64_t word);
void AddTestCount(int module, int input, uint32_t channel);
// Blocks between two reopens of a list file (tests lower it).
extern uint32_t gListReopenBlocks;
inline constexpr uint32_t kListReopenBlocks = 20000;
// The block counter, deferral counter of each module and the reopen in progress.
extern std::atomic<uint32_t> ListBlockCount[kMaxModules];
extern std::atomic<uint32_t> ListReopenDeferred[kMaxModules];
extern std::atomic<uint32_t> ListReopenBusy;
// Clears the module's block and deferral counters (the start of a run).
void ResetListFileCounters(int module);
