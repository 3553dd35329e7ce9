// The data-block handler and the list file, the trailer, the test-pattern evaluation, the stop
// of a module and the restart of sequential cycles, on modules that log their register writes
// (no threads).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Doubles.h"
#include "EvalFixture.h"
#include "EvalState.h"
#include "Hardware.h"
#include "MainJobs.h"
#include "ModuleEnd.h"
#include "RegisterMutex.h"
#include "RunClock.h"
#include "RunControl.h"
#include "ServerState.h"
#include "Settings.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "StatusRecords.h"

namespace {

class ListFileTest : public EvalFixture {
protected:
    void SetUp() override
    {
        EvalFixture::SetUp();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() / (std::string("korv_listfile_") + info->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        for (ModuleRecord& rec : gModuleRecord) {
            if (rec.ListFileStream) std::fclose(rec.ListFileStream);
            rec.ListFileStream = nullptr;
        }
        UnbindLoggingModules();
        gListReopenBlocks = kListReopenBlocks;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        EvalFixture::TearDown();
    }
    // A run of `modules` modules with word format `code`, list files on (text or binary), the
    // modules logging their register writes.
    void Start(uint16_t code, bool text, int modules = 1)
    {
        StartRun({.modules = modules, .timePatch = code, .range = 1024});
        BindLoggingModules(modules);
        gDat.savedata = SaveFlags::ListFile;
        gDat.lumfmt = text ? 0 : 1;
        for (int m = 0; m < modules; ++m) OpenList(m, text ? "a+t" : "a+b");
        TakeLog();
    }
    void OpenList(int m, const char* mode)
    {
        ModuleRecord& rec = gModuleRecord[m];
        const std::string name = Name(m);
        std::snprintf(rec.ListFileName, sizeof rec.ListFileName, "%s", name.c_str());
        rec.ListFileStream = std::fopen(name.c_str(), mode);
        ASSERT_NE(rec.ListFileStream, nullptr);
    }
    std::string Name(int m) const { return (folder_ / ("list" + std::to_string(m) + ".lst")).string(); }
    // The file's content so far, carriage returns of a text file left out.
    std::string Content(int m)
    {
        if (gModuleRecord[m].ListFileStream) std::fflush(gModuleRecord[m].ListFileStream);
        std::ifstream in(Name(m), std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (gDat.lumfmt == 0) s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
        return s;
    }
    std::vector<std::string> Lines(const std::vector<std::string>& log, const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& l : log)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }

    std::filesystem::path folder_;
};

template <typename T>
void Block(int m, const std::vector<T>& words)
{
    HandleDataBlock(m, words.data(), static_cast<uint32_t>(words.size() * sizeof(T)));
}

TEST_F(ListFileTest, TextLinesLeaveOutZeroWords)
{
    Start(0x18, true);
    Block<uint32_t>(0, {0x12345678, 0, 0xABCDEF01});
    EXPECT_EQ(Content(0), "12345678\nabcdef01\n");
    TearDown();
    SetUp();
    Start(0x9, true);
    Block<uint64_t>(0, {0x1F, 0, 0x0123456789ABCDEFull});
    EXPECT_EQ(Content(0), "000000000000001f\n0123456789abcdef\n");
}

// Binary words as they came, zero words included, in blocks longer than a chunk; a last word
// that is not whole is neither written nor decoded, and counted.
TEST_F(ListFileTest, BinaryWordsAsTheyCame)
{
    Start(0x9, false);
    std::vector<uint64_t> words(1500);
    for (size_t i = 0; i < words.size(); ++i) words[i] = i * 0x0101010101ull;
    Block(0, words);
    std::string expected(reinterpret_cast<const char*>(words.data()), words.size() * 8);
    EXPECT_TRUE(Content(0) == expected);
    HandleDataBlock(0, words.data(), 8 * 2 + 5);
    expected.append(reinterpret_cast<const char*>(words.data()), 16);
    EXPECT_TRUE(Content(0) == expected);
    EXPECT_EQ(gReadoutCounters[0].PartialBytes.load(), 5u);
}

// With no histogramming the words are counted in the module's first spectrum and the file is
// still written.
TEST_F(ListFileTest, NoHistogrammingCountsTheWords)
{
    Start(0x18, false);
    gDat.savedata |= SaveFlags::NoHistogram;
    std::vector<uint32_t> words(1000, 0x00000119); // input 1 events: would be histogrammed
    Block(0, words);
    EXPECT_EQ(gStatus[0].totalsum, 1000.0);
    EXPECT_EQ(Total(0), 0u);
    EXPECT_EQ(Content(0).size(), 4000u);
}

// The trailer of records 1 to 3 (binary, 32-bit words: 24 bytes) and of records 1 to 9 with the
// scalers (text, 64-bit words: nine lines ending in the codes).
TEST_F(ListFileTest, TrailerRecordsInBothWidths)
{
    Start(0x18, false);
    ModuleRecord& rec = gModuleRecord[0];
    rec.time_patch = 0x18;
    rec.RealTimeCount = 300000;
    rec.LiveTimeCount = 0x123456789ABCull;
    rec.SweepCount = 0xA1B2C3D4E5F6ull;
    WriteListTrailer(0);
    const std::string binary = Content(0);
    ASSERT_EQ(binary.size(), 24u);
    const uint8_t first[8] = {0x61, 0xE0, 0x93, 0x04, 0x62, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(binary.data(), first, 8), 0);
    EXPECT_EQ(static_cast<uint8_t>(binary[23]), 0xA1);
    EXPECT_EQ(static_cast<uint8_t>(binary[20]), 0x82);

    TearDown();
    SetUp();
    Start(0x9, true);
    gModuleRecord[0].time_patch = 0x9;
    gModuleRecord[0].RealTimeCount = 300000;
    gScSetting[0].scarm = 1;
    ScalerBlock scalers{};
    for (int k = 0; k < 6; ++k) scalers.word[k] = k + 1;
    gShell.ScalerBlocks[0] = &scalers;
    WriteListTrailer(0);
    gShell.ScalerBlocks[0] = nullptr;
    EXPECT_EQ(Content(0), "000000000493e061\n0000000000000071\n0000000000000081\n0000000000000101\n"
                          "0000000000000211\n0000000000000321\n0000000000000431\n0000000000000541\n"
                          "0000000000000651\n");

    TearDown();
    SetUp();
    Start(0x18, true);
    gModuleRecord[0].RealTimeCount = 300000;
    WriteListTrailer(0);
    EXPECT_EQ(Content(0).substr(0, 18), "0493e061\n00000062\n");
}

// A 64-bit word whose lowest 16 bits are 0 is left out of a converted list.
TEST_F(ListFileTest, ConvertedListRotatesTheWords)
{
    Start(0x9, false);
    gShell.ReplayState.convertedList = 1;
    Block<uint64_t>(0, {0x1234000000000000ull, 0xABCD});
    const uint64_t rotated = 0xD000000000000ABCull;
    EXPECT_EQ(Content(0), std::string(reinterpret_cast<const char*>(&rotated), 8));
    gShell.ReplayState.convertedList = 0;
}

TEST_F(ListFileTest, ConvertedTextPutsTheLowestDigitFirst)
{
    Start(0x18, true);
    gShell.ReplayState.convertedList = 1;
    Block<uint32_t>(0, {0x12345678, 0});
    EXPECT_EQ(Content(0), "81234567\n");
    gShell.ReplayState.convertedList = 0;
}

// A write that fails (a stream that cannot be written plays the full disk) closes the file,
// stops the module and shows "Disk full?"; 32-bit blocks are then not evaluated, binary and text.
TEST_F(ListFileTest, DiskFullStopsTheModule)
{
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        TearDown();
        SetUp();
        Start(0x18, text);
        std::fclose(gModuleRecord[0].ListFileStream);
        OpenList(0, "rb");
        Block<uint32_t>(0, {0x119, 0x119, 0x119});
        EXPECT_EQ(gModuleRecord[0].ListFileStream, nullptr);
        EXPECT_EQ(gModuleRecord[0].ListFilePos, 0);
        EXPECT_EQ(gModuleRecord[0].ModuleStopped, 1u);
        const std::vector<std::string> log = TakeLog();
        EXPECT_EQ(Lines(log, "ShowWaitInfo Disk full?").size(), 1u);
        EXPECT_EQ(Lines(log, "ServerBeep").size(), 2u);
        EXPECT_EQ(Total(0), 0u);
        // Later blocks are evaluated, not written.
        Block<uint32_t>(0, {0x119});
        EXPECT_EQ(Total(0), 1u);
    }
}

// Every gListReopenBlocks blocks the file is closed and opened again at its position, and its
// size published; a reopen that fails stops the module with its message and keeps the position.
TEST_F(ListFileTest, PeriodicReopen)
{
    Start(0x18, false);
    std::vector<double> values(SpectrumValue::Count);
    gSections.views[0].valueview = values.data();
    gListReopenBlocks = 3;
    for (int i = 0; i < 3; ++i) Block<uint32_t>(0, {0x12345678, 0x119});
    EXPECT_EQ(gModuleRecord[0].ListFilePos, 24);
    EXPECT_EQ(values[SpectrumValue::listfilesize], 24 / 1e6);
    ASSERT_NE(gModuleRecord[0].ListFileStream, nullptr);
    for (int i = 0; i < 2; ++i) Block<uint32_t>(0, {0x0});
    // The file goes away: the next reopen cannot open it again.
    std::snprintf(gModuleRecord[0].ListFileName, sizeof gModuleRecord[0].ListFileName, "%s",
                  (folder_ / "gone" / "list.lst").string().c_str());
    Block<uint32_t>(0, {0x0});
    gSections.views[0].valueview = nullptr;
    EXPECT_EQ(gModuleRecord[0].ListFileStream, nullptr);
    EXPECT_EQ(gModuleRecord[0].ListFilePos, 36);
    EXPECT_EQ(gModuleRecord[0].ModuleStopped, 1u);
    EXPECT_EQ(Lines(TakeLog(), "ShowWaitInfo Cannot open file").size(), 1u);
    EXPECT_EQ(Content(0).size(), 36u);
}

// Two modules at their reopen: one that finds the reopen in progress defers; a module that
// waited goes first, the other defers.
TEST_F(ListFileTest, ReopensOfTwoModulesAreSpacedApart)
{
    Start(0x18, false, 2);
    gListReopenBlocks = 2;
    ListReopenBusy = 1;
    for (int i = 0; i < 2; ++i) Block<uint32_t>(1, {0x1});
    EXPECT_EQ(ListReopenDeferred[1].load(), 1u);
    EXPECT_EQ(gModuleRecord[1].ListFilePos, 0);
    ListReopenBusy = 0;
    for (int i = 0; i < 2; ++i) Block<uint32_t>(0, {0x1});
    EXPECT_EQ(ListReopenDeferred[0].load(), 1u);
    EXPECT_EQ(gModuleRecord[0].ListFilePos, 0);
    for (int i = 0; i < 2; ++i) Block<uint32_t>(1, {0x1});
    EXPECT_EQ(ListReopenDeferred[1].load(), 0u);
    EXPECT_EQ(gModuleRecord[1].ListFilePos, 16);
}

// The counter test pattern: each word counts u0, u2 in input 0 and u1, u3 in input 1 of the
// module; 2k is added to the sums of both spectra; a value beyond the range is not counted.
TEST_F(ListFileTest, CounterTestPattern)
{
    Start(0x9, false);
    gModuleRecord[0].ModeCopy = 0x0B;
    std::vector<uint64_t> words;
    for (uint64_t n = 0; n < 10; ++n) words.push_back(n | (n + 1) << 16 | (n + 2) << 32 | uint64_t{2000} << 48);
    Block(0, words);
    EXPECT_EQ(gStatus[0].totalsum, 20.0);
    EXPECT_EQ(gStatus[1].roisum, 20.0);
    EXPECT_EQ(Total(0), 20u);
    EXPECT_EQ(Total(1), 10u);
    EXPECT_EQ(Count(0, 2), 2u);
}

// Two threads stop the module at once: it is stopped once (one scaler halt, the time added
// once), and "any preset stops all" stops the other module of the system once.
TEST_F(ListFileTest, ConcurrentStopsStopOnce)
{
    Start(0x9, false, 2);
    gDef.sysdef |= SysDef::PresetStopsAll;
    for (int m = 0; m < 2; ++m) {
        gRun.RunStartClock[m] = RunClockMs() - 1000;
        gStatus[m].state = 1;
    }
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&go, i] {
            while (!go) std::this_thread::yield();
            StopModule(i % 2);
        });
    go = true;
    for (std::thread& t : threads) t.join();
    const std::vector<std::string> log = TakeLog();
    EXPECT_EQ(Lines(log, "HaltScalers 0").size(), 1u);
    EXPECT_EQ(Lines(log, "HaltScalers 1").size(), 1u);
    for (int m = 0; m < 2; ++m) {
        EXPECT_EQ(gModuleRecord[m].ModuleStopped, 1u);
        EXPECT_EQ(gStatus[m].state, 3u);
        EXPECT_GE(gRun.AccumRealTime[m], 1.0);
        EXPECT_LT(gRun.AccumRealTime[m], 1.9);
    }
}

// The register semaphore held elsewhere: the stop leaves the module running and marks the
// retry, which the status step carries out.
TEST_F(ListFileTest, BusySemaphoreLeavesTheStopToTheStatusStep)
{
    Start(0x9, false);
    ASSERT_TRUE(TakeRegisterMutex(0, 1, 1));
    StopModule(0);
    ReleaseRegisterMutex(0);
    EXPECT_EQ(gModuleRecord[0].ModuleStopped, 0u);
    EXPECT_EQ(gModuleRecord[0].StopRetry, 1u);
    FifoStatusStep(0);
    EXPECT_EQ(gModuleRecord[0].StopRetry, 0u);
    EXPECT_EQ(gModuleRecord[0].ModuleStopped, 1u);
}

// Sequential cycles of module A of two restarted per cycle, 3 cycle blocks and 2 sequences:
// five restarts, the "oncycle" lines for cycle counters 0, 1, 0, 1, the "onsequence" line once,
// the write pointer of every enabled input and of the start channel at each block, those of the
// switched-off input 3 and of module B where they were; then the run is over.
TEST_F(ListFileTest, SequentialCyclesRestartThroughBlocksAndSequences)
{
    const uint32_t input3Off = 1u << (SweepMode::InputOffShift + 2);
    RunSetup setup{.modules = 2, .timePatch = 0x9, .range = 256,
                   .sweepmode = SweepMode::SeqCycles | SweepMode::StartSpectrum | input3Off, .cycles = 3,
                   .sequences = 2};
    StartRun(setup);
    BindLoggingModules(2);
    ASSERT_EQ(gRun.InputMask[0], 0xFBu);
    // Spectra of module A by input slot (the start channel's last), and where the pointers of
    // the others stand before the restarts.
    std::vector<int> moved;
    for (int k = 0; k < 7; ++k)
        if (gRun.InputMask[0] & (1u << k)) moved.push_back(2 * k);
    moved.push_back(gRun.LastInputOffset[0]);
    uint32_t* still[kMaxSpectra] = {};
    for (int s = 0; s < 16; ++s)
        if (std::find(moved.begin(), moved.end(), s) == moved.end()) still[s] = gEval.WritePtr[s];
    gTav[0].sequences = 2;
    gRun.InSequence[0] = 1;
    gEval.SeqCycles[0] = 1;
    CommandHooks& hooks = gShell.CommandHooks;
    hooks.oncycle.on = 1;
    hooks.oncycle.count = 2;
    std::strcpy(hooks.oncycle.entries[0], "cycleA");
    std::strcpy(hooks.oncycle.entries[1], "cycleB");
    hooks.onsequence.on = 1;
    std::strcpy(hooks.onsequence.text, "nextseq");
    TakeLog();
    std::vector<uint32_t> offsets;
    int restarts = 0;
    // Each cycle ends stopped and drained ("READ OUT").
    for (gStatus[0].state = 3; RestartModuleCycle(0) == 1; gStatus[0].state = 3) {
        ++restarts;
        offsets.push_back(gEval.CycleOffset[0]);
        for (int s : moved) EXPECT_EQ(gEval.WritePtr[s], SpecCounts(s) + gEval.CycleOffset[0]) << "spectrum " << s;
        for (int s = 0; s < 16; ++s) {
            if (std::find(moved.begin(), moved.end(), s) == moved.end()) {
                EXPECT_EQ(gEval.WritePtr[s], still[s]) << "spectrum " << s;
            }
        }
        ASSERT_LT(restarts, 10);
    }
    EXPECT_EQ(restarts, 5);
    EXPECT_EQ(offsets, (std::vector<uint32_t>{256, 512, 0, 256, 512}));
    std::vector<std::string> lines;
    for (const std::string& l : TakeLog())
        if (l.rfind("ExecCmdLine", 0) == 0) lines.push_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{"ExecCmdLine cycleA 0", "ExecCmdLine cycleB 0", "ExecCmdLine nextseq 0",
                                               "ExecCmdLine cycleA 0", "ExecCmdLine cycleB 0"}));
    EXPECT_EQ(gEval.SequenceCount[0], 2);
    hooks = CommandHooks{};
}

TEST(ReadoutRules, BlockSizeIsMadeUsable)
{
    struct Case {
        int32_t asked;
        uint32_t minTransfer;
        uint32_t used;
    };
    const Case cases[] = {{262144, 512, 262144}, {0, 512, 262144},    {-5, 1024, 262144}, {100, 512, 8192},
                          {10000, 512, 10240},   {262144, 3000, 264000}, {16, 0, 8192}};
    for (const Case& c : cases)
        EXPECT_EQ(CheckedBlockSize(c.asked, c.minTransfer), c.used) << c.asked << " " << c.minTransfer;
}

// The next read by the FIFO level (8-byte words), for a buffer of 262144 bytes: half a buffer of
// words is 16384.
TEST(ReadoutRules, ReadSizeFollowsTheFifoLevel)
{
    struct Case {
        uint32_t level;
        uint32_t minTransfer;
        bool stopped;
        ReadChoice expected;
    };
    const Case cases[] = {
        {0, 512, false, {512, 0, true, false}},           // empty: small reads
        {0, 512, true, {512, 0, true, true}},             // empty after the stop: the tail
        {1, 512, false, {512, 0, true, false}},           // less than one transfer
        {64, 512, false, {512, 0, true, false}},          // exactly one transfer is not above it
        {65, 512, false, {512, 0, true, false}},          // rounded down to one transfer
        {128, 512, false, {1024, 0, false, false}},       // two transfers
        {1000, 3000, false, {6000, 0, false, false}},     // a multiple of an odd transfer
        {16384, 512, true, {131072, 0, false, true}},     // half a buffer of words, stopped
        {16385, 512, true, {131072, 0, false, false}},    // above it: half buffers, not the tail
        {3 * 16384, 512, false, {131072, 2, false, false}}, // two more half buffers follow
        {100 * 16384, 512, false, {131072, 40, false, false}}, // at most 40 follow
    };
    for (const Case& c : cases) {
        const ReadChoice r = ChooseRead(c.level, c.minTransfer, 262144, c.stopped);
        SCOPED_TRACE(::testing::Message() << "level " << c.level << " x " << c.minTransfer << " stopped " << c.stopped);
        EXPECT_EQ(r.size, c.expected.size);
        EXPECT_EQ(r.bursts, c.expected.bursts);
        EXPECT_EQ(r.small, c.expected.small);
        EXPECT_EQ(r.finalReads, c.expected.finalReads);
    }
}

TEST(ReadoutRules, ThreadPriorities)
{
    for (int32_t v : {1, 2, -1}) EXPECT_EQ(ReadoutPriority(v), v);
    for (int32_t v : {0, 3, -2, 15}) EXPECT_EQ(ReadoutPriority(v), 0);
}

// A readout thread that asks the main window and waits gives up once its module's
// ReadoutStop is set; the job that reaches the main window later does nothing.
TEST(ReadoutRules, AskingTheMainWindowGivesUpAtTheStop)
{
    ResetServerState();
    FakeMainThreadId = std::this_thread::get_id();
    FakeMainWindowOn = true;
    std::atomic<int> ran{0};
    std::atomic<int> answer{-1};
    std::thread asker([&] { answer = AskMainJob(1, [&] { ++ran; }) ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ReadoutStop[1] = 1;
    asker.join();
    RunMainJobs();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(ran, 0);
    ReadoutStop[1] = 0;
    std::thread second([&] { answer = AskMainJob(1, [&] { ++ran; }) ? 1 : 0; });
    while (answer != 1) {
        RunMainJobs();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    second.join();
    EXPECT_EQ(ran, 1);
    ResetServerState();
}

} // namespace
