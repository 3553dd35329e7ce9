// Acquisition behaviour of the simulated modules, driven through the register sequences the
// server writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "SimTestBus.h"

using namespace ferrox;
using namespace ferrox::test;

namespace {

struct Tally {
    uint64_t starts = 0, events = 0, counters = 0;
    std::map<unsigned, uint64_t> perCode;
    std::map<uint64_t, uint64_t> perTime;
};

} // namespace

// For every format: the fields of every word lie in the programmed window, the sweep counter
// rises with the start markers, tags stay inside the mask.
TEST(SimAcquisition, EveryFormatKeepsItsFieldsInsideTheProgrammedWindow)
{
    const uint16_t codes[] = {0x18, 0x1C, 0x9, 0xD, 0x11, 0x15, 0x5, 0x1, 0x21, 0x29, 0x31, 0x35, 0x25, 0x2D};
    for (uint16_t code : codes) {
        SimTestBus b("rate=2000\nevents=2\nseed=7\ncaps=0x0AC40000\n");
        b.OpenAll();
        b.Write(0, 0x50, 0x0008); // scalers count, for the S fields
        RunSetup s;
        s.timePatch = code;
        s.first = 100;
        s.end = 1000;
        s.holdoff = 1000;
        s.tagMask = 0x000E;
        FormatRow f = FormatFor(code, 6);
        std::vector<uint64_t> words = Words(b.RunFor(0, s, 20), f.width);
        ASSERT_GT(words.size(), 40u) << std::hex << code;
        uint64_t lastSweep = 0, lastS1 = 0, starts = 0;
        for (uint64_t w : words) {
            Decoded d{};
            ASSERT_TRUE(DecodeWord(code, 6, w, &d));
            EXPECT_FALSE(d.lost);
            if (d.code == 6) {
                EXPECT_EQ(d.time, 0u);
                ++starts;
                if (f.sweepBits) {
                    EXPECT_EQ(d.sweep, starts & FieldMask(f.sweepBits)) << std::hex << code;
                    lastSweep = d.sweep;
                }
                continue;
            }
            ASSERT_GE(d.code, 8u);
            // The window registers count clock periods of 2^6 bins at this speed code.
            EXPECT_GE(d.time, s.first << 6);
            EXPECT_LT(d.time, s.end << 6);
            if (f.sweepBits) {
                EXPECT_EQ(d.sweep, lastSweep);
            }
            EXPECT_EQ(d.tag & ~uint64_t(s.tagMask), 0u);
            if (f.s1Bits) {
                EXPECT_GE(d.s1, lastS1); // counter 1 only rises (it counts STOP1 events)
                lastS1 = d.s1;
            }
        }
        EXPECT_EQ(starts, b.Bus().Device(0)->SweepCounter()) << std::hex << code;
    }
}

TEST(SimAcquisition, SweepPresetStopsTheModule)
{
    SimTestBus b("rate=10000\n");
    b.OpenAll();
    RunSetup s;
    s.sweepPreset = 25;
    b.StartRun(0, s);
    b.Clock().AdvanceMs(100);
    EXPECT_EQ(b.Read(0, 6) & 0x1000, 0x1000);
    EXPECT_EQ(b.Latch48(0, 0x1C), 25u);
    std::vector<uint64_t> words = Words(b.Drain(0), 8);
    uint64_t starts = 0;
    for (uint64_t w : words) starts += (w & 15) == 6;
    EXPECT_EQ(starts, 25u);
    EXPECT_EQ(b.Control().Module[0].PresetStops, 1u);
    b.Clock().AdvanceMs(100);
    EXPECT_TRUE(b.Drain(0).empty()); // stopped: nothing more
    // The pulse on register 5 bit 7 clears the reached bit.
    b.Write(0, 0x05, 0x00A0);
    b.Write(0, 0x05, 0x0020);
    EXPECT_EQ(b.Read(0, 6) & 0x1000, 0);
}

TEST(SimAcquisition, RealAndLiveTimePresetsStopAtTheirTicks)
{
    struct Case {
        const char* config;
        uint64_t rt, lt;     // presets in ticks
        uint16_t clock;      // register 5: 80 ps ticks 2.56 us, 100 ps 3.2 us
        double stopMs;       // when the preset is reached
        uint64_t rtAtStop, ltAtStop;
    } cases[] = {
        {"rate=1000\n", 3906, 0, 0x0020, 10.0, 3906, 3906},
        {"rate=1000\ndeadfraction=0.5\n", 0, 3125, 0x8020, 20.0, 6250, 3125}, // half dead time: twice as long
    };
    for (const Case& k : cases) {
        SimTestBus b(k.config);
        b.OpenAll();
        RunSetup s;
        s.rtPreset = k.rt;
        s.ltPreset = k.lt;
        s.clock = k.clock;
        b.StartRun(0, s);
        b.Clock().AdvanceMs(k.stopMs - 1);
        EXPECT_EQ(b.Read(0, 6) & 0x0100, 0);
        b.Clock().AdvanceMs(2);
        EXPECT_EQ(b.Read(0, 6) & 0x0100, 0x0100);
        EXPECT_FALSE(b.Control().Module[0].Running);
        EXPECT_EQ(b.Latch48(0, 0x25), k.rtAtStop);
        EXPECT_EQ(b.Latch48(0, 0x28), k.ltAtStop);
        EXPECT_NEAR(double(b.Latch48(0, 0x1C)), k.stopMs, 1.0); // one sweep per ms until the stop
    }
}

// The server resets the FIFO of a running module when its first spectrum is erased: the reset
// throws away what the FIFO holds and numbers the sweeps from 1 again, and the armed module goes
// on at its rate (the sweeps due while the readout was off come when it is on again), its sweep
// preset counting on from its load.
TEST(SimAcquisition, FifoResetOfAnArmedModuleEmptiesTheFifoAndTheRunGoesOn)
{
    SimTestBus b("rate=5000\n");
    b.OpenAll();
    RunSetup s;
    s.sweepPreset = 250; // 50 ms
    b.StartRun(0, s);
    b.Clock().AdvanceMs(20.1);
    EXPECT_EQ(b.Read(0, 1) & 0x0008, 0x0008); // data in the FIFO
    const uint64_t before = b.Control().Module[0].Sweeps;
    EXPECT_EQ(before, 101u);
    b.Write(0, 0x00, 0x0000);
    b.Write(0, 0x00, 0x0008);
    EXPECT_EQ(b.Read(0, 6) & 0x4000, 0); // memory not ready right after the reset
    b.Clock().AdvanceMs(10);
    b.Write(0, 0x00, 0x0000);
    EXPECT_EQ(b.Read(0, 1) & 0x0018, 0); // empty, nothing made while the readout is off
    b.Write(0, 0x00, 0x0001);
    EXPECT_TRUE(b.Read(0, 6) & 0x4000);
    EXPECT_TRUE(b.Control().Module[0].Running);
    b.Clock().AdvanceMs(10);
    EXPECT_EQ(b.Read(0, 6) & 0x1000, 0);
    EXPECT_TRUE(b.Control().Module[0].Running);
    b.Clock().AdvanceMs(20);
    EXPECT_EQ(b.Read(0, 6) & 0x1000, 0x1000) << "the sweep preset counts from its load";
    EXPECT_FALSE(b.Control().Module[0].Running);
    EXPECT_EQ(b.Control().Module[0].Sweeps, 250u);
    EXPECT_EQ(b.Latch48(0, 0x1C), 250u - before);
    const FormatRow f = FormatFor(s.timePatch, 6);
    uint64_t starts = 0;
    for (uint64_t w : Words(b.Drain(0), f.width)) {
        Decoded d{};
        ASSERT_TRUE(DecodeWord(s.timePatch, 6, w, &d));
        if (d.code != 6) continue;
        ++starts;
        EXPECT_EQ(d.sweep, starts);
    }
    EXPECT_EQ(starts, 250u - before);
}

TEST(SimAcquisition, BulkReadsComeInPacketsAndAFlushReturnsTheTail)
{
    SimTestBus b("rate=1000\nevents=1\ncounts=fixed\nmintransfer=512\n");
    b.OpenAll();
    RunSetup s;
    s.rise = 0x0003; // two inputs: 3 words of 8 bytes per sweep
    b.StartRun(0, s);
    b.Clock().AdvanceMs(30); // about 31 sweeps, 744 bytes
    b.Stop(0);
    uint64_t have = b.Bus().Device(0)->FifoBytes();
    ASSERT_GT(have, 512u);
    ASSERT_LT(have, 1024u);
    uint8_t buf[4096];
    EXPECT_EQ(b.BulkRead(0, buf, 4096), 512u);
    EXPECT_EQ(b.BulkRead(0, buf, 4096), 0u); // the tail is below one packet
    b.Write(0, 0x00, 0x0003);
    b.Write(0, 0x00, 0x0001);
    EXPECT_EQ(b.BulkRead(0, buf, 4096), have - 512);
    EXPECT_EQ(b.BulkRead(0, buf, 4096), 0u);
    EXPECT_EQ(b.Read(0, 1) & 0x0008, 0);
    // An empty read waits at most the idle wait, not the whole time-out.
    int64_t t0 = b.Clock().ns;
    b.BulkRead(0, buf, 4096);
    EXPECT_LE(b.Clock().ns - t0, 31000000);
}

TEST(SimAcquisition, FullFifoDropsWordsAndMarksTheNextOneLost)
{
    SimTestBus b("rate=100000\nddr=0\nfifowords=256\nevents=1\n");
    b.OpenAll();
    RunSetup s;
    b.StartRun(0, s);
    b.Clock().AdvanceMs(50);
    uint16_t st1 = b.Read(0, 1);
    EXPECT_EQ(st1 & 0x0010, 0x0010);      // full, sticky
    EXPECT_EQ(b.Bus().Device(0)->FifoBytes(), 256u * 8);
    EXPECT_GT(b.Control().Module[0].WordsDropped, 0u);
    // Room for 64 words, then a few more sweeps: the first word stored after the loss
    // carries the data-lost bit, and only that one.
    uint8_t first[512];
    ASSERT_EQ(b.BulkRead(0, first, 512), 512u);
    b.Clock().AdvanceMs(0.1);
    b.Stop(0);
    std::vector<uint64_t> words = Words(b.Drain(0), 8);
    ASSERT_EQ(words.size(), 256u);
    for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(words[i] >> 63, i == 192 ? 1u : 0u) << i;
    EXPECT_EQ(b.Read(0, 1) & 0x0010, 0x0010); // still set until a FIFO reset
}

TEST(SimAcquisition, FifoLevelBitsWithoutDdr)
{
    SimTestBus b("rate=0\nddr=0\n");
    b.OpenAll();
    FerroxModuleControl& c = b.Control().Module[0];
    RunSetup s;
    b.StartRun(0, s);
    EXPECT_EQ(b.Read(0, 1) & 3, 0);
    // Software starts: 9 words each.
    for (int i = 0; i < 120; ++i) {
        b.Write(0, 0x07, 0x0006);
        b.Write(0, 0x07, 0x0002);
    }
    EXPECT_EQ(b.Read(0, 1) & 3, 2); // 1080 words
    for (int i = 0; i < 220; ++i) {
        b.Write(0, 0x07, 0x0006);
        b.Write(0, 0x07, 0x0002);
    }
    EXPECT_EQ(b.Read(0, 1) & 3, 3); // 3060 words
    EXPECT_EQ(c.Sweeps, 340u);
}

TEST(SimAcquisition, CalibrationPulsesGivePeaksAtTenPlusSkew)
{
    SimTestBus b("rate=1000\nskew=0,2,-3,1,0,0,0,5\n");
    b.OpenAll();
    RunSetup s;
    s.dacCtrl = 0x00FF; // bit 15 clear during the calibration
    b.StartRun(0, s);
    b.Write(0, 0x08, 0x00C5); // pulses routed to the inputs: no other sweeps
    for (int train = 0; train < 21; ++train)
        for (int strobe = 0; strobe < 2; ++strobe) {
            b.Write(0, 0x0B, 0x80FF);
            b.Write(0, 0x0B, 0x00FF);
            b.Clock().AdvanceMs(1);
        }
    b.Clock().AdvanceMs(50);
    b.Stop(0);
    std::map<unsigned, std::map<uint64_t, int>> hist;
    int starts = 0;
    for (uint64_t w : Words(b.Drain(0), 8)) {
        if ((w & 15) == 6) ++starts;
        else hist[w & 15][(w >> 5) & FieldMask(38)]++;
    }
    EXPECT_EQ(starts, 42);
    const int skew[8] = {0, 2, -3, 1, 0, 0, 0, 5};
    for (unsigned bit = 0; bit < 8; ++bit) {
        ASSERT_EQ(hist[8 + bit].size(), 1u) << bit;
        EXPECT_EQ(hist[8 + bit][uint64_t(10 + skew[bit])], 42) << bit;
    }
}

TEST(SimAcquisition, SoftwareStartOnlyWithModel6SoftwareStartMode)
{
    SimTestBus b("rate=1000\n");
    b.OpenAll();
    RunSetup s;
    s.dacCtrl = 0xA0FF; // bit 13: software start mode
    b.StartRun(0, s);
    b.Clock().AdvanceMs(50);
    EXPECT_EQ(b.Control().Module[0].Sweeps, 0u);
    b.Write(0, 0x07, 0x0006);
    b.Write(0, 0x07, 0x0002);
    EXPECT_EQ(b.Control().Module[0].Sweeps, 1u);
}

TEST(SimAcquisition, StreamStatusInsertsCounterWords)
{
    for (uint16_t fw : {0x360, 0x361}) {
        SimTestBus b("rate=100\nfirmware=" + std::to_string(fw) + "\n");
        b.OpenAll();
        RunSetup s;
        s.timePatch = 0x1C;
        s.ctrl0Extra = 0x0200;
        std::map<unsigned, int> regs;
        for (uint64_t w : Words(b.RunFor(0, s, 350), 4))
            if ((w & 15) == 1 || (w & 15) == 2) regs[unsigned(w & 0xFF)]++;
        if (fw == 0x360) {
            EXPECT_TRUE(regs.empty());
        } else {
            EXPECT_EQ(regs[0x61], 3); // real time, low parts, every 100 ms
            EXPECT_EQ(regs[0x62], 3);
            EXPECT_EQ(regs[0x81], 3); // sweeps
        }
    }
}

TEST(SimAcquisition, SameSeedSameWords)
{
    auto run = [](const char* cfg) {
        SimTestBus b(cfg);
        b.OpenAll();
        RunSetup s;
        s.tagMask = 0xFF;
        s.timePatch = 0x11;
        return b.RunFor(0, s, 40);
    };
    std::vector<uint8_t> a = run("seed=3\nrate=1000\n"), b = run("seed=3\nrate=1000\n"), c = run("seed=4\nrate=1000\n");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(SimAcquisition, SourceListFileFeedsItsWordsUnchanged)
{
    const char* path = "ferrox_source_ut.lst";
    std::vector<uint64_t> data;
    for (uint64_t i = 0; i < 300; ++i) data.push_back((i << 5) | 9);
    {
        std::ofstream f(path, std::ios::binary);
        f << "[SETTINGS]\r\ntime_patch=9\r\n[DATA]\r\n";
        f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size() * 8));
    }
    SimTestBus b(std::string("source=") + path + "\n");
    b.OpenAll();
    RunSetup s;
    EXPECT_EQ(Words(b.RunFor(0, s, 5), 8), data);
    std::remove(path);
}

TEST(SimAcquisition, CounterTestPattern)
{
    SimTestBus b("testrate=1000000\n");
    b.OpenAll();
    b.Write(0, 0x00, 0x0001);
    b.Write(0, 0x02, 0x0002 | 0x0008); // counter test armed
    b.Clock().AdvanceMs(1);
    b.Write(0, 0x02, 0x0002);
    std::vector<uint64_t> w = Words(b.Drain(0), 8);
    ASSERT_EQ(w.size(), 1000u);
    EXPECT_EQ(w[5], 5ull | (6ull << 16) | (7ull << 32) | (8ull << 48));
}

TEST(SimAcquisition, GoLineAndDigitalInputs)
{
    SimTestBus b("loopback=1\n");
    b.OpenAll();
    FerroxModuleControl& c = b.Control().Module[0];
    EXPECT_EQ(b.Read(0, 0x23) & 0x90, 0x10); // GO inactive reads 1
    EXPECT_EQ(b.Read(0, 6) & 0x0800, 0);
    c.GoActive = 1;
    c.Pin13 = 1;
    EXPECT_EQ(b.Read(0, 0x23) & 0x90, 0x80);
    EXPECT_EQ(b.Read(0, 6) & 0x0800, 0x0800);
    b.Write(0, 0x24, 0x0405); // output bit 2 driven, mask bit 2
    EXPECT_EQ(b.Read(0, 0x23) & 0x04, 0x04);
}

TEST(SimAcquisition, ScalersCountLatchClearAndStopAtTheirPreset)
{
    SimTestBus b("rate=1000\nevents=1\ncounts=fixed\nscalerrate=0,0,0,0,1000,0\n");
    b.OpenAll();
    RunSetup s;
    s.scalerPreset = true;
    s.rise = 0x0001; // STOP1 only: counter 1 counts its events, counter 5 its rate
    b.Write(0, 0x50, 0x0008);
    b.Write(0, 0x6A, 50); // counter 5 preset 50
    b.Write(0, 0x6B, 0);
    b.Write(0, 0x6C, 0);
    b.Write(0, 0x54, 0x813F);
    b.Write(0, 0x54, 0x013F);
    b.StartRun(0, s);
    b.Clock().AdvanceMs(20);
    b.Write(0, 0x50, 0x0009);
    b.Write(0, 0x50, 0x0008);
    EXPECT_NEAR(b.Read(0, 0x58), 21, 1); // STOP1: one event per sweep
    EXPECT_NEAR(b.Read(0, 0x64), 20, 1);
    b.Clock().AdvanceMs(40);
    EXPECT_EQ(b.Read(0, 6) & 0x0200, 0x0200);
    EXPECT_FALSE(b.Control().Module[0].Running);
    b.Write(0, 0x55, 0x0100);
    b.Write(0, 0x50, 0x0009);
    EXPECT_EQ(b.Read(0, 0x58), 0);
    EXPECT_EQ(b.Read(0, 0x64), 50);
}

TEST(SimAcquisition, UpDownCounterReadsTwosComplement)
{
    SimTestBus b("rate=0\nscalerrate=-1000\ncaps=0x1AC40000\n");
    b.OpenAll();
    RunSetup s;
    b.Write(0, 0x50, 0x0008);
    b.StartRun(0, s);
    b.Clock().AdvanceMs(2);
    b.Write(0, 0x50, 0x0009);
    EXPECT_EQ(b.Read(0, 0x58), 0xFFFE);
    EXPECT_EQ(b.Read(0, 0x5A), 0xFFFF);
}

TEST(SimAcquisition, BulkReadsAreWholeMinimumTransfers)
{
    for (uint32_t mt : {512u, 1024u, 16384u, 0u}) {
        SimTestBus b("rate=20000\nmintransfer=" + std::to_string(mt) + "\n");
        b.OpenAll();
        RunSetup s;
        b.StartRun(0, s);
        b.Clock().AdvanceMs(20);
        uint32_t unit = mt ? mt : 512;
        std::vector<uint8_t> buf(65536 + 1000);
        for (int i = 0; i < 4; ++i) {
            uint32_t n = b.BulkRead(0, buf.data(), 65536 + 1000);
            EXPECT_GT(n, 0u);
            EXPECT_EQ(n % unit, 0u) << mt;
            EXPECT_LE(n, 65536u + 1000u);
        }
    }
}

TEST(SimAcquisition, HarnessPausesChangesTheRateAndFillsTheFifo)
{
    SimTestBus b("rate=1000\n");
    b.OpenAll();
    FerroxModuleControl& c = b.Control().Module[0];
    RunSetup s;
    b.StartRun(0, s);
    c.Paused = 1;
    b.Clock().AdvanceMs(50);
    b.Read(0, 6);
    EXPECT_EQ(c.Sweeps, 0u);
    c.Paused = 0;
    c.RateRequest = 10000;
    ++c.RateSeq;
    b.Clock().AdvanceMs(10);
    b.Read(0, 6);
    EXPECT_EQ(c.RateSeqSeen, c.RateSeq);
    EXPECT_NEAR(double(c.Sweeps), 100, 2); // no burst for the paused time
    c.InjectFifoFull = 1;
    b.Read(0, 6);
    EXPECT_EQ(b.Read(0, 1) & 0x0010, 0x0010);
    b.Clock().AdvanceMs(1);
    b.Stop(0);
    std::vector<uint64_t> w = Words(b.Drain(0), 8);
    size_t lost = 0;
    for (uint64_t x : w) lost += x >> 63;
    EXPECT_EQ(lost, 1u);
    EXPECT_EQ(c.InjectFifoFull, 0u);
}
