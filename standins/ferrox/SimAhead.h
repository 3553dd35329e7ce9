// Sweeps made ahead ("fast=1"): generator threads fill a ring of word blocks with the sweeps a
// module will need next, so that the module's own calls only copy them into its FIFO.
//
// A sweep's words depend on its number g (the seed of its random numbers), its sweep counter c
// and a plan taken from the registers and the configuration. While neither the plan nor the
// distance c - g changes, sweep g + 1 follows sweep g, so whole runs of sweeps can be made on
// other threads. What depends on the moment a sweep enters the FIFO stays with the module: the
// data-lost mark, the drop for a full FIFO, the scaler values in the S fields (the blocks carry
// them counted from the start of the sweep) and the presets.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "SimConfig.h"
#include "SimFormats.h"

namespace ferrox {

struct SweepPlan {
    struct Input {
        uint8_t bit = 0;            // hardware input bit; its events carry input code 8 + bit
        uint8_t rise = 0, fall = 0; // edges enabled (registers 0x0C, 0x0D)
        uint8_t stop = 0;           // scaler counter 1..6 that counts its events, 0: none
        unsigned fixed = 0;         // events per sweep with "counts=fixed"
        double mean = 0, limit = 0; // Poisson mean and exp(-mean)
        double peak = 0;            // "times=peaks": bins after the first channel
        bool operator==(const Input&) const = default;
    };
    FormatRow format{};
    uint64_t deviceSeed = 0;
    uint64_t first = 0, span = 1; // event window in bins
    Input inputs[8]{};            // enabled inputs in bit order
    unsigned inputCount = 0;
    CountMode counts = CountMode::Poisson;
    TimeMode times = TimeMode::Uniform;
    double peakWidth = 0;
    TagMode tags = TagMode::Random;
    uint16_t tagMask = 0;  // register 0x0E
    uint32_t tagValue = 0; // "tags=fixed:N"
    bool counting = false; // the scalers count the events of STOP1..STOP6
    bool operator==(const SweepPlan&) const = default;
};

// Sweeps g0 .. g0 + count - 1 as the FIFO would receive them, without data-lost marks and with
// the S fields counted from 0 at each sweep's start.
struct SweepChunk {
    uint64_t g0 = 0;
    uint32_t count = 0;
    std::vector<uint8_t> words;
    size_t bytes = 0;
    std::vector<uint32_t> end;   // byte offset after each sweep
    std::vector<uint32_t> stops; // with counting: six per sweep, the events of STOP1..STOP6
};

// Per-thread room for the events of the sweeps made at once.
struct SweepScratch {
    struct Events {
        std::vector<uint64_t> times;
        std::vector<uint32_t> meta; // input code | edge << 8 | scaler counter << 16
        std::vector<uint64_t> keys;
    };
    Events lane[4];
};

// True when the format has a sweep maker (every row FormatFor gives has one).
bool HasSweepMaker(const FormatRow& f);
// Makes `count` sweeps from g0 on (counters c0 on) into the chunk. Stops early, with fewer
// sweeps, when `abort` no longer holds `epoch`.
void MakeSweeps(const SweepPlan& plan, uint64_t g0, uint64_t c0, uint32_t count, SweepChunk& out,
                SweepScratch& scratch, const std::atomic<uint64_t>* abort = nullptr, uint64_t epoch = 0);
// Events of sweep g without making its words (the same random draws).
uint64_t SweepEvents(const SweepPlan& plan, uint64_t g);

// Sweeps without random numbers (fixed counts, pattern times, one edge per input, no random tag
// in the words) differ only in their sweep counter and sweep tags: one sweep, made once with
// counter 0, is replayed with each sweep's counter put in.
struct SweepReplay {
    std::vector<uint8_t> words; // the sweep with counter 0
    uint32_t stops[6] = {};     // with counting: its events of STOP1..STOP6
};
bool Replayable(const SweepPlan& plan);
void MakeReplay(const SweepPlan& plan, SweepReplay& out, SweepScratch& scratch);
// Sweeps with counters c0 .. c0 + count - 1, one after the other from `out` on.
void StampSweeps(const SweepPlan& plan, const SweepReplay& r, uint64_t c0, uint64_t count, uint8_t* out);

// One sweep of a chunk, owned by the caller of Take until its next Take or Restart.
struct SweepView {
    uint8_t* words;
    uint32_t count;        // words, the start marker included
    const uint32_t* stops; // six counts, or null without counting
    // The sweeps that follow it in the same chunk, for a caller that takes several at once:
    // `run` sweeps from this one on; sweep i of them ends `ends[i] - ends[-1]` bytes after
    // `words` (ends[-1] meaning this sweep's start, `begin`).
    uint32_t run;
    const uint32_t* ends;
    uint32_t begin;
};

class SweepAhead {
public:
    explicit SweepAhead(int threads);
    ~SweepAhead();
    SweepAhead(const SweepAhead&) = delete;
    SweepAhead& operator=(const SweepAhead&) = delete;

    // Sweeps from g on under this plan, sweep g carrying counter c; what was made before is
    // dropped.
    void Restart(const SweepPlan& plan, uint64_t g, uint64_t c);
    // Sweep g of the generation in force (its counter is g plus the c - g of the last Restart).
    // False when it is not made yet: the caller makes it itself, so that no call ever depends on
    // when the generator threads get the processor; the generation then moves ahead of the
    // caller. With `wait` the call waits for the threads instead (tests use this to take every
    // sweep from the threads). The view stays valid, and may be changed in place, until the
    // next Take or Restart.
    bool Take(uint64_t g, bool wait, SweepView* out);
    // The caller used n sweeps from the one Take gave (a run of the same chunk).
    void Used(uint64_t n);
    // Sweeps made by the threads since construction.
    uint64_t SweepsMade() const { return made_.load(std::memory_order_relaxed); }

private:
    enum class State { Free, Filling, Ready };
    struct Slot {
        SweepChunk chunk;
        State state = State::Free;
        uint64_t seq = 0, epoch = 0, g0 = 0;
        uint32_t count = 0;
    };
    void Work();
    bool MayIssue() const;
    void WakeWorker();
    void RestartLocked(uint64_t g);
    bool TakeLocked(uint64_t g, bool wait, std::unique_lock<std::mutex>& lk, SweepView* out);
    SweepView View(uint64_t g) const;

    std::mutex mu_;
    std::condition_variable workCv_, readyCv_;
    std::vector<Slot> slots_;
    std::vector<std::thread> threads_;
    bool quit_ = false;
    bool active_ = false;
    int idle_ = 0;         // threads waiting for a chunk to make
    bool waiting_ = false; // the caller waits for a chunk
    SweepPlan plan_;
    std::atomic<uint64_t> epoch_{0};
    std::atomic<uint64_t> made_{0};
    uint64_t fromG_ = 0, delta_ = 0; // the generation: sweep g (>= fromG_) has counter g + delta_
    uint64_t callerG_ = 0;           // the last sweep the caller asked for
    uint64_t aimG_ = 0;              // where the threads' chunks start after a restart or an overtaking
    uint64_t demand_ = 0;            // run_ when the caller last came by
    uint64_t nextSeq_ = 0, nextG_ = 0, consumeSeq_ = 0;
    uint32_t nextCount_ = 0, maxCount_ = 0; // sweeps per chunk: small after a restart, then larger
    Slot* current_ = nullptr;               // the caller's chunk
    // The caller's own (no lock): no need to ask before retryAt_; the last sweep asked for and
    // the sweeps it went through in order since it last jumped.
    uint64_t retryAt_ = 0;
    uint64_t lastG_ = ~0ull, run_ = 0;
};

} // namespace ferrox
