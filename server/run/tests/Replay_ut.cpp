// List-file replay on list files built with the word builder: the block reader at and between
// block boundaries, in the binary and ASCII forms and on malformed data; the ticks through
// module A's data-block handler into the same counts as the words decoded at once; the end,
// the stop with its range, hooks and resumption; the header read as data. With two modules a
// list file replays into its own module and leaves the other; a replayed run takes the real
// time and sweeps its counter words recorded; files without events, or of a module the server
// does not have, are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Doubles.h"
#include "EvalFixture.h"
#include "EvalState.h"
#include "Evaluation.h"
#include "FakeRovud.h"
#include "Hardware.h"
#include "Interpreter.h"
#include "Replay.h"
#include "SectionTable.h"
#include "Settings.h"
#include "SettingsLoader.h"
#include "SettingsReader.h"
#include "SettingsWriter.h"
#include "Conditions.h"
#include "DataLib.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "StatusRecords.h"
#include "RunClock.h"
#include "RunControl.h"
#include "WordBuilder.h"
#include "WordFormats.h"

namespace {

namespace fs = std::filesystem;

fs::path Folder()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return fs::temp_directory_path() / (std::string("korv_replay_") + info->name());
}

// A list file: the header, then the data part as given.
std::string WriteList(const fs::path& name, const std::string& header, const std::string& data)
{
    std::ofstream out(name, std::ios::binary);
    out << header << data;
    return name.string();
}

template <typename T>
std::string Binary(const std::vector<T>& words)
{
    return std::string(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(T));
}

std::string Hex(const std::vector<uint64_t>& words, int digits, const char* end = "\r\n")
{
    std::string s;
    char line[40];
    for (uint64_t w : words) {
        std::snprintf(line, sizeof line, "%0*llx%s", digits, static_cast<unsigned long long>(w), end);
        s += line;
    }
    return s;
}

int Logged(const std::string& prefix)
{
    const std::vector<std::string>& log = DoubleLog();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// --- The block reader ---------------------------------------------------------------------------

struct Read {
    uint32_t bytes;
    bool end;
    bool malformed;
};

std::vector<Read> ReadAll(const std::string& data, int format, int width, std::vector<uint8_t>* words = nullptr)
{
    const fs::path name = Folder().string() + ".dat";
    WriteList(name, "", data);
    FILE* f = std::fopen(name.string().c_str(), "rb");
    std::vector<Read> out;
    uint8_t buffer[kReplayBufferBytes];
    for (int i = 0; i < 10; ++i) {
        const ReplayBlock b = ReadReplayBlock(f, format, width, buffer);
        out.push_back({b.bytes, b.end, b.malformed});
        if (words) words->insert(words->end(), buffer, buffer + b.bytes);
        if (b.end) break;
    }
    std::fclose(f);
    fs::remove(name);
    return out;
}

bool operator==(const Read& a, const Read& b) { return a.bytes == b.bytes && a.end == b.end && a.malformed == b.malformed; }
void PrintTo(const Read& r, std::ostream* os) { *os << "{" << r.bytes << ", " << r.end << ", " << r.malformed << "}"; }

TEST(ReplayBlocks, EndsAtAndBetweenBlockBoundaries)
{
    constexpr int kBinary = 1;
    constexpr int kAscii = 0;
    std::vector<uint32_t> words32(1024 * 2);
    for (size_t i = 0; i < words32.size(); ++i) words32[i] = static_cast<uint32_t>(i * 2654435761u);
    std::vector<uint64_t> words64(512 + 3);
    for (size_t i = 0; i < words64.size(); ++i) words64[i] = i * 0x9E3779B97F4A7C15ull;
    std::vector<uint64_t> low(words32.begin(), words32.end());
    struct Case {
        const char* name;
        std::string data;
        int format;
        int width;
        std::vector<Read> reads;
    } cases[] = {
        {"binary, exactly two blocks: the third read gives nothing and ends", Binary(words32), kBinary, 4,
         {{4096, false, false}, {4096, false, false}, {0, true, false}}},
        {"binary, a block and a part", Binary(std::vector<uint32_t>(words32.begin(), words32.begin() + 1030)), kBinary, 4,
         {{4096, false, false}, {24, true, false}}},
        {"binary 8-byte events, a partial event at the end is not handed over",
         Binary(words64) + std::string(6, '\x11'), kBinary, 8, {{4096, false, false}, {24, true, false}}},
        {"binary 4-byte words, 3 bytes left over", Binary(std::vector<uint32_t>{1, 2}) + "abc", kBinary, 4,
         {{8, true, false}}},
        {"empty data part", "", kBinary, 8, {{0, true, false}}},
        {"ASCII words over two blocks", Hex(low, 8), kAscii, 4, {{4096, false, false}, {4096, false, false}, {0, true, false}}},
        {"ASCII words with any white space", "1 \t ABCDEF01\n\n  ffffffff", kAscii, 4, {{12, true, false}}},
        {"ASCII lines of 16 digits", Hex(words64, 16), kAscii, 8, {{4096, false, false}, {24, true, false}}},
        {"ASCII lines with line feeds only", Hex(words64, 16, "\n"), kAscii, 8, {{4096, false, false}, {24, true, false}}},
        {"ASCII empty", "", kAscii, 4, {{0, true, false}}},
        {"a token that is no number ends the data there", "12 34 zz 56\n", kAscii, 4, {{8, true, true}}},
        {"a word beyond 32 bits", "1 123456789\n", kAscii, 4, {{4, true, true}}},
        {"a word with a sign", "1 -2\n", kAscii, 4, {{4, true, true}}},
        {"a short 64-bit line", "0123456789abcdef\n0123456789abc\n0123456789abcdef\n", kAscii, 8, {{8, true, true}}},
        {"a 64-bit line with a bad digit", "0123456789abcdeg\n", kAscii, 8, {{0, true, true}}},
        {"a 64-bit line longer than 16 digits", "0123456789abcdef0\n", kAscii, 8, {{0, true, true}}},
        {"a blank line", "0123456789abcdef\n\n", kAscii, 8, {{8, true, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> got;
        EXPECT_EQ(ReadAll(c.data, c.format, c.width, &got), c.reads);
        if (c.format == kBinary) {
            EXPECT_EQ(std::string(got.begin(), got.end()), c.data.substr(0, got.size()));
        }
    }
    // ASCII lines give the words as written: digits 12 to 15 the lowest 16 bits.
    std::vector<uint8_t> got;
    ReadAll(Hex({0x0123456789ABCDEFull, 0xFEDCBA9876543210ull}, 16), kAscii, 8, &got);
    ASSERT_EQ(got.size(), 16u);
    uint64_t w[2];
    std::memcpy(w, got.data(), 16);
    EXPECT_EQ(w[0], 0x0123456789ABCDEFull);
    EXPECT_EQ(w[1], 0xFEDCBA9876543210ull);
    got.clear();
    ReadAll("1 ABCDEF01 ffffffff", kAscii, 4, &got);
    uint32_t v[3];
    std::memcpy(v, got.data(), 12);
    EXPECT_EQ(v[0], 1u);
    EXPECT_EQ(v[1], 0xABCDEF01u);
    EXPECT_EQ(v[2], 0xFFFFFFFFu);
}

TEST(ReplayBlocks, SpeedBelowOneIs1000AndAboveTheLimitTheLimit)
{
    const std::pair<int, int> cases[] = {{0, 1000}, {-5, 1000}, {1, 1}, {10, 10}, {100000, 100000},
                                         {100001, 100000}, {INT32_MAX, 100000}};
    for (const auto& [in, out] : cases) EXPECT_EQ(ReplaySpeed(in), out) << in;
}

// A typed name lies in the start folder unless it names its folder itself.
TEST(ReplayFileNames, TypedNamesLieInTheStartFolderUnlessTheyNameTheirFolder)
{
    struct Case {
        const char* typed;
        const char* folder;
        const char* whole;
    } cases[] = {
        {"RUN001.lst", "Z:\\work\\run", "Z:\\work\\run\\RUN001.lst"},
        {"RUN001.lst", "Z:\\", "Z:\\RUN001.lst"},
        {"sub\\RUN001.lst", "C:\\run", "C:\\run\\sub\\RUN001.lst"},
        {"Z:\\data\\RUN001.lst", "C:\\run", "Z:\\data\\RUN001.lst"},
        {"c:RUN001.lst", "C:\\run", "c:RUN001.lst"},
        {"\\\\host\\share\\RUN001.lst", "C:\\run", "\\\\host\\share\\RUN001.lst"},
        {"/data/RUN001.lst", "C:\\run", "/data/RUN001.lst"},
        {"RUN001.lst", "", "RUN001.lst"},
        {"", "C:\\run", ""},
    };
    for (const Case& c : cases) {
        char whole[sizeof ReplaySetting::filename];
        ASSERT_TRUE(ReplayFileName(c.typed, c.folder, whole, sizeof whole)) << c.typed;
        EXPECT_STREQ(whole, c.whole) << c.typed;
    }
    // A whole name longer than the record's field is refused.
    const std::string folder(sizeof ReplaySetting::filename - 5, 'f');
    char whole[sizeof ReplaySetting::filename];
    EXPECT_FALSE(ReplayFileName("RUN001.lst", folder.c_str(), whole, sizeof whole));
}

// --- Replays through the data-block handler ----------------------------------------------------

class ReplayTest : public EvalFixture {
protected:
    void SetUp() override
    {
        EvalFixture::SetUp();
        fs::remove_all(Folder());
        fs::create_directories(Folder());
    }
    void TearDown() override
    {
        ReplayState& r = gShell.ReplayState;
        if (r.file) std::fclose(r.file);
        r.file = nullptr;
        r.tick = r.endReached = 0;
        ReleaseBuffer();
        r.listFormat = 0;
        gShell.CommandHooks = {};
        gShell.SuspendedCmdFile = {};
        gShell.AutomationState = 0;
        DoubleReplayTimerId = 7;
        // What a loaded header mapped.
        for (int s = 0; s < kMaxSpectra; ++s) FreeSpectrumMemory(s);
        std::error_code ignored;
        fs::remove_all(Folder(), ignored);
        EvalFixture::TearDown();
    }
    // The read buffer, which the server keeps until it ends (a new run's records forget it).
    static void ReleaseBuffer()
    {
        std::free(gShell.ReplayState.buffer);
        gShell.ReplayState.buffer = nullptr;
    }
    // A run of module A with the word format, replay on for the file.
    void Arm(uint16_t code, const std::string& file, int format, int speed = 1, uint32_t model = 4)
    {
        ReleaseBuffer();
        StartRun({.model = model, .timePatch = code, .range = 1024});
        SetDataFormat(0, code, &gTav[0]);
        gIni.replver = 1;
        gReplay.use = 1;
        gReplay.speed = speed;
        std::snprintf(gReplay.filename, sizeof gReplay.filename, "%s", file.c_str());
        gShell.ReplayState.listFormat = format;
        DoubleLog().clear();
    }
    // Ticks until the end was reached (at most `limit`); the ticks run.
    int TickToEnd(int limit = 100)
    {
        int ticks = 0;
        while (!gShell.ReplayState.endReached && ticks < limit) {
            ReplayTimerProc();
            ++ticks;
        }
        return ticks;
    }
    std::vector<std::vector<uint32_t>> Counts() const
    {
        std::vector<std::vector<uint32_t>> out;
        for (int s = 0; s < kInputSpectra; ++s) out.push_back(counts_[s]);
        return out;
    }
    // The counts of the words handed to the data-block handler at once.
    template <typename T>
    std::vector<std::vector<uint32_t>> Direct(uint16_t code, const std::vector<T>& words)
    {
        ReleaseBuffer();
        StartRun({.timePatch = code, .range = 1024});
        SetDataFormat(0, code, &gTav[0]);
        HandleDataBlock(0, words.data(), static_cast<uint32_t>(words.size() * sizeof(T)));
        return Counts();
    }
};

constexpr char kHeader[] = "[KORV A]\r\nrange=1024\r\n;a comment\r\n[data]\r\n";
// A data part of one event word, in the text form (10 bytes: also a whole binary word).
constexpr char kOneEvent[] = "0000a019\r\n";

// Events of every input over more than one block of the replay, with gaps of codes that are
// no events.
template <typename T>
std::vector<T> Events(uint16_t code, size_t n)
{
    WordBuilder w(code);
    std::vector<T> words;
    for (size_t i = 0; i < n; ++i) {
        EventFields e{.code = 9 + static_cast<int>(i % 7), .time = (i * 37) % 1000};
        if (code == 0x09) e.sweep = i / 7;
        words.push_back(static_cast<T>(w(e)));
    }
    return words;
}

TEST_F(ReplayTest, ReplayGivesTheCountsOfTheWordsDecodedAtOnce)
{
    struct Case {
        const char* name;
        uint16_t code;
        int format;
    } cases[] = {{"32-bit binary", 0x18, 1}, {"32-bit ASCII", 0x18, 0}, {"64-bit binary", 0x09, 1}, {"64-bit ASCII", 0x09, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool wide = c.code == 0x09;
        std::vector<std::vector<uint32_t>> expected;
        std::string data;
        if (wide) {
            const std::vector<uint64_t> words = Events<uint64_t>(c.code, 3000);
            expected = Direct(c.code, words);
            data = c.format ? Binary(words) : Hex(words, 16);
        } else {
            const std::vector<uint32_t> words = Events<uint32_t>(c.code, 8000);
            expected = Direct(c.code, words);
            data = c.format ? Binary(words) : Hex(std::vector<uint64_t>(words.begin(), words.end()), 8);
        }
        uint64_t total = 0;
        for (const auto& s : expected)
            for (uint32_t v : s) total += v;
        ASSERT_GT(total, 1000u);
        Arm(c.code, WriteList(Folder() / "run.lst", kHeader, data), c.format);
        StartReplay(0);
        EXPECT_EQ(gStatus[0].state, 1u);
        EXPECT_EQ(Logged("StartReplayTimer"), 1);
        // Speed 1: five blocks per tick, the clients told every tick.
        ReplayTimerProc();
        EXPECT_FALSE(gShell.ReplayState.endReached);
        EXPECT_EQ(Logged("PostStatusToAll 162"), 1);
        EXPECT_EQ(Logged("PostMainCommand 137"), 0);
        TickToEnd();
        EXPECT_EQ(Logged("PostMainCommand 137"), 1);
        // Ticks after the end do nothing.
        ReplayTimerProc();
        EXPECT_EQ(Logged("PostMainCommand 137"), 1);
        EXPECT_EQ(Counts(), expected);
        // The halt's end of the replay.
        StopReplay();
        EXPECT_EQ(gStatus[0].state, 0u);
        EXPECT_EQ(Logged("KillReplayTimer 7"), 1);
        EXPECT_EQ(gShell.ReplayState.file, nullptr);
        EXPECT_EQ(gShell.ReplayState.tick, 0);
        // Every start replays from the first data byte.
        for (std::vector<uint32_t>& s : counts_) std::fill(s.begin(), s.end(), 0);
        StartReplay(1);
        TickToEnd();
        EXPECT_EQ(Counts(), expected);
        StopReplay();
    }
}

TEST_F(ReplayTest, MalformedDataEndsTheReplayWhereItStops)
{
    WordBuilder w(0x18);
    const std::string data = Hex({w.Event(9, 5), w.Event(10, 6)}, 8) + "nothex\r\n" + Hex({w.Event(9, 5)}, 8);
    Arm(0x18, WriteList(Folder() / "bad.lst", kHeader, data), 0);
    StartReplay(0);
    EXPECT_EQ(TickToEnd(), 1);
    EXPECT_EQ(Logged("PostMainCommand 137"), 1);
    EXPECT_EQ(Logged("ShowWaitInfo Replay stopped at byte " + std::to_string(std::strlen(kHeader) + 20)), 1);
    EXPECT_EQ(Total(0), 1u);
    EXPECT_EQ(Total(1), 1u);
    StopReplay();
}

TEST_F(ReplayTest, FileWithoutDataReplaysNothingAndHaltsAtTheFirstTick)
{
    WordBuilder w(0x18);
    Arm(0x18, WriteList(Folder() / "nodata.lst", "range=1024\r\n", Binary(std::vector<uint32_t>{static_cast<uint32_t>(w.Event(9, 5))})), 1, 10);
    StartReplay(0);
    ReplayTimerProc();
    EXPECT_TRUE(gShell.ReplayState.endReached);
    EXPECT_EQ(Logged("PostMainCommand 137"), 1);
    EXPECT_EQ(Total(0), 0u);
    // Speed 10: 50 blocks a tick, no broadcast.
    EXPECT_EQ(Logged("PostStatusToAll 162"), 0);
    StopReplay();
}

TEST_F(ReplayTest, MissingFileAndMissingTimerStartNothing)
{
    Arm(0x18, (Folder() / "absent.lst").string(), 1);
    DoubleMessageBoxAnswer = 1;
    StartReplay(0);
    EXPECT_EQ(Logged("ServerMessageBox " + (Folder() / "absent.lst").string() + " not found!"), 1);
    EXPECT_EQ(gReplay.use, 0);
    EXPECT_EQ(gStatus[0].state, 0u);
    EXPECT_EQ(Logged("StartReplayTimer"), 0);

    Arm(0x18, WriteList(Folder() / "run.lst", kHeader, ""), 1);
    DoubleReplayTimerId = 0;
    StartReplay(0);
    EXPECT_EQ(gStatus[0].state, 0u);
    EXPECT_EQ(gShell.ReplayState.file, nullptr);
    // Replay off: StopReplay does nothing.
    gReplay.use = 0;
    StopReplay();
    EXPECT_EQ(Logged("KillReplayTimer"), 0);
}

TEST_F(ReplayTest, StopMovesTheRangeOnRunsTheHooksAndResumesTheControlFile)
{
    Arm(0x18, WriteList(Folder() / "run.lst", kHeader, Binary(std::vector<uint32_t>(30000, 0))), 1);
    gReplay.rangemode = 1;
    gReplay.rangestart = 0;
    gReplay.preset = 100;
    gReplay.rangeend = 100;
    CommandHooks& hooks = gShell.CommandHooks;
    hooks.onstop = {1, "beep"};
    hooks.onlast = {1, "alert last"};
    gIni.lastrun = 5;
    gIni.RunCounter = 1;
    gShell.SuspendedCmdFile.state = 1;
    gShell.SuspendedCmdFile.index = 3;
    // A halt before the end: the onstop text.
    StartReplay(0);
    ReplayTimerProc();
    DoubleLog().clear();
    StopReplay();
    EXPECT_EQ(gReplay.rangestart, 100.0);
    EXPECT_EQ(gReplay.rangeend, 200.0);
    EXPECT_EQ(Logged("ExecCmd beep 0"), 1);
    EXPECT_EQ(gIni.RunCounter, 2);
    EXPECT_EQ(Logged("RunCmdFile (resume) 3"), 1);
    EXPECT_EQ(Logged("PostStatusToAll 162"), 1);
    // The end of the file: the onlast text, and the halt marked as the run's own.
    StartReplay(0);
    TickToEnd();
    EXPECT_NE(gShell.AutomationState.load() & AutomationBits::HaltRequested, 0u);
    DoubleLog().clear();
    StopReplay();
    EXPECT_EQ(Logged("ExecCmd alert last 0"), 1);
    EXPECT_EQ(gReplay.rangestart, 200.0);
    EXPECT_EQ(gReplay.rangeend, 300.0);
    // A second stop finds no replay running: nothing more.
    DoubleLog().clear();
    StopReplay();
    EXPECT_EQ(Logged("ExecCmd"), 0);
    EXPECT_EQ(gReplay.rangestart, 200.0);
}

TEST_F(ReplayTest, StopFromInsideATickEndsTheTickAndWaits)
{
    Arm(0x18, WriteList(Folder() / "run.lst", kHeader, Binary(std::vector<uint32_t>(30000, 0))), 1);
    StartReplay(0);
    // What a preset reached in the data-block handler does: the tick is running.
    gShell.ReplayState.tick = 1;
    StopReplay();
    EXPECT_EQ(Logged("ReplaySleep 1000"), 1);
    EXPECT_EQ(gShell.ReplayState.tick, 0);
    EXPECT_EQ(gShell.ReplayState.file, nullptr);
    // A tick left over reads nothing from the closed file and posts no halt.
    ReplayTimerProc();
    EXPECT_EQ(Logged("PostMainCommand 137"), 0);
}

// The header is data: lines that would be commands are not run; its settings are taken.
TEST_F(ReplayTest, SettingsOfTheHeaderAreLoadedAsData)
{
    const std::string header = "[KORV A]\r\nrange=2048\r\nlumfmt=0\r\nsavedata=3\r\nexit\r\nrun evil.ctl\r\n[DATA]\r\n";
    Arm(0x18, WriteList(Folder() / "run.lst", header, kOneEvent), 1);
    gDat.savedata = 2;
    gShell.ReplayState.listFormat = 1;
    EXPECT_EQ(LoadReplaySettings(gReplay), 0);
    EXPECT_EQ(Logged("ExecCmd"), 0);
    EXPECT_EQ(gSetting[0].range, 2048u);
    EXPECT_EQ(gShell.ReplayState.listFormat, 0);
    EXPECT_EQ(gDat.savedata, 1u); // only the save at halt is kept
    EXPECT_EQ(Logged("PostStatusToAll 162"), 1);

    // Modified settings or replay off: nothing loaded; no file: 1.
    gSetting[0].range = 1024;
    gReplay.flags = 1;
    EXPECT_EQ(LoadReplaySettings(gReplay), 0);
    EXPECT_EQ(gSetting[0].range, 1024u);
    ReplaySetting none{};
    none.use = 1;
    EXPECT_EQ(LoadReplaySettings(none), 1);
    // A missing file switches the record's replay off.
    gReplay.flags = 0;
    std::snprintf(gReplay.filename, sizeof gReplay.filename, "%s", (Folder() / "gone.lst").string().c_str());
    EXPECT_EQ(LoadReplaySettings(gReplay), 1);
    EXPECT_EQ(gReplay.use, 0);
}

// A list file's settings leave the clients the spectra as their sections hold them: every
// spectrum is published with the channels of its section, also when the section stays (the
// display program draws a spectrum up to its published range, so a 0 there is an empty plot),
// and a layout that changes is announced around the re-creation (160 to the display frame
// before the first section goes, then 139, then 162).
TEST_F(ReplayTest, LoadedSettingsPublishEverySpectrumWithTheChannelsOfItsSection)
{
    struct Case {
        const char* name;
        uint32_t headerRange; // the range the list file's header gives the inputs
        bool map;             // the server's settings and the header hold a MAP spectrum
        bool layoutChanges;
    } cases[] = {
        {"the layout the server has", 1024, false, false},
        {"another range", 2048, false, true},
        {"a map spectrum", 1024, true, true},
    };
    constexpr int kInputs = kMaxInputs; // one module
    constexpr int kMap = kInputs;       // the first derived spectrum
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arm(0x18, "", 1, 1, 6);
        // The sections as the server's start-up lays them out, the header as a run writes it.
        for (int s = 0; s < kMaxSpectra; ++s) {
            gSections.views[s].countsview = nullptr;
            gSections.MappedRange[s] = 0;
            gSections.MappedChannels[s] = gSections.SpecChannels[s] = 0;
        }
        if (c.map) {
            gSetting[kMap] = SettingData{};
            gSetting[kMap].range = 4096;
            gSetting[kMap].active = 3;
            gSetting[kMap].param = 0x80018000;
            gSetting[kMap].xdim = 64;
            gDef.nused = kMap + 1;
        }
        FakeRovud& rovud = InstallFakeRovud();
        LayOutSpectra();
        gSections.LayoutChanged.store(0); // the start-up told the clients
        const std::string name = (Folder() / "run.lst").string();
        gDat.lumfmt = 1;
        const uint32_t serverRange = gSetting[0].range;
        for (int s = 0; s < kInputs; ++s) gSetting[s].range = c.headerRange;
        ASSERT_EQ(WriteSettingsFile(name.c_str(), ListHeaderMode, ScopeModule, 0, 0), 0);
        for (int s = 0; s < kInputs; ++s) gSetting[s].range = serverRange;
        std::ofstream(name, std::ios::binary | std::ios::app) << "[DATA]\r\n" << kOneEvent;
        std::snprintf(gReplay.filename, sizeof gReplay.filename, "%s", name.c_str());

        for (SettingData& published : rovud.published) published = SettingData{};
        DoubleLog().clear();
        ASSERT_EQ(LoadReplaySettings(gReplay), 0);
        for (int s = 0; s < kInputs; ++s) {
            EXPECT_EQ(gSections.MappedChannels[s], c.headerRange) << "spectrum " << s;
            EXPECT_EQ(rovud.published[s].range, c.headerRange) << "spectrum " << s;
        }
        if (c.map) {
            EXPECT_EQ(gSections.MappedChannels[kMap], 4096u);
            EXPECT_EQ(rovud.published[kMap].range, 4096u);
        }
        const std::vector<std::string>& log = DoubleLog();
        auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
        const auto end = static_cast<ptrdiff_t>(log.size());
        if (c.layoutChanges) {
            EXPECT_LT(at("SendStatusToFrame 160"), at("PostStatusToAll 139 0"));
            EXPECT_LT(at("PostStatusToAll 139 0"), at("PostStatusToAll 162 0"));
            EXPECT_LT(at("PostStatusToAll 162 0"), end);
        } else {
            EXPECT_EQ(at("SendStatusToFrame 160"), end);
            EXPECT_EQ(at("PostStatusToAll 139 0"), end);
            EXPECT_LT(at("PostStatusToAll 162 0"), end);
        }
        RemoveFakeRovud();
        for (int s = 0; s < kMaxSpectra; ++s) FreeSpectrumMemory(s);
    }
}

TEST_F(ReplayTest, SettingsAreNotLoadedWhileAModuleMeasures)
{
    Arm(0x18, WriteList(Folder() / "run.lst", "[KORV A]\r\nrange=2048\r\n[DATA]\r\n", kOneEvent), 1);
    gStatus[0].state = 1;
    EXPECT_EQ(LoadReplaySettings(gReplay), 0);
    EXPECT_EQ(Logged("ShowWaitInfo Measurement is running! Please stop first! 3000"), 1);
    EXPECT_EQ(gSetting[0].range, 1024u);
    gStatus[0].state = 0;
}

} // namespace

namespace {

// The header as the server writes it into a list file, loaded by the replay: the words give
// the counts they gave before, with the first channel the run had. A module of model 6 without
// the first-channel option that ran with the first channel 0 (never set by a settings file)
// writes "fstchan=0"; the replay keeps it 0 rather than taking it as 1, which would move every
// time by a channel of 64 bins. A first channel just below an integer keeps its integer part.
TEST_F(ReplayTest, HeaderWrittenByTheServerReplaysIntoTheSameCounts)
{
    struct Case {
        const char* name;
        uint32_t model;
        uint32_t sweepmode;
        double fstchan;
    } cases[] = {
        {"model 4, first channel 0", 4, 0, 0.0},
        {"model 6 without the first-channel option, first channel 0", 6, 0, 0.0},
        {"model 6 with the first-channel option, first channel 0", 6, SweepMode::FirstChannelOption, 0.0},
        {"model 6 without the first-channel option, first channel 3", 6, 0, 3.0},
        {"model 4, first channel 2.9999999", 4, 0, 2.9999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> words = Events<uint32_t>(0x18, 8000);
        ReleaseBuffer();
        StartRun({.model = c.model, .timePatch = 0x18, .range = 1024, .sweepmode = c.sweepmode, .fstchan = c.fstchan});
        SetDataFormat(0, 0x18, &gTav[0]);
        const uint64_t offset = gEval.FirstChanOffset64[0];
        HandleDataBlock(0, words.data(), static_cast<uint32_t>(words.size() * 4));
        const auto expected = Counts();
        const std::string name = (Folder() / "server.lst").string();
        gDat.lumfmt = 1;
        ASSERT_EQ(WriteSettingsFile(name.c_str(), ListHeaderMode, ScopeModule, 0, 0), 0);
        {
            std::ofstream out(name, std::ios::binary | std::ios::app);
            out << "[DATA]\r\n" << Binary(words);
        }
        Arm(0x18, name, 1, 1, c.model);
        gRovud = {};
        ASSERT_EQ(LoadReplaySettings(gReplay), 0);
        EXPECT_EQ(gTav[0].sweepmode & SweepMode::FirstChannelOption, c.sweepmode);
        EXPECT_EQ(gTav[0].fstchan, c.fstchan);
        for (std::vector<uint32_t>& s : counts_) std::fill(s.begin(), s.end(), 0);
        StartReplay(0);
        EXPECT_EQ(gEval.FirstChanOffset64[0], offset);
        TickToEnd();
        StopReplay();
        uint64_t total = 0;
        for (int s = 0; s < kInputSpectra; ++s) total += gStatus[s].totalsum;
        EXPECT_GT(total, 0u);
        EXPECT_EQ(Counts(), expected);
    }
}

} // namespace

namespace {

// A list file of module m of a run as the server writes it: its header, then the words.
template <typename T>
std::string ServerList(const fs::path& name, int m, const std::vector<T>& words)
{
    gDat.lumfmt = 1;
    EXPECT_EQ(WriteSettingsFile(name.string().c_str(), ListHeaderMode, ScopeModule, m, 0), 0);
    std::ofstream out(name, std::ios::binary | std::ios::app);
    out << "[DATA]\r\n" << Binary(words);
    return name.string();
}

// With two modules the replay of one module's list file feeds that module only: the header's
// module section decides which (also for module B's file), its spectra alone are erased by the
// start and take the header's settings, and the other module keeps its layout, settings,
// calibrations and counts, as its derived spectrum keeps its counts.
TEST_F(ReplayTest, OneModulesListFileReplaysIntoThatModuleAndLeavesTheOther)
{
    for (const int r : {0, 1}) {
        SCOPED_TRACE(r == 0 ? "module A's file" : "module B's file");
        const int other = 1 - r;
        const std::vector<uint32_t> words = Events<uint32_t>(0x18, 8000);
        // The counts of the words decoded by module r at once.
        ReleaseBuffer();
        StartRun({.modules = 2, .timePatch = 0x18, .range = 1024});
        for (int m = 0; m < 2; ++m) SetDataFormat(m, 0x18, &gTav[m]);
        HandleDataBlock(r, words.data(), static_cast<uint32_t>(words.size() * 4));
        const auto expected = Counts();
        for (int s = other; s < kInputSpectra; s += 2) ASSERT_EQ(Total(s), 0u);

        // The server's two modules: the file of module r written with a range of 1024 and a
        // calibration of its own.
        ReleaseBuffer();
        StartRun({.modules = 2, .timePatch = 0x18, .range = 1024});
        for (int m = 0; m < 2; ++m) SetDataFormat(m, 0x18, &gTav[m]);
        gIni.replver = 1;
        // A derived spectrum of the other module's inputs 1 and 2, and a condition, in the
        // header; the user then changes the spectrum and deletes the condition.
        const int derived = 2 * kMaxInputs;
        auto sum = [](int a, int b) { return (0x8000u | static_cast<uint32_t>(a)) | (0x8000u | static_cast<uint32_t>(b)) << 16; };
        gSetting[derived].active = KindSum;
        gSetting[derived].range = 1024;
        gSetting[derived].param = sum(other, other + 2);
        gDef.nused = derived + 1;
        ConditionTable[0] = ConditionDef{};
        ConditionTable[0].flags = CondRect;
        ConditionTable[0].ref = static_cast<uint32_t>(other) | 1u << 16;
        ConditionCount = 1;
        const std::string name = ServerList(Folder() / "TM.lst", r, words);
        gSetting[derived].param = sum(other + 2, other + 4);
        ConditionCount = 0;
        // Module `other` as the user has it now: another range, a calibration, a ROI, counts.
        LayOutSpectra();
        constexpr int kStops = 2 * (kMaxInputs - 1); // the spectra of inputs 1 to 7
        for (int s = other; s < kStops; s += 2) {
            gSetting[s].roimin = 10;
            gSetting[s].roimax = 20;
            ASSERT_NE(SpecValues(s), nullptr);
            SpecValues(s)[SpectrumValue::calfact] = 0.25;
            counts_[s][5] = 7;
        }
        SettingData kept[kMaxSpectra];
        std::copy(std::begin(gSetting), std::end(gSetting), kept);
        // The replayed module's settings differ from its header's.
        for (int s = r; s < kInputSpectra; s += 2) gSetting[s].roimax = 99;
        gReplay.use = 1;
        gReplay.speed = 1;
        std::snprintf(gReplay.filename, sizeof gReplay.filename, "%s", name.c_str());
        EXPECT_EQ(ReplayModuleOfFile(name.c_str()), r);
        ASSERT_EQ(LoadReplaySettings(gReplay), 0);
        EXPECT_EQ(gShell.ReplayState.module, r);
        for (int s = other; s < kStops; s += 2) {
            SCOPED_TRACE(s);
            EXPECT_EQ(gSetting[s].range, kept[s].range);
            EXPECT_EQ(gSetting[s].active, kept[s].active);
            EXPECT_EQ(gSetting[s].roimax, 20);
            EXPECT_EQ(SpecValues(s)[SpectrumValue::calfact], 0.25);
            EXPECT_EQ(counts_[s][5], 7u);
            EXPECT_TRUE(ReplayKeepsSpectrum(s));
        }
        for (int s = r; s < kStops; s += 2) {
            EXPECT_EQ(gSetting[s].roimax, 1024) << "spectrum " << s << " takes the header's ROI";
            EXPECT_FALSE(ReplayKeepsSpectrum(s));
        }
        EXPECT_TRUE(ReplayKeepsModule(other));
        EXPECT_FALSE(ReplayKeepsModule(r));
        // The derived spectra and conditions, which span the modules, stay the server's; a
        // derived spectrum of the other module's inputs is left by the start, one of the
        // replayed module's is not.
        EXPECT_EQ(gSetting[derived].param, sum(other + 2, other + 4));
        EXPECT_EQ(ConditionCount, 0);
        EXPECT_TRUE(ReplayKeepsSpectrum(derived));
        gSetting[derived].param = sum(r, r + 2);
        EXPECT_FALSE(ReplayKeepsSpectrum(derived));
        gSetting[derived] = SettingData{};

        // The start: module r's spectra replay; the halt of its system comes at the end.
        EXPECT_FALSE(ReplayStartRefused(1));
        gShell.ReplayState.listFormat = 1;
        for (int s = r; s < kInputSpectra; s += 2) std::fill(counts_[s].begin(), counts_[s].end(), 0u);
        DoubleLog().clear();
        StartReplay(0);
        EXPECT_EQ(gStatus[r].state, 1u);
        EXPECT_EQ(gStatus[other].state, 0u);
        TickToEnd();
        EXPECT_EQ(Logged("PostMainCommand 137"), 1);
        StopReplay();
        EXPECT_EQ(gStatus[r].state, 0u);
        for (int s = r; s < kInputSpectra; s += 2) EXPECT_EQ(counts_[s], expected[s]) << "spectrum " << s;
        for (int s = other; s < kStops; s += 2) {
            EXPECT_EQ(counts_[s][5], 7u) << "spectrum " << s;
            EXPECT_EQ(Total(s), 7u) << "spectrum " << s;
        }
        for (std::vector<uint32_t>& s : counts_) std::fill(s.begin(), s.end(), 0u);
        for (int s = 0; s < kMaxSpectra; ++s) FreeSpectrumMemory(s);
    }
}

// A list file of module B cannot be replayed by a server of one module, nor a file whose module
// is in another system than the one started: the reason is shown and nothing changes.
TEST_F(ReplayTest, FileOfAModuleTheServerDoesNotHaveOrOfAnotherSystemIsRefused)
{
    WordBuilder w(0x18);
    const std::string data = Binary(std::vector<uint32_t>{static_cast<uint32_t>(w.Event(9, 5))});
    const std::string name =
        WriteList(Folder() / "TMB.lst", "[KORV B] 1 FW 3.60 SV 1.235 \r\nrange=2048\r\n[CHNB1]\r\nrange=2048\r\n[DATA]\r\n", data);
    Arm(0x18, name, 1);
    DoubleMessageBoxAnswer = 1;
    const std::string message = "ServerMessageBox " + name + " is a list file of module B: this server has no module B!";
    EXPECT_EQ(ReplayFileProblem(name.c_str()), name + " is a list file of module B: this server has no module B!");
    EXPECT_EQ(ReplayModuleOfFile(name.c_str()), -1);
    EXPECT_EQ(LoadReplaySettings(gReplay), 1);
    EXPECT_EQ(Logged(message), 1);
    EXPECT_EQ(gSetting[0].range, 1024u);
    EXPECT_EQ(gSetting[1].range, 1024u);
    EXPECT_TRUE(ReplayStartRefused(1));
    EXPECT_EQ(Logged(message), 2);
    EXPECT_EQ(gReplay.use, 1) << "the replay setting stays as it was";

    // Two modules, module B in system 2: a start of system 1 is refused, one of system 2 taken.
    ReleaseBuffer();
    StartRun({.modules = 2, .timePatch = 0x18, .range = 1024});
    gTav[1].sysnum = 2;
    gIni.replver = 1;
    gReplay.use = 1;
    std::snprintf(gReplay.filename, sizeof gReplay.filename, "%s", name.c_str());
    DoubleLog().clear();
    EXPECT_TRUE(ReplayStartRefused(1));
    EXPECT_EQ(Logged("ServerMessageBox " + name + " replays into module B, which belongs to system 2!"), 1);
    EXPECT_FALSE(ReplayStartRefused(2));
    EXPECT_FALSE(ReplayStartRefused(0));
    EXPECT_EQ(gShell.ReplayState.module, 1);
}

// A range of sweeps is a window on the words' sweep numbers: every format of the word-format
// table offers it exactly when its words carry a sweep counter (0x21 as it never did), and a
// start in range mode of a file whose format has none is refused, with a message, before the
// whole file would be replayed in its place.
TEST_F(ReplayTest, OnlyFormatsWithASweepCounterReplayARange)
{
    for (const WordFormat& f : kWordFormats) {
        SCOPED_TRACE(f.code);
        const bool offered = f.sweeps.bits != 0 && f.code != 0x21;
        EXPECT_EQ(ReplayRangeOffered(f.code), offered);
        WordBuilder w(f.code);
        const uint64_t word = w(EventFields{.code = 9, .time = 5, .sweep = f.sweeps.bits ? 1u : 0u});
        const std::string data = f.bytes == 8 ? Binary(std::vector<uint64_t>{word})
                                              : Binary(std::vector<uint32_t>{static_cast<uint32_t>(word)});
        char header[64];
        std::snprintf(header, sizeof header, "time_patch=%x\r\n", f.code);
        const std::string name = WriteList(Folder() / "fmt.lst", std::string(header) + kHeader, data);
        Arm(f.code, name, 1);
        EXPECT_EQ(ListFileFormat(name.c_str()), f.code);
        gReplay.rangemode = 1;
        DoubleLog().clear();
        EXPECT_EQ(ReplayStartRefused(1), !offered);
        EXPECT_EQ(Logged("ServerMessageBox " + name + " holds no sweep counter (word format " +
                         (std::ostringstream() << std::hex << f.code).str() +
                         "): a range of sweeps cannot be replayed from it. Please choose All in the Replay dialog."),
                  offered ? 0 : 1);
        gReplay.rangemode = 0;
        EXPECT_FALSE(ReplayStartRefused(1));
    }
    EXPECT_FALSE(ReplayRangeOffered(-1));
    EXPECT_FALSE(ReplayRangeOffered(0x7F));
}

// A list file with a header and no events is refused by the settings load and the start before
// anything changes, with its name in the message.
TEST_F(ReplayTest, FileWithoutEventsIsRefusedBeforeAnythingChanges)
{
    WordBuilder w(0x18);
    const std::string event = Binary(std::vector<uint32_t>{static_cast<uint32_t>(w.Event(9, 5))});
    const std::string head = "[KORV A]\r\nrange=2048\r\nlumfmt=dat\r\n";
    const std::string ascii = "[KORV A]\r\nrange=2048\r\nlumfmt=asc\r\n";
    struct Case {
        const char* name;
        std::string content;
        bool events;
    } cases[] = {
        {"no [DATA] line", head, false},
        {"[DATA] and nothing after it", head + "[DATA]\r\n", false},
        {"[DATA] without a line end", head + "[DATA]", false},
        {"an ASCII list of white space", ascii + "[DATA]\r\n \r\n\t\r\n", false},
        {"a binary list of less than a word", head + "[DATA]\r\n" + event.substr(0, 3), false},
        {"a binary list of one word", head + "[DATA]\r\n" + event, true},
        {"an ASCII list of one word", ascii + "[DATA]\r\n0000a009\r\n", true},
        {"a header without lumfmt and a word", "[KORV A]\r\n[DATA]\r\n1\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = WriteList(Folder() / "empty.lst", c.content, "");
        Arm(0x18, name, 1);
        DoubleMessageBoxAnswer = 1;
        const std::string message = name + " holds no events!";
        EXPECT_EQ(ReplayFileProblem(name.c_str()), c.events ? "" : message);
        EXPECT_EQ(ScanListFile(name.c_str()).events, c.events);
        if (c.events) continue;
        EXPECT_EQ(LoadReplaySettings(gReplay), 1);
        EXPECT_EQ(gSetting[0].range, 1024u) << "the server's settings stay";
        EXPECT_TRUE(ReplayStartRefused(1));
        EXPECT_EQ(Logged("ServerMessageBox " + message), 2);
        EXPECT_EQ(gReplay.use, 1);
    }
}

// The real time and sweeps of a replayed run are those that its list file's counter words
// recorded, whatever the speed of the replay and in both word widths; a halt part-way gives
// the values recorded up to there; a list file without counter words gives the time the replay
// took.
int64_t gClockMs = 0;
int64_t TestClock() { return gClockMs; }

// The armed recording replayed at 12.5 GHz on the test clock from 1 s on: the sweeps first to
// last, or the whole file when last is 0.
void StartRangeReplay(double first, double last)
{
    gModule[0].PllValue = 2500000; // 12.5 GHz
    gReplay.rangemode = last > 0 ? 1 : 0;
    gReplay.rangestart = first;
    gReplay.rangeend = last;
    gReplay.preset = 0;
    SetRunClock(TestClock);
    gClockMs = 1000;
    gRun.RunStartClock[0] = RunClockMs();
    StartReplay(0);
}

TEST_F(ReplayTest, ReplayedRunTakesTheRealTimeAndSweepsItsListFileRecorded)
{
    constexpr uint64_t kTicks = 7812500;   // 20 s of 2.56 us ticks at 12.5 GHz
    constexpr uint64_t kHalfTicks = 1953125; // 5 s
    constexpr uint64_t kSweeps = 40060;
    struct Case {
        const char* name;
        uint16_t code;
        int speed;
        bool counters;  // the trailer's counter words
        bool midway;    // counter words after the first block as well, and a halt after it
        bool inTick;    // the stop comes from inside the tick, as a preset reached there stops
        int rangemode;
        double realtime;
        double sweeps;
    } cases[] = {
        {"32-bit words, speed 1000", 0x18, 1000, true, false, false, 0, 20.0, kSweeps},
        {"32-bit words, speed 1", 0x18, 1, true, false, false, 0, 20.0, kSweeps},
        {"64-bit words, speed 10", 0x09, 10, true, false, false, 0, 20.0, kSweeps},
        {"a halt part-way", 0x18, 1, true, true, false, 0, 5.0, 100},
        {"a preset part-way", 0x18, 1, true, true, true, 0, 5.0, 100},
        {"no counter words: the time the replay took", 0x18, 1000, false, false, false, 0, 1.5, 0},
        {"a range of sweeps holding the whole recording: its real time", 0x09, 1000, true, false, false, 1, 20.0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool wide = c.code & 1;
        std::string data;
        auto counter = [&](int reg, uint64_t v) {
            if (wide) {
                data += Binary(std::vector<uint64_t>{MakeCounterWord64(reg, v)});
            } else {
                data += Binary(std::vector<uint32_t>{MakeCounterWordLow32(reg, v), MakeCounterWordHigh32(reg, v)});
            }
        };
        if (c.midway) {
            // The first tick's five blocks (20480 bytes) end with the counters of 5 s and 100
            // sweeps; more events follow.
            data = Binary(Events<uint32_t>(c.code, 5116));
            counter(CounterReg::RealTime, kHalfTicks);
            counter(CounterReg::Sweeps, 100);
            data += Binary(Events<uint32_t>(c.code, 4000));
        } else if (wide) {
            data = Binary(Events<uint64_t>(c.code, 3000));
        } else {
            data = Binary(Events<uint32_t>(c.code, 3000));
        }
        if (c.counters) {
            counter(CounterReg::RealTime, kTicks);
            counter(CounterReg::LiveTime, kTicks / 2);
            counter(CounterReg::Sweeps, kSweeps);
        }
        Arm(c.code, WriteList(Folder() / "run.lst", kHeader, data), 1, c.speed);
        gModule[0].PllValue = 2500000; // 12.5 GHz
        gReplay.rangemode = c.rangemode;
        gReplay.rangestart = 0;
        gReplay.rangeend = 1e9;
        SetRunClock(TestClock);
        gClockMs = 1000;
        gRun.RunStartClock[0] = RunClockMs();
        StartReplay(0);
        if (c.midway) {
            ReplayTimerProc();
            ASSERT_FALSE(gShell.ReplayState.endReached);
            // While the replay runs the status shows the time recorded so far.
            UpdateSpectrumStatus(0);
            EXPECT_EQ(gStatus[0].realtime, 5.0);
        } else {
            TickToEnd();
        }
        gClockMs = 2500;
        if (c.inTick) gShell.ReplayState.tick = 1;
        StopReplay();
        SetRunClock(nullptr);
        EXPECT_EQ(gStatus[0].state, 0u);
        EXPECT_DOUBLE_EQ(gStatus[0].realtime, c.realtime);
        EXPECT_DOUBLE_EQ(SpecValues(0)[SpectrumValue::realtime], c.realtime);
        if (c.sweeps >= 0) {
            EXPECT_EQ(gStatus[0].sweeps, c.sweeps);
        }
        if (c.counters && !c.midway) {
            EXPECT_EQ(gModuleRecord[0].LiveTimeCount, kTicks / 2);
        }
    }
}

// A replay of a range of sweeps takes its real time from the readings of the recording's
// counters (real time, live time and sweeps, read together every 100 sweeps here, 1 s apart,
// and once more in the trailer): from the last reading before the range's first sweep (the
// recording's start without one) to the last one within the range, whatever order the words
// of a reading come in; a range without a reading within it gives the time the replay took.
TEST_F(ReplayTest, ReplayOfARangeOfSweepsTakesTheRealTimeOfItsReadings)
{
    constexpr uint64_t kTicksPerSecond = 390625; // 2.56 us ticks at 12.5 GHz
    constexpr uint16_t kCode = 0x09;
    struct Case {
        const char* name;
        double first, last;
        bool sweepsFirst; // the sweeps word of a reading before its real-time word
        double realtime;
    } cases[] = {
        // The recording took 1 s per 100 sweeps; the range's time is its sweeps' share of the
        // time between the readings around them.
        {"readings before and within", 150, 350, false, 2.0},
        {"the words of a reading in the other order", 150, 350, true, 2.0},
        {"from the first sweep", 1, 250, false, 2.49},
        {"up to the trailer, whose last 0.5 s had no sweep", 250, 1000, false, 2.0},
        {"no reading within: between the readings around it", 120, 180, false, 0.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WordBuilder w(kCode);
        std::vector<uint64_t> words;
        auto reading = [&](double seconds, uint64_t sweeps) {
            const uint64_t ticks = static_cast<uint64_t>(seconds * kTicksPerSecond);
            if (c.sweepsFirst) words.push_back(MakeCounterWord64(CounterReg::Sweeps, sweeps));
            words.push_back(MakeCounterWord64(CounterReg::RealTime, ticks));
            words.push_back(MakeCounterWord64(CounterReg::LiveTime, ticks / 2));
            if (!c.sweepsFirst) words.push_back(MakeCounterWord64(CounterReg::Sweeps, sweeps));
        };
        for (uint64_t sweep = 1; sweep <= 400; ++sweep) {
            words.push_back(w(EventFields{.code = 9, .time = 100, .sweep = sweep}));
            if (sweep % 100 == 0) reading(static_cast<double>(sweep) / 100, sweep);
        }
        reading(4.5, 400);
        // The module wrote its readings into the stream.
        Arm(kCode, WriteList(Folder() / "run.lst", std::string("streamstatus=1\r\n") + kHeader, Binary(words)), 1, 1000);
        StartRangeReplay(c.first, c.last);
        TickToEnd();
        gClockMs = 2500;
        StopReplay();
        SetRunClock(nullptr);
        // Within a tick of the recording's counters (2.56 us).
        EXPECT_NEAR(gStatus[0].realtime, c.realtime, 3e-6);
        EXPECT_NEAR(SpecValues(0)[SpectrumValue::realtime], c.realtime, 3e-6);
    }
}

// Replay Mode unticked after a replay: the status taken then keeps the sweeps of the replayed
// run, as the run's spectra keep its counts, whether the list file's counter words or its events
// gave them.
TEST_F(ReplayTest, ReplayModeUntickedKeepsTheReplayedSweeps)
{
    struct Case {
        const char* name;
        bool counters;
        double sweeps;
    } cases[] = {{"counter words", true, 40060}, {"the events' sweep numbers", false, 428}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint64_t> words = Events<uint64_t>(0x09, 3000);
        if (c.counters) words.push_back(MakeCounterWord64(CounterReg::Sweeps, 40060));
        Arm(0x09, WriteList(Folder() / "run.lst", kHeader, Binary(words)), 1, 1000);
        gReplay.rangemode = 0;
        StartReplay(0);
        TickToEnd();
        StopReplay();
        ASSERT_EQ(gStatus[0].sweeps, c.sweeps);
        SetReplayOn(false);
        UpdateSpectrumStatus(0);
        EXPECT_EQ(gStatus[0].sweeps, c.sweeps);
        EXPECT_EQ(SpecValues(0)[SpectrumValue::sweeps], c.sweeps);
    }
}

// A run halted and continued: every part counts its real time and sweeps from 0 again and ends
// with its trailer. The replay shows the whole recording's sweeps and time, as the live run did,
// whether the module wrote readings into its stream or only the trailers; a range of sweeps
// whose recording holds trailers only gets the trailers' time in proportion to its sweeps, and
// one that no reading reaches gets no time but a message, never the time the replay took.
TEST_F(ReplayTest, AReplayShowsTheSweepsAndTimeOfEveryPartOfTheRecording)
{
    constexpr uint64_t kTicksPerSecond = 390625; // 2.56 us ticks at 12.5 GHz
    constexpr uint16_t kCode = 0x09;
    struct Case {
        const char* name;
        bool stream;          // readings every 100 sweeps besides the trailers
        double first, last;   // a range of sweeps; last 0: the whole file
        double sweeps, realtime;
        bool unknown;
    } cases[] = {
        {"trailers only", false, 0, 0, 800, 8.0, false},
        {"trailers only of a firmware that cannot stream", false, 0, 0, 800, 8.0, false},
        {"readings in the stream", true, 0, 0, 800, 8.0, false},
        // The events' sweep numbers count from 0 in every part too: the range is replayed from
        // each of the three parts.
        {"range, trailers only", false, 100, 200, 0, 3.0, false},
        {"range, readings in the stream", true, 100, 200, 0, 3.0, false},
        {"range beyond every part", false, 400, 500, 0, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WordBuilder w(kCode);
        std::vector<uint64_t> words;
        auto reading = [&](double seconds, uint64_t sweeps) {
            const uint64_t ticks = static_cast<uint64_t>(seconds * kTicksPerSecond);
            words.push_back(MakeCounterWord64(CounterReg::RealTime, ticks));
            words.push_back(MakeCounterWord64(CounterReg::LiveTime, ticks / 2));
            words.push_back(MakeCounterWord64(CounterReg::Sweeps, sweeps));
        };
        // Three parts of 300, 200 and 300 sweeps, 100 sweeps a second, each counting from 0.
        for (const uint64_t part : {300, 200, 300}) {
            for (uint64_t sweep = 1; sweep <= part; ++sweep) {
                words.push_back(w(EventFields{.code = 9, .time = 100, .sweep = sweep}));
                if (c.stream && sweep % 100 == 0 && sweep < part) reading(static_cast<double>(sweep) / 100, sweep);
            }
            reading(static_cast<double>(part) / 100, part); // the part's trailer
        }
        // Firmware 3.60 writes no readings into the stream, whatever "streamstatus=" says.
        const bool oldFirmware = std::strstr(c.name, "firmware") != nullptr;
        const std::string header = oldFirmware ? std::string("[VEROR A] 100 FW 3.60 SV 1.235 \r\nstreamstatus=3\r\n") + kHeader
                                               : std::string(c.stream ? "streamstatus=1\r\n" : "streamstatus=0\r\n") + kHeader;
        Arm(kCode, WriteList(Folder() / "parts.lst", header, Binary(words)), 1, 1000);
        StartRangeReplay(c.first, c.last);
        TickToEnd();
        gClockMs = 1300; // the replay took 0.3 s
        DoubleLog().clear();
        StopReplay();
        SetRunClock(nullptr);
        EXPECT_NEAR(gStatus[0].realtime, c.realtime, 1e-5);
        if (c.last == 0) {
            EXPECT_EQ(gStatus[0].sweeps, c.sweeps);
        }
        bool told = false;
        for (const std::string& line : DoubleLog())
            told = told || line.find("the real time of the sweeps replayed cannot be known") != std::string::npos;
        EXPECT_EQ(told, c.unknown);
    }
}

} // namespace
