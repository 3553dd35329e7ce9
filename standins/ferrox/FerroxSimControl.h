// Test control block of the simulated modules: a small named shared-memory section
// ("FERROXSIM_CTL" unless the configuration names another) through which a test harness
// steers the simulated modules while a server runs, and reads what they did.
//
// Both sides use the fields as single aligned words. Harness-to-simulator requests are
// either levels (GoActive, Pin13, DigInputs, Paused), one-shot counters that the harness adds
// to and the simulator takes from (Inject*), or a value with a sequence number (the rate
// request). Everything else is written by the simulator only.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char kFerroxControlDefaultName[] = "FERROXSIM_CTL";
inline constexpr uint32_t kFerroxControlMagic = 0x4358'5846; // "FXXC"
inline constexpr uint32_t kFerroxControlVersion = 2;
inline constexpr int kFerroxControlModules = 4;
inline constexpr int kFerroxWriteLogSize = 4096; // entries of the register-write ring

struct FerroxModuleControl {
    // Harness to simulator: input levels.
    uint32_t GoActive;   // 1: the GO-Line is active (input bit 4 reads 0, status 0 bit 11 set)
    uint32_t Pin13;      // level of input bit 7 ("pin 13")
    uint32_t DigInputs;  // the other input bits 0..7 (bits 4 and 7 come from the two fields above)
    uint32_t Paused;     // 1: no new events, calibration pulses included (the run clock goes on)
    // Harness to simulator: one-shot injections (the simulator takes one per use).
    uint32_t InjectFifoFull;   // fill the FIFO: the full flag is set and the next event carries data-lost
    uint32_t InjectReadEmpty;  // next register answers bring no byte
    uint32_t InjectReadShort;  // next register answers bring two pairs only
    uint32_t InjectReadRotate; // next register answers start with the group's second register
    uint32_t InjectReadError;  // next register answers fail with status -5
    uint32_t InjectBulkError;  // next bulk reads fail with status -7
    uint32_t InjectWriteError; // next register writes fail with status -6 (the write is lost)
    uint32_t RateSeq;          // incremented by the harness after it wrote RateRequest
    double RateRequest;        // new sweep rate in sweeps per second (0: no timed sweeps)
    // Simulator to harness.
    uint32_t Present;      // 1: a simulated device exists at this index
    uint32_t Opened;       // 1: opened by fxopen
    uint32_t Running;      // 1: acquiring (run bit set, not stopped by a preset or a reset)
    uint32_t RateSeqSeen;  // last RateSeq applied
    uint64_t Sweeps;       // sweeps started since the device was created
    uint64_t Events;       // events generated, dropped ones included (start markers not counted)
    uint64_t WordsStored;  // words put into the FIFO
    uint64_t WordsDropped; // words generated but lost for a full FIFO
    uint64_t BytesRead;    // bytes handed out by bulk reads
    uint64_t FifoBytes;    // FIFO level after the last call
    uint64_t RegisterWrites;
    uint64_t RegisterReads; // read answers given
    uint64_t BulkReads;     // bulk read calls
    uint64_t PresetStops;   // acquisitions ended by a preset
    // No loss: after a drain WordsRead == WordsGenerated and WordsDropped == 0.
    uint64_t WordsGenerated; // words the module produced: WordsStored + WordsDropped
    uint64_t WordsRead;      // words handed out by bulk reads (WordsStored minus what the FIFO holds)
    uint64_t SweepsAhead;    // "fast=1": sweeps made ahead by the generator threads, or replayed
};
static_assert(sizeof(FerroxModuleControl) == 176);
static_assert(offsetof(FerroxModuleControl, RateRequest) == 48);
static_assert(offsetof(FerroxModuleControl, Sweeps) == 72);
static_assert(offsetof(FerroxModuleControl, WordsGenerated) == 152);

// One register write as the simulator saw it (after the write was applied).
struct FerroxWriteLogEntry {
    uint32_t Seq;    // 1-based number of the write; 0 while the entry is being written
    uint16_t Module; // index the server used
    uint16_t Reg;    // register number (address & 0xFF)
    uint16_t Value;
    uint16_t Pad;
    uint32_t Pad2;
};
static_assert(sizeof(FerroxWriteLogEntry) == 16);

struct FerroxControlBlock {
    uint32_t Magic;   // kFerroxControlMagic once the simulator initialised the block
    uint32_t Version; // kFerroxControlVersion
    uint32_t Size;    // sizeof(FerroxControlBlock)
    uint32_t Devices; // simulated devices of the configuration in force
    uint32_t ConfigErrors; // configuration lines not understood (see the README)
    uint32_t ConfigLoads;  // times the configuration was (re)read
    uint32_t WriteLogNext; // number of writes logged so far; entry n lives at n % kFerroxWriteLogSize
    uint32_t Pad;
    FerroxModuleControl Module[kFerroxControlModules];
    FerroxWriteLogEntry WriteLog[kFerroxWriteLogSize];
};
static_assert(offsetof(FerroxControlBlock, Module) == 32);
static_assert(sizeof(FerroxControlBlock) == 32 + 4 * 176 + 16 * kFerroxWriteLogSize);
