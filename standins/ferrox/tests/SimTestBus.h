// A simulated device bus driven by a test clock, with the register sequences that the server
// writes (programming, FIFO reset, arming) and an independent decoder of event words.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FerroxSimControl.h"
#include "SimBus.h"

namespace ferrox::test {

struct TestClock {
    int64_t ns = 1000000000;
    void AdvanceMs(double ms) { ns += static_cast<int64_t>(ms * 1e6); }
};

// What a run is programmed with (the values, not their register form).
struct RunSetup {
    uint16_t timePatch = 0x9;
    // Times as the server writes them: v in clock periods of 2^c time bins (register 2v + 1).
    uint64_t first = 0;        // first-channel time v
    uint64_t end = 1000;       // sweep end v
    uint64_t holdoff = 1000;   // hold-off end v
    uint16_t rise = 0x00FF;    // register 0x0C
    uint16_t fall = 0;         // register 0x0D
    uint16_t tagMask = 0;      // register 0x0E
    uint16_t dacCtrl = 0x80FF; // register 0x0B
    uint64_t sweepPreset = 0;  // 0: off
    uint64_t rtPreset = 0;     // ticks, 0: off
    uint64_t ltPreset = 0;
    bool scalerPreset = false;
    uint16_t clock = 0x0020;   // register 5
    uint16_t ctrl0Extra = 0;   // bits 8-9 stream status
};

class SimTestBus {
public:
    // With realClock the bus runs on the steady clock and really sleeps (for tests with threads);
    // otherwise on the test clock, which only the test advances.
    explicit SimTestBus(const std::string& config, bool realClock = false);

    SimBus& Bus() { return *bus_; }
    FerroxControlBlock& Control() { return *control_; }
    uint8_t* Table() { return table_; }
    TestClock& Clock() { return clock_; }

    intptr_t Open(int m);
    int OpenAll();                       // opens 0..3 as the server does; returns the count found
    int Write(int m, unsigned n, uint16_t v);
    uint16_t Read(int m, unsigned n, int* status = nullptr);
    // The server's sequences.
    void Program(int m, const RunSetup& s);
    void ResetFifo(int m);
    void Arm(int m, const RunSetup& s);
    void Stop(int m);
    void StartRun(int m, const RunSetup& s) { Program(m, s); ResetFifo(m); Arm(m, s); }
    // A whole run of `ms` milliseconds: programmed, armed, stopped, drained.
    std::vector<uint8_t> RunFor(int m, const RunSetup& s, double ms);
    // Bulk reads of `len` bytes until one brings nothing, then a flush and the tail.
    std::vector<uint8_t> Drain(int m, int len = 1 << 16);
    uint32_t BulkRead(int m, uint8_t* buf, int len, int* status = nullptr);
    uint64_t Latch48(int m, unsigned first); // latch the counters, read a 48-bit counter
    void Wait(double ms);                    // advances the test clock, or sleeps

private:
    bool realClock_;
    TestClock clock_;
    std::unique_ptr<FerroxControlBlock> control_;
    std::unique_ptr<SimBus> bus_;
    uint8_t table_[kTableSize] = {};
};

// Independent decoding by the list-mode format table of the word formats.
struct Decoded {
    unsigned code, edge;
    uint64_t time, sweep, tag, s1, s2;
    bool lost;
};
bool DecodeWord(uint16_t timePatch, int speed, uint64_t word, Decoded* out);
std::vector<uint64_t> Words(const std::vector<uint8_t>& bytes, unsigned width);

// What a reader can count in a stream of event words of one format.
struct StreamCounts {
    uint64_t words = 0, starts = 0, events = 0;
    bool sweepsInOrder = true; // every start marker carries the next sweep number (modulo its field)
};
StreamCounts CountStream(const std::vector<uint8_t>& bytes, uint16_t timePatch);
// Where what a reader received from one module disagrees with what the control block says the
// module generated and handed out, one line each; empty when they agree and nothing was lost.
std::string CompareWithControl(const std::vector<uint8_t>& bytes, uint16_t timePatch, const FerroxModuleControl& c);

} // namespace ferrox::test
