// The fast mode ("fast=1": sweeps made ahead by generator threads) against the sweeps made by
// the reading call ("fast=0"), and the control block's word counters.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "SimTestBus.h"

using namespace ferrox;
using namespace ferrox::test;

namespace {

struct Outcome {
    std::vector<uint8_t> bytes;
    FerroxModuleControl counters;
    uint64_t scalers[6]; // the six scaler counters at the end
    uint64_t ahead;      // sweeps taken from the generator threads
};

struct Case {
    const char* name;
    const char* config;
    uint16_t rise, fall;
    uint64_t sweepPreset;
    bool scalers;          // register 0x50 lets the scalers count (S fields of the counter formats)
    uint64_t first = 20;   // the window in clock periods of 64 bins; one across 2^16 bins gives
    uint64_t end = 1000;   // 16-bit time fields all ones
};

// One run of every case: reads between steps, the tag mask changed in the middle of the run,
// software starts, a restart with a FIFO reset (sweep counters from 1 again), a stop and the
// drain.
enum class Mode {
    Present, // "fast=0": every sweep made by the reading call
    Ahead,   // "fast=1", every sweep waited for from the generator threads
    Mixed,   // "fast=1" as it runs: from the threads when ready, else made by the call
};

Outcome RunCase(const Case& k, uint16_t format, const std::string& extra, Mode mode)
{
    SimTestBus b(std::string(mode == Mode::Present ? "fast=0\n" : "fast=1\n") + k.config + extra);
    b.OpenAll();
    b.Bus().Device(0)->SetAheadWait(mode == Mode::Ahead);
    if (k.scalers) b.Write(0, 0x50, 0x0008);
    RunSetup s;
    s.timePatch = format;
    s.first = k.first;
    s.end = k.end;
    s.rise = k.rise;
    s.fall = k.fall;
    s.tagMask = 0x00FF;
    s.sweepPreset = k.sweepPreset;
    b.StartRun(0, s);
    Outcome o;
    std::vector<uint8_t> buf(4096);
    auto steps = [&](int n) {
        for (int i = 0; i < n; ++i) {
            b.Clock().AdvanceMs(3);
            uint32_t got = b.BulkRead(0, buf.data(), static_cast<int>(buf.size()));
            o.bytes.insert(o.bytes.end(), buf.begin(), buf.begin() + got);
        }
    };
    steps(5);
    b.Write(0, 0x0E, 0x00A5); // another plan in the middle of the run
    if (!k.sweepPreset) {
        for (int i = 0; i < 3; ++i) {
            b.Write(0, 0x07, 0x0006);
            b.Write(0, 0x07, 0x0002);
        }
    }
    steps(3);
    // A restart as the server makes it: programmed (stopped), the FIFO reset, armed.
    b.Program(0, s);
    b.ResetFifo(0);
    b.Arm(0, s);
    steps(4);
    b.Stop(0);
    std::vector<uint8_t> tail = b.Drain(0);
    o.bytes.insert(o.bytes.end(), tail.begin(), tail.end());
    o.counters = b.Control().Module[0];
    b.Write(0, 0x50, 0x0009); // latch the scalers
    for (int i = 0; i < 6; ++i) {
        o.scalers[i] = 0;
        for (unsigned part = 0; part < 3; ++part) o.scalers[i] |= uint64_t(b.Read(0, 0x58 + 3 * i + part)) << (16 * part);
    }
    o.ahead = b.Bus().Device(0)->Stats().sweepsAhead;
    return o;
}

} // namespace

// Every word format, at every speed code for format 0x1, in every generation mode: the same words
// (data-lost marks, drops, presets, sweep counters and S fields included) and the same counters.
TEST(SimAhead, FastModeGivesTheWordsOfTheSweepsMadeByTheReadingCall)
{
    const Case cases[] = {
        {"random, both edges", "seed=11\nrate=5000\nevents=1.5\n", 0x00FF, 0x000F, 0, false},
        {"fixed pattern", "seed=12\nrate=4000\ncounts=fixed\ntimes=pattern\ntags=sweep\nevents=2,1,0,3,1,1,1,2\n", 0x007F,
         0x0080, 0, false},
        {"peaks, large means", "seed=13\nrate=1500\ntimes=peaks\npeaks=50,300,700\npeakwidth=30\ntags=fixed:5\n"
                               "events=40,0.5,3,0,1,1,1,35\n",
         0x00FF, 0, 0, false},
        {"scalers count", "seed=14\nrate=3000\nscalerrate=1000,-500\n", 0x00FF, 0, 0, true},
        {"times across 2^16", "seed=19\nrate=3000\nevents=6\ncounts=fixed\n", 0x00FF, 0, 0, false, 1023, 1025},
        {"full FIFO", "seed=15\nrate=20000\nddr=0\nfifowords=300\n", 0x00FF, 0x0003, 0, false},
        {"sweep preset", "seed=16\nrate=8000\n", 0x00FF, 0, 57, false},
        {"rate=max", "seed=17\nrate=max\nddr=0\nfifowords=2048\n", 0x00FF, 0, 0, false},
        {"replayed, scalers, preset", "seed=20\nrate=4000\ncounts=fixed\ntimes=pattern\ntags=fixed:3\nevents=1,2\n"
                                      "scalerrate=700\n",
         0x00FF, 0, 41, true},
        {"replayed at rate=max", "seed=22\nrate=max\nddr=0\nfifowords=2048\ncounts=fixed\ntimes=pattern\n", 0x00FF, 0, 0,
         true},
        {"model 4 with starts", "seed=18\nrate=3000\nmodel=4\ncaps=0x08C40000\ncounts=fixed\nevents=1,2\n", 0x800F, 0, 0,
         false},
    };
    struct Format {
        uint16_t code;
        const char* extra;
    };
    std::vector<Format> formats;
    for (const FormatRow& r : kFormatRows) formats.push_back({r.code, ""});
    formats.push_back({0x01, "caps=0x0AC00000\n"}); // speed codes 3, 4, 5 split format 0x1 otherwise
    formats.push_back({0x01, "caps=0x0AC10000\n"});
    formats.push_back({0x01, "caps=0x0AC20000\n"});
    for (const Case& k : cases) {
        for (const Format& f : formats) {
            SCOPED_TRACE(std::string(k.name) + ", format 0x" + std::to_string(f.code) + " " + f.extra);
            Outcome made = RunCase(k, f.code, f.extra, Mode::Present);
            ASSERT_GT(made.bytes.size(), 200u);
            EXPECT_EQ(made.ahead, 0u);
            // The mixed run only for two formats: what it adds is the hand-over between threads
            // and caller, which does not depend on the format.
            std::vector<Mode> modes = {Mode::Ahead};
            if (f.code == 0x18 || f.code == 0x09) modes.push_back(Mode::Mixed);
            for (Mode mode : modes) {
                SCOPED_TRACE(mode == Mode::Ahead ? "waited for" : "mixed");
                Outcome ahead = RunCase(k, f.code, f.extra, mode);
                EXPECT_TRUE(made.bytes == ahead.bytes);
                EXPECT_EQ(made.counters.Sweeps, ahead.counters.Sweeps);
                EXPECT_EQ(made.counters.Events, ahead.counters.Events);
                EXPECT_EQ(made.counters.WordsStored, ahead.counters.WordsStored);
                EXPECT_EQ(made.counters.WordsDropped, ahead.counters.WordsDropped);
                EXPECT_EQ(made.counters.WordsRead, ahead.counters.WordsRead);
                EXPECT_EQ(made.counters.PresetStops, ahead.counters.PresetStops);
                for (int i = 0; i < 6; ++i) EXPECT_EQ(made.scalers[i], ahead.scalers[i]) << "scaler " << i + 1;
                // Waited for, every sweep came from the threads (but those skipped for a full FIFO).
                if (mode == Mode::Ahead && ahead.counters.WordsDropped == 0) {
                    EXPECT_EQ(ahead.ahead, ahead.counters.Sweeps);
                }
                if (mode == Mode::Ahead) {
                    EXPECT_GT(ahead.ahead, 0u);
                }
            }
        }
    }
}

// A full FIFO drops whole sweeps; their words are still counted as generated, exactly: the same
// sweeps with room for every word give the same count.
TEST(SimAhead, WordsOfSweepsLostToAFullFifoAreCounted)
{
    for (const char* mode : {"fast=0\n", "fast=1\n"}) {
        for (bool fixed : {true, false}) {
            SCOPED_TRACE(std::string(mode) + (fixed ? "fixed" : "poisson"));
            auto run = [&](const char* fifo) {
                SimTestBus b(std::string(mode) + (fixed ? "counts=fixed\nevents=1.5\n" : "events=1.3\n") +
                             "seed=21\nrate=20000\n" + fifo);
                b.OpenAll();
                RunSetup s;
                b.StartRun(0, s);
                b.Clock().AdvanceMs(30);
                b.Stop(0);
                std::vector<uint8_t> words = b.Drain(0);
                FerroxModuleControl c = b.Control().Module[0];
                EXPECT_EQ(c.WordsRead, words.size() / 8);
                EXPECT_EQ(c.WordsGenerated, c.WordsStored + c.WordsDropped);
                EXPECT_EQ(c.WordsRead + c.WordsDropped, c.WordsGenerated);
                return c;
            };
            FerroxModuleControl roomy = run("ddr=1\n"), tight = run("ddr=0\nfifowords=256\n");
            EXPECT_EQ(roomy.WordsDropped, 0u);
            EXPECT_GT(tight.WordsDropped, 0u);
            EXPECT_EQ(tight.Sweeps, roomy.Sweeps);
            EXPECT_EQ(tight.Events, roomy.Events);
            EXPECT_EQ(tight.WordsGenerated, roomy.WordsGenerated);
        }
    }
}

// Four modules read by four threads at once, on the real clock: what the readers received is
// what the control block says was generated and handed out, sweep by sweep. Modules 0 and 2 wait
// for the generator threads, module 1's sweeps are replayed (fixed counts at pattern times),
// module 3 takes what the threads made in time and makes the rest.
TEST(SimAhead, FourModulesReadAtOnceAgreeWithTheControlBlock)
{
    SimTestBus b("devices=4\nrate=40000\nevents=1\nddrbytes=16777216\nmintransfer=16384\n"
                 "[device1]\ncounts=fixed\ntimes=pattern\n",
                 true);
    ASSERT_EQ(b.OpenAll(), 4);
    b.Bus().Device(0)->SetAheadWait(true);
    b.Bus().Device(2)->SetAheadWait(true);
    const uint16_t formats[4] = {0x09, 0x18, 0x1C, 0x29};
    for (int m = 0; m < 4; ++m) {
        RunSetup s;
        s.timePatch = formats[m];
        b.StartRun(m, s);
    }
    std::atomic<bool> stop{false};
    std::vector<uint8_t> got[4];
    std::vector<std::thread> readers;
    for (int m = 0; m < 4; ++m)
        readers.emplace_back([&, m] {
            std::vector<uint8_t> buf(65536);
            while (!stop.load()) {
                uint32_t n = b.BulkRead(m, buf.data(), static_cast<int>(buf.size()));
                got[m].insert(got[m].end(), buf.begin(), buf.begin() + n);
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int m = 0; m < 4; ++m) b.Stop(m);
    stop.store(true);
    for (std::thread& t : readers) t.join();
    for (int m = 0; m < 4; ++m) {
        SCOPED_TRACE(m);
        std::vector<uint8_t> tail = b.Drain(m);
        got[m].insert(got[m].end(), tail.begin(), tail.end());
        EXPECT_GT(CountStream(got[m], formats[m]).starts, 1000u);
        EXPECT_EQ(CompareWithControl(got[m], formats[m], b.Control().Module[m]), "");
        if (m != 3) {
            EXPECT_GT(b.Bus().Device(m)->Stats().sweepsAhead, 0u);
        }
    }
}
