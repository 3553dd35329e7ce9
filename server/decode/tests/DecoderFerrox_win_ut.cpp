// The decoders on words that the simulated modules of "ferrox.dll" write
// and the server's transport reads (ReadBulkData), decoded as the data-block handler does
// (DecodeEventBlock). The modules write a fixed pattern: per sweep a START marker and two
// events on each input of codes 9..15 (input bits 1..7), event j of input bit b at
// (j + 1) x 1000 / 3 + b in a window of 1000 bins, tags fixed at 3.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "DecoderTest.h"
#include "ModalUi.h"
#include "ModuleRecord.h"
#include "RegisterMutex.h"
#include "Settings.h"
#include "UsbLibrary.h"
#include "UsbTransport.h"

namespace {

constexpr uint32_t kRange = 1024;
// Window of the sweep in bins: whole clock periods of 2^speed bins at speed codes 3 and 6, as the
// sweep-end register counts them.
constexpr uint32_t kSpan = 960;
constexpr uint32_t kCaps6 = 0x0AC40000; // speed code field 4: the server works with 6
constexpr uint32_t kCaps3 = 0x0AC00000; // speed code field 0: 3

struct SimCase {
    const char* name;
    uint16_t code;
    uint32_t caps;
    int speed;
    uint32_t sweepmode;
};

class DecoderFerroxTest : public DecoderTest {
protected:
    void SetUp() override
    {
        DecoderTest::SetUp();
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        ini_ = std::string(tmp) + "decode_ferrox_ut_" + std::to_string(GetCurrentProcessId()) + ".ini";
        SetEnvironmentVariableA("FERROXSIM_INI", ini_.c_str());
        SetModalUiHook([](const ModalUiRequest*, void*) -> INT_PTR { return IDOK; }, nullptr);
        ASSERT_EQ(LoadUsbLibrary(), 1);
    }
    void TearDown() override
    {
        Close();
        FreeUsbLibrary();
        SetModalUiHook(nullptr, nullptr);
        DeleteFileA(ini_.c_str());
        DecoderTest::TearDown();
    }
    // One simulated model-4 module with the case's speed code; opened after the run is
    // prepared (the preparation clears the module records).
    void Open(const SimCase& c, int rate = 2000)
    {
        std::ofstream(ini_, std::ios::binary | std::ios::trunc)
            << "devices=1\ncontrol=DECODE_FERROX_UT_" << GetCurrentProcessId() << "\nmodel=4\ncaps=0x" << std::hex
            << c.caps << std::dec << "\nrate=" << rate << "\ncounts=fixed\nevents=2\ntimes=pattern\ntags=fixed:3\n";
        gFxDevTable = FxDevTable{};
        speed_ = c.speed;
        gFxHandle[0] = gFx.fxopen(0, &gFxDevTable);
        ASSERT_TRUE(IsFxHandle(gFxHandle[0]));
        gModuleRecord[0].Opened = 1;
        gModuleRecord[0].MinTransfer = gFxDevTable.Device[0].MinTransfer;
        gModuleRecord[0].BulkTimeout = 200;
        CreateRegisterMutex(0);
    }
    void Close()
    {
        CloseRegisterMutex(0);
        if (IsFxHandle(gFxHandle[0]) && gFx.fxclose) gFx.fxclose(0, &gFxDevTable);
        gFxHandle[0] = 0;
    }
    // Programs the window, the inputs (bits 1..7: codes 9..15), the tag mask and the format,
    // runs for a while, stops, flushes and reads the FIFO empty.
    std::vector<unsigned char> Acquire(uint16_t code, bool endless)
    {
        const uint16_t prog[][2] = {{0x8013, static_cast<uint16_t>(2 * (kSpan >> speed_) + 1)}, {0x8015, static_cast<uint16_t>(endless ? 0x0200 : 0)}, {0x800C, 0x00FE},
                                    {0x800E, 0x1F},          {0x800F, code},                    {0x8000, 8},
                                    {0x8000, 1},             {0x8007, 2}};
        for (const auto& p : prog) EXPECT_EQ(WriteRegister(0, p[0], p[1]), 0);
        Sleep(100);
        EXPECT_EQ(WriteRegister(0, 0x8007, 0), 0); // stop: the FIFO keeps its words
        EXPECT_EQ(WriteRegister(0, 0x8000, 3), 0); // flush the tail below one transfer
        std::vector<unsigned char> data;
        std::vector<unsigned char> buf(65536);
        for (int idle = 0; idle < 3;) {
            uint32_t n = 0;
            if (ReadBulkData(0, buf.data(), static_cast<uint32_t>(buf.size()), &n) != 0 || n == 0) {
                ++idle;
                continue;
            }
            data.insert(data.end(), buf.begin(), buf.begin() + n);
        }
        return data;
    }
    void DecodeAll(const std::vector<unsigned char>& data)
    {
        for (size_t at = 0; at < data.size(); at += 65536) {
            const size_t bytes = std::min<size_t>(65536, data.size() - at);
            DecodeEventBlock(0, data.data() + at, static_cast<uint32_t>(bytes));
        }
    }

    std::string ini_;
    int speed_ = 6;
};

TEST_F(DecoderFerroxTest, PatternOfEveryFormatLandsWhereItBelongs)
{
    const SimCase cases[] = {
        {"0x25", 0x25, kCaps6, 6, 0},
        {"0x2d", 0x2D, kCaps6, 6, 0},
        {"0x1 at speed code 6, tags", 0x1, kCaps6, 6, SweepMode::TagBits},
        {"0x1 at speed code 3, tags", 0x1, kCaps3, 3, SweepMode::TagBits},
    };
    for (const SimCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool tags = (c.sweepmode & SweepMode::TagBits) != 0;
        StartRun({.timePatch = c.code, .speed = c.speed, .range = kRange, .sweepmode = c.sweepmode, .cycles = 4,
                  .tagbits = 2});
        Open(c);
        const std::vector<unsigned char> data = Acquire(c.code, false);
        Close();
        DecodeAll(data);
        // Every sweep is whole: each pattern channel holds one count per START.
        const uint32_t sweeps = static_cast<uint32_t>(gStatus[0].starts);
        EXPECT_GT(sweeps, 10u);
        EXPECT_EQ(data.size(), size_t{sweeps} * 15 * 8);
        std::vector<Hit> hits;
        for (int bit = 1; bit < 8; ++bit) {
            for (uint32_t j = 0; j < 2; ++j) {
                const uint64_t channel = (j + 1) * kSpan / 3 + static_cast<uint32_t>(bit) + (tags ? 3 * kRange : 0);
                hits.push_back({bit - 1, channel, sweeps});
            }
        }
        ExpectCounts(hits);
    }
}

// The formats with sweep counter: more than 1024 sweeps, so that the 10-bit counters of 0x1c
// and 0x21/0x29 wrap; the sweep numbers of input 1, handed to the sweep-history spectra, run
// on from 1 across the wraps.
TEST_F(DecoderFerroxTest, SweepCounterFormatsCountEverySweep)
{
    for (uint16_t code : {0x1C, 0x09, 0x0D, 0x11, 0x15, 0x21, 0x29, 0x31, 0x35}) {
        SCOPED_TRACE(testing::Message() << "time_patch " << std::hex << code);
        const SimCase c{"", code, kCaps6, 6, 0};
        StartRun({.timePatch = code, .range = kRange, .swMask = 1});
        Open(c, 25000);
        const std::vector<unsigned char> data = Acquire(code, false);
        Close();
        DecodeAll(data);
        const uint32_t sweeps = static_cast<uint32_t>(gStatus[0].starts);
        EXPECT_GT(sweeps, 1100u);
        EXPECT_EQ(data.size(), size_t{sweeps} * 15 * EventWidthOf(code));
        std::vector<Hit> hits;
        for (int bit = 1; bit < 8; ++bit)
            for (uint32_t j = 0; j < 2; ++j) hits.push_back({bit - 1, (j + 1) * kSpan / 3 + static_cast<uint32_t>(bit), sweeps});
        ExpectCounts(hits);
        const std::vector<std::string> log = TakeLog();
        ASSERT_EQ(log.size(), size_t{sweeps} * 2);
        for (size_t i = 0; i < log.size(); ++i)
            ASSERT_EQ(log[i], "AddSwValue 1 " + std::to_string(i / 2 + 1)) << "event " << i;
    }
}

// The sweep-counter formats in their other loops, on the same pattern: time differences
// against input 1's events (rising edges as references), tags (fixed at 3: sub-spectrum 3),
// and software sequential cycles of one sweep each (sweep k in block (k - 1) mod 4).
TEST_F(DecoderFerroxTest, SweepCounterFormatsInTheirOtherLoops)
{
    struct Case {
        const char* name;
        uint16_t code;
        uint32_t sweepmode;
        bool cycles;
    };
    const Case cases[] = {
        {"0x1c time differences", 0x1C, SweepMode::TimeDiff, false},
        {"0x9 time differences", 0x09, SweepMode::TimeDiff, false},
        {"0x31 time differences", 0x31, SweepMode::TimeDiff, false},
        {"0xd tags", 0x0D, SweepMode::TagBits | SweepMode::TimeDiff, false},
        {"0x15 tags", 0x15, SweepMode::TagBits, false},
        {"0x11 software cycles", 0x11, SweepMode::SeqCycles | SweepMode::TagBits, true},
        {"0x21 software cycles", 0x21, SweepMode::SeqCycles, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSetup setup{.timePatch = c.code, .range = kRange, .sweepmode = c.sweepmode, .swpreset = 1, .cycles = 4,
                       .sequences = 100000, .tagbits = 2, .presetScaled = c.cycles};
        setup.threshold[0] = 0x2492C; // edge mode 1: a rising edge of input 1 is a reference
        StartRun(setup);
        Open({"", c.code, kCaps6, 6, 0});
        const std::vector<unsigned char> data = Acquire(c.code, false);
        Close();
        DecodeAll(data);
        const uint32_t sweeps = static_cast<uint32_t>(gStatus[0].starts);
        EXPECT_GT(sweeps, 10u);
        EXPECT_EQ(data.size(), size_t{sweeps} * 15 * EventWidthOf(c.code));
        std::vector<Hit> hits;
        for (int bit = 1; bit < 8; ++bit) {
            for (uint32_t j = 0; j < 2; ++j) {
                const uint32_t time = (j + 1) * kSpan / 3 + static_cast<uint32_t>(bit);
                if (c.sweepmode == SweepMode::TimeDiff) {
                    // Against the first event of input 1 in the sweep, which is the remembered
                    // reference; its second event lies inside the window.
                    hits.push_back({bit - 1, time - (kSpan / 3 + 1), sweeps});
                } else if (c.cycles) {
                    for (uint32_t block = 0; block < 4; ++block) {
                        const uint32_t n = sweeps / 4 + (block < sweeps % 4 ? 1 : 0);
                        if (n) hits.push_back({bit - 1, time + block * kRange, n});
                    }
                } else {
                    hits.push_back({bit - 1, time + 3 * kRange, sweeps});
                }
            }
        }
        ExpectCounts(hits);
    }
}

TEST_F(DecoderFerroxTest, EndlessTimesAtTheirChannelModuloTheRange)
{
    const SimCase c{"0x1 Endless", 0x1, kCaps6, 6, SweepMode::Endless};
    StartRun({.timePatch = 0x1, .range = kRange, .sweepmode = SweepMode::Endless});
    Open(c);
    const std::vector<unsigned char> data = Acquire(0x1, true);
    Close();
    DecodeAll(data);
    // The times keep rising; each lands at its low 10 bits in the spectrum of its input.
    std::vector<Hit> hits;
    uint64_t last = 0;
    for (size_t at = 0; at + 8 <= data.size(); at += 8) {
        uint64_t w;
        std::memcpy(&w, data.data() + at, 8);
        const int code = static_cast<int>(w & 15);
        ASSERT_GE(code, 9);
        const uint64_t time = (w >> 5) & ((1ull << 53) - 1);
        EXPECT_GE(time, last); // rising from sweep to sweep
        last = time;
        hits.push_back({code - 9, time & (kRange - 1)});
    }
    EXPECT_GT(hits.size(), 100u);
    // Sums of equal hits: ExpectCounts wants one entry per channel.
    std::vector<Hit> merged;
    for (const Hit& h : hits) {
        bool found = false;
        for (Hit& m : merged)
            if (m.s == h.s && m.c == h.c) {
                ++m.n;
                found = true;
            }
        if (!found) merged.push_back(h);
    }
    ExpectCounts(merged);
}

} // namespace
