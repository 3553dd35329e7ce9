// Acquisitions in korv.exe under Wine on simulated modules (the shell's test kit), driven as a
// user or another program drives them: WM_COMMAND 109, 137, 106 to "KORV Server". The list
// files, the spectra, the published status and the simulation's control block must agree.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FerroxSimControl.h"
#include "ListFileKit.h"
#include "Messages.h"
#include "Rovud.h"
#include "RovudBind.h"
#include "ServerTestKit.h"
#include "SpectrumSections.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 60000;
constexpr int kInputs = 8;
// Event times that stay inside the input spectra's 4096 channels: the sweep reaches one clock
// period beyond them, where uniform times would put some events outside the spectra.
const std::string kInsideTheRange = "times=peaks\npeaks=1000,2000\npeakwidth=200\n";

// Maps a named section of the server for reading while the object lives.
class SectionView {
public:
    explicit SectionView(const std::string& name)
    {
        map_ = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
        if (map_) view_ = MapViewOfFile(map_, FILE_MAP_READ, 0, 0, 0);
        if (view_) {
            MEMORY_BASIC_INFORMATION info{};
            VirtualQuery(view_, &info, sizeof info);
            bytes_ = info.RegionSize;
        }
    }
    ~SectionView()
    {
        if (view_) UnmapViewOfFile(view_);
        if (map_) CloseHandle(map_);
    }
    SectionView(const SectionView&) = delete;
    SectionView& operator=(const SectionView&) = delete;
    const void* Data() const { return view_; }
    size_t Bytes() const { return bytes_; }

private:
    HANDLE map_ = nullptr;
    const void* view_ = nullptr;
    size_t bytes_ = 0;
};

std::string Section(const char* format, int s)
{
    char name[32];
    std::snprintf(name, sizeof name, format, s);
    return name;
}

std::vector<uint32_t> Counts(int s, size_t channels)
{
    SectionView view(Section(kCountsSectionFmt, s));
    if (!view.Data() || view.Bytes() < channels * 4) return {};
    const auto* counts = static_cast<const uint32_t*>(view.Data());
    return std::vector<uint32_t>(counts, counts + channels);
}

double CountsSum(int s)
{
    SectionView view(Section(kCountsSectionFmt, s));
    if (!view.Data()) return -1;
    const auto* counts = static_cast<const uint32_t*>(view.Data());
    double sum = 0;
    for (size_t i = 0; i < view.Bytes() / 4; ++i) sum += counts[i];
    return sum;
}

std::string CommentLine0(int s)
{
    SectionView view(Section(kTextSectionFmt, s));
    if (!view.Data()) return "";
    const auto* texts = static_cast<const SpectrumTexts*>(view.Data());
    return std::string(texts->cmline[0], strnlen(texts->cmline[0], sizeof texts->cmline[0]));
}

// A server with `modules` simulated modules, binary list files under the base name RUN005.lum
// and the settings lines of `extra` (a control file run after the start-up).
ServerRun Acquisition(int modules, const std::string& simulation, const std::string& extra = "")
{
    ServerRun run;
    run.ini = "devices=" + std::to_string(modules) + "\nupdaterate=200\n";
    run.simulation = "devices=" + std::to_string(modules) + "\n" + simulation;
    run.files.push_back({"setup.ctl", "savedata=2\r\nautoinc=0\r\nlumfmt=1\r\nlumname=RUN005.lum\r\n" + extra});
    run.arguments = "/run=setup.ctl";
    return run;
}

std::string ListName(const ServerProcess& server, int modules, int m)
{
    return server.Folder() + "RUN005" + (modules > 1 ? std::string(1, static_cast<char>('A' + m)) : "") + ".lst";
}

} // namespace

class AcquireModules : public ::testing::TestWithParam<int> {};

TEST_P(AcquireModules, AcquireUntilHaltedAndLoseNothing)
{
    const int modules = GetParam();
    PeerWindow listener("korv_test_listener");
    ServerProcess server(Acquisition(modules, "rate=2000\nevents=3\n"));
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);
    Sleep(500);
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, modules, 1, kWaitMs));
    for (int m = 0; m < modules; ++m)
        EXPECT_NE(ReadWholeFile(ListName(server, modules, m)).find("[DATA]"), std::string::npos);
    // Counts rise while it runs.
    const ULONGLONG start = GetTickCount64();
    while (CountsSum(0) <= 0 && GetTickCount64() - start < 10000) Sleep(100);
    EXPECT_GT(CountsSum(0), 0);
    const std::string stamp = CommentLine0(0);
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, modules, 0, kWaitMs));
    EXPECT_TRUE(listener.WaitFor("KORVStatus 162 1", 5000));
    // The stop time behind the start stamp.
    const std::string line = CommentLine0(0);
    EXPECT_EQ(line.substr(0, 23), stamp.substr(0, 23));
    EXPECT_EQ(line.substr(23, 3), " - ");
    // The halt stops the modules together: they measured for the same time.
    StatusData a{};
    ASSERT_TRUE(StoredStatusRecord(server.Store(), 0, &a));
    for (int m = 1; m < modules; ++m) {
        StatusData st{};
        ASSERT_TRUE(StoredStatusRecord(server.Store(), m, &st));
        EXPECT_NEAR(st.realtime, a.realtime, 0.1) << m;
    }

    FerroxControlBlock control{};
    ASSERT_TRUE(ReadSimulationControl(server.ControlBlock(), &control));
    for (int m = 0; m < modules; ++m) {
        SCOPED_TRACE(m);
        const FerroxModuleControl& c = control.Module[m];
        const std::string text = ReadWholeFile(ListName(server, modules, m));
        // Every word read is in the list file, followed by the trailer's counter words.
        const size_t words = DataBytes(text) / WordWidth(text);
        EXPECT_GE(words, c.WordsRead);
        EXPECT_LE(words, c.WordsRead + 9);
        EXPECT_EQ(c.WordsDropped, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(AcquireProgram, AcquireModules, ::testing::Values(1, 2, 4));

TEST(AcquireProgram, ASecondHaltEndsTheReadOutAndAContinueAppendsToTheSameListFile)
{
    ServerProcess server(Acquisition(1, "rate=max\nevents=4\n"));
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);
    Sleep(500);
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    Sleep(500);
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs));
    const std::string first = ReadWholeFile(ListName(server, 1, 0));
    PostMessageA(window, WM_COMMAND, CmdContinue1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    Sleep(300);
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs));
    const std::string both = ReadWholeFile(ListName(server, 1, 0));
    EXPECT_GT(both.size(), first.size());
    EXPECT_EQ(both.substr(0, first.size()), first);
    size_t headers = 0;
    for (size_t at = both.find("[DATA]"); at != std::string::npos; at = both.find("[DATA]", at + 1)) ++headers;
    EXPECT_EQ(headers, 1u);
}

TEST(AcquireProgram, PresetsEndTheRunsByThemselves)
{
    struct Case {
        const char* name;
        int modules;
        std::string settings;
    };
    const Case cases[] = {
        {"real time", 1, "prena=1\r\ntimepreset=1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerProcess server(Acquisition(c.modules, "rate=2000\nevents=2\n", c.settings));
        HWND window = server.WaitForStartup(kStartupMs);
        ASSERT_NE(window, nullptr);
        Sleep(500);
        PostMessageA(window, WM_COMMAND, CmdStart1, 0);
        ASSERT_TRUE(WaitPublishedStates(server, c.modules, 1, kWaitMs));
        EXPECT_TRUE(WaitPublishedStates(server, c.modules, 0, kWaitMs)) << "ended without a halt";
    }
}

// Two modules in system 1, the presets set and the run started by a control file that waits for
// the run's end. Without "any preset stops all" (sysdef=0) a module's own preset ends its run (a
// time preset stops every module of the system) and the system's run ends with its last module,
// whichever that is: then the control file goes on. With "any preset stops all" a preset of
// either module stops both at once. The published records show where each module stopped.
TEST(AcquireProgram, EachModulesPresetEndsItsRunAndTheSystemsRunEndsWithTheLast)
{
    struct Case {
        const char* name;
        std::string settings;
        double realtime[2]; // where each module stops, seconds
        bool together;      // both stopped by one preset: the same time and sweeps
    };
    // About 2000 ROI counts per second on the first input of a module: two events each sweep.
    // The start of every sweep falls before the window (the model 6 module starts its sweeps at
    // the start input, first channel 1) and counts nothing.
    const Case cases[] = {
        {"time preset on B alone", "sysdef=0\r\nZM_B\r\nprena=1\r\ntimepreset=3\r\n", {3, 3}, true},
        {"ROI preset on A, time preset on B",
         "sysdef=0\r\nZM_A\r\nprena=8\r\nevpreset=2000\r\nZM_B\r\nprena=1\r\ntimepreset=3\r\n", {1, 3}, false},
        {"ROI presets on both",
         "sysdef=0\r\nZM_A\r\nprena=8\r\nevpreset=2000\r\nZM_B\r\nprena=8\r\nevpreset=4000\r\n", {1, 2}, false},
        {"any preset stops all", "sysdef=80000000\r\nZM_A\r\nprena=8\r\nevpreset=2000\r\n", {1, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerProcess server(Acquisition(2, "rate=1000\nevents=2\n" + kInsideTheRange,
                                         c.settings + "start\r\nwaitinfo 1000 run over\r\n"));
        ASSERT_NE(server.WaitForStartup(kStartupMs), nullptr);
        ASSERT_TRUE(WaitPublishedStates(server, 2, 1, kWaitMs));
        EXPECT_TRUE(WaitPublishedStates(server, 2, 0, 20000)) << "ended without a halt";
        const auto goesOn = [&] {
            const std::vector<std::string> lines = server.LogOnlyLines();
            return std::find(lines.begin(), lines.end(), "7|KORV - Info|run over") != lines.end();
        };
        EXPECT_TRUE(WaitUntil(goesOn, 5000)) << "the control file goes on after the run";
        StatusData st[2]{};
        for (int m = 0; m < 2; ++m) {
            ASSERT_TRUE(StoredStatusRecord(server.Store(), m, &st[m]));
            EXPECT_NEAR(st[m].realtime, c.realtime[m], 0.25) << m;
        }
        if (c.together) {
            EXPECT_NEAR(st[0].realtime, st[1].realtime, 0.1);
            EXPECT_NEAR(st[0].sweeps, st[1].sweeps, 100);
        }
    }
}

namespace {

StatusData Published(const ServerProcess& server, int s)
{
    StatusData st{};
    StoredStatusRecord(server.Store(), s, &st);
    return st;
}

} // namespace

// Erase of spectrum 0 alone (Action > Erase, WM_COMMAND 154 with lParam 0) in the middle of a run
// with a list file: the spectrum and the module's sweeps start again from 0, the run goes on at
// its rate until its preset, and the list file holds every word the server read, which are the
// sweeps of the whole preset (EraseMidRunProgram_ut counts them exactly).
TEST(AcquireProgram, EraseOfTheFirstSpectrumDuringARunLetsTheRunGoOn)
{
    constexpr double kRate = 1000;
    const struct {
        const char* name;
        std::string settings;
        double sweeps; // of the whole run
    } cases[] = {
        {"time preset", "prena=1\r\ntimepreset=3\r\n", 3 * kRate},
        {"sweep preset", "prena=4\r\nswpreset=3000\r\n", 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerProcess server(Acquisition(1, "rate=1000\nevents=2\n" + kInsideTheRange, c.settings));
        HWND window = server.WaitForStartup(kStartupMs);
        ASSERT_NE(window, nullptr);
        Sleep(500);
        PostMessageA(window, WM_COMMAND, CmdStart1, 0);
        ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
        ASSERT_TRUE(WaitUntil([&] { return Published(server, 0).sweeps > 1000; }, 10000));
        const StatusData atErase = Published(server, 0);
        const double before = atErase.sweeps;
        PostMessageA(window, WM_COMMAND, CmdErase1, 0);
        // Cleared, then rising again while the module still runs.
        EXPECT_TRUE(WaitUntil([&] { return Published(server, 0).sweeps < before / 2; }, 5000)) << "erased";
        Sleep(400);
        const StatusData early = Published(server, 0);
        EXPECT_EQ(early.state, 1u);
        EXPECT_TRUE(WaitUntil([&] { return Published(server, 0).sweeps > early.sweeps + 200; }, 5000)) << "goes on";
        EXPECT_LT(early.totalsum, atErase.totalsum);
        ASSERT_TRUE(WaitPublishedStates(server, 1, 0, 20000)) << "ended by its preset";
        const StatusData end = Published(server, 0);
        EXPECT_NEAR(end.sweeps, c.sweeps - before, 0.1 * c.sweeps);

        FerroxControlBlock control{};
        ASSERT_TRUE(ReadSimulationControl(server.ControlBlock(), &control));
        const FerroxModuleControl& sim = control.Module[0];
        const std::string text = ReadWholeFile(ListName(server, 1, 0));
        const size_t words = DataBytes(text) / WordWidth(text);
        // Nothing the server read is missing, the trailer's counter words follow.
        EXPECT_GE(words, sim.WordsRead);
        EXPECT_LE(words, sim.WordsRead + 9);
        EXPECT_EQ(sim.WordsDropped, 0u);
        // The sweeps of the whole run.
        const double starts = static_cast<double>(StartMarkers(text));
        EXPECT_NEAR(starts, c.sweeps, 0.05 * c.sweeps);
        EXPECT_LE(static_cast<double>(sim.Sweeps) - starts, 0.05 * c.sweeps);
        EXPECT_LE(static_cast<double>(sim.WordsStored - sim.WordsRead), 0.05 * static_cast<double>(sim.WordsStored));
    }
}

namespace {

// Starts system 1 of a server, lets it acquire for 1.5 s and halts it.
void AcquireBriefly(const ServerProcess& server)
{
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);
    Sleep(500);
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    Sleep(1500);
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs));
}

} // namespace

// Derived spectra filled by a live run, checked against the input spectra they come from. Each
// sweep brings exactly one event on every input, so each sweep is one slot with both sources:
// the copy equals its source channel by channel, the sum and the difference have the sources'
// first moments, and the map's margins are the sources compressed to its columns and rows.
TEST(AcquireProgram, DerivedSpectraAgreeWithTheirSourcesAfterALiveRun)
{
    constexpr size_t kRange = 4096;
    // Inputs 2 and 3 (spectra 1 and 2) are the sources.
    // The derived spectra come from module A's settings file, read while the server starts.
    ServerRun run = Acquisition(1, "rate=2000\ncounts=fixed\nevents=1\n" + kInsideTheRange);
    run.files.push_back({"VEROR.set", "[SUM0] sum\r\nrange=8192\r\nactive=5\r\nparam=80028001\r\n"
                                      "[DIF1] dif\r\nrange=8192\r\nactive=6\r\nparam=80028001\r\n"
                                      "[COP2] cop\r\nrange=4096\r\nactive=8\r\nparam=80028001\r\n"
                                      "[MAP3] map\r\nrange=4096\r\nactive=3\r\nparam=80028001\r\nxdim=64\r\n"});
    ServerProcess server(run);
    ASSERT_NO_FATAL_FAILURE(AcquireBriefly(server));
    ASSERT_GE(CountsSum(11), 0) << "the settings file's derived spectra exist";

    const std::vector<uint32_t> x = Counts(1, kRange);
    const std::vector<uint32_t> y = Counts(2, kRange);
    const std::vector<uint32_t> sum = Counts(8, 2 * kRange);
    const std::vector<uint32_t> dif = Counts(9, 2 * kRange);
    const std::vector<uint32_t> cop = Counts(10, kRange);
    const std::vector<uint32_t> map = Counts(11, kRange);
    ASSERT_FALSE(x.empty() || y.empty() || sum.empty() || dif.empty() || cop.empty() || map.empty());
    auto total = [](const std::vector<uint32_t>& v) {
        uint64_t t = 0;
        for (uint32_t c : v) t += c;
        return t;
    };
    auto moment = [](const std::vector<uint32_t>& v) {
        uint64_t t = 0;
        for (size_t c = 0; c < v.size(); ++c) t += c * v[c];
        return t;
    };
    const uint64_t n = total(x);
    EXPECT_GT(n, 100u);
    EXPECT_EQ(total(y), n);
    EXPECT_EQ(cop, x);
    EXPECT_EQ(total(sum), n);
    EXPECT_EQ(moment(sum), moment(x) + moment(y));
    // x - 1 + R - y with R the range of the module's first input spectrum.
    EXPECT_EQ(total(dif), n);
    EXPECT_EQ(moment(dif) + moment(y), moment(x) + n * (kRange - 1));
    // xdim 64 over 4096 channels: x and y are both compressed by 64 (shift 6), rows y, columns x.
    std::vector<uint64_t> columns(64), rows(64), xc(64), yc(64);
    for (size_t c = 0; c < kRange; ++c) {
        columns[c % 64] += map[c];
        rows[c / 64] += map[c];
        xc[c >> 6] += x[c];
        yc[c >> 6] += y[c];
    }
    EXPECT_EQ(columns, xc);
    EXPECT_EQ(rows, yc);
}

// A sum and a difference with no copy or map beside them: their values are matched per sweep
// all the same, so the data carry the sweep counter and each counts once per sweep. The start of
// a second run (into a list file of the next number) erases them with the input spectra.
TEST(AcquireProgram, ASumAndADifferenceAloneCountOncePerSweep)
{
    ServerRun run = Acquisition(1, "rate=2000\ncounts=fixed\nevents=1\n" + kInsideTheRange, "autoinc=1\r\n");
    run.files.push_back({"VEROR.set", "[SUM0] sum\r\nrange=8192\r\nactive=5\r\nparam=80028001\r\n"
                                      "[DIF1] dif\r\nrange=8192\r\nactive=6\r\nparam=80028001\r\n"});
    ServerProcess server(run);
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        ASSERT_NO_FATAL_FAILURE(AcquireBriefly(server));
        const double sweeps = CountsSum(1);
        EXPECT_GT(sweeps, 100);
        EXPECT_EQ(CountsSum(8), sweeps);
        EXPECT_EQ(CountsSum(9), sweeps);
    }
}

// A start that does not begin leaves the last run as it was: its list file in a folder that does
// not exist ("Cannot open file ..."), or the last run's list file that the user does not want
// overwritten. The counts, the published times, sweeps and totals and the start time in the
// comment stay; the message says why; a start with a list file it may write then runs.
TEST(AcquireProgram, AStartThatDoesNotBeginKeepsTheLastRun)
{
    ServerProcess server(Acquisition(1, "rate=1000\nevents=2\n" + kInsideTheRange));
    ASSERT_NO_FATAL_FAILURE(AcquireBriefly(server));
    HWND window = server.WaitForWindow(kStartupMs);
    NearControlClient client(window);
    ASSERT_TRUE(client.WaitForSection(kStartupMs));
    const double counts = CountsSum(0);
    const StatusData last = Published(server, 0);
    const std::string stamp = CommentLine0(0);
    ASSERT_GT(counts, 0);
    ASSERT_GT(last.sweeps, 0);
    const struct {
        const char* name;
        const char* lumname;
        std::string why;
    } cases[] = {
        {"no such folder", "lumname=nodir\\RUNB.lum", "7|KORV - Info|Cannot open file nodir\\RUNB.lst"},
        {"overwrite declined", "lumname=RUN005.lum", "1|KORV Server|Overwrite existing File RUN005.lst?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(client.Run(c.lumname).reply, "OK");
        PostMessageA(window, WM_COMMAND, CmdStart1, 0);
        const auto told = [&] {
            std::vector<std::string> lines = server.UiLog();
            const std::vector<std::string> logged = server.LogOnlyLines();
            lines.insert(lines.end(), logged.begin(), logged.end());
            return std::find(lines.begin(), lines.end(), c.why) != lines.end();
        };
        EXPECT_TRUE(WaitUntil(told, 10000)) << c.why;
        // The start has ended when the server takes a setting again (its message lets none in).
        EXPECT_EQ(client.RunWhenFree("roimin=0").reply, "OK");
        const StatusData now = Published(server, 0);
        EXPECT_EQ(now.state, 0u);
        EXPECT_EQ(now.realtime, last.realtime);
        EXPECT_EQ(now.sweeps, last.sweeps);
        EXPECT_EQ(now.totalsum, last.totalsum);
        EXPECT_EQ(CountsSum(0), counts);
        EXPECT_EQ(CommentLine0(0), stamp);
    }
    EXPECT_EQ(client.Run("lumname=RUN006.lum").reply, "OK");
    ASSERT_NO_FATAL_FAILURE(AcquireBriefly(server));
    EXPECT_NE(CommentLine0(0), stamp);
    EXPECT_NE(ReadWholeFile(server.Folder() + "RUN006.lst").find("[DATA]"), std::string::npos);
}

// "caldelay" runs module A's own delay calibration, which has ended when the line returns: a
// control file goes on with its next line. While module A measures, or waits for the GO-Line with
// its readout threads already running, it begins no calibration, says why, and the run or the
// wait goes on.
TEST(AcquireProgram, CaldelayReportsWhatItDidAndAControlFileGoesOnAfterIt)
{
    ServerProcess server(Acquisition(1, "rate=1000\n", "caldelay\r\nwaitinfo 1000 went on\r\n"));
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);
    const auto count = [&](const std::string& line) {
        const std::vector<std::string> lines = server.LogOnlyLines();
        return std::count(lines.begin(), lines.end(), line);
    };
    const auto logged = [&](const std::string& line, long times = 1) {
        return WaitUntil([&] { return count(line) >= times; }, 10000);
    };
    EXPECT_TRUE(logged("7|KORV - Info|went on"));
    NearControlClient client(window);
    ASSERT_TRUE(client.WaitForSection(kStartupMs));
    // Taken once the file's message has closed.
    EXPECT_EQ(client.RunWhenFree("caldelay").reply, "OK");
    const std::string refusal = "7|KORV - Info|Measurement is running! Please stop first!";
    const struct {
        const char* what;
        const char* digio;
        const char* lumname; // a list file of its own: no question whether to overwrite one
        uint32_t state;
    } busy[] = {
        {"module A measures", "digio=0", "lumname=RUN006.lum", 1},
        // The start prepares the module and its readout threads, which poll for the line.
        {"module A waits for the GO-Line", "digio=10", "lumname=RUN007.lum", 0},
    };
    for (const auto& b : busy) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(client.RunWhenFree(b.digio).reply, "OK");
        EXPECT_EQ(client.RunWhenFree(b.lumname).reply, "OK");
        const long before = count(refusal);
        PostMessageA(window, WM_COMMAND, CmdStart1, 0);
        if (b.state == 1) {
            ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
        } else {
            ASSERT_TRUE(logged("7|KORV - Info|Now waiting for trigger"));
        }
        Sleep(1000);
        const double sweeps = Published(server, 0).sweeps;
        const NearControlClient::Answer a = client.RunWhenFree("caldelay");
        EXPECT_TRUE(a.answered);
        EXPECT_EQ(a.reply, "failed\n") << "no calibration";
        EXPECT_TRUE(logged(refusal, before + 1));
        if (b.state == 1) {
            EXPECT_TRUE(WaitUntil([&] { return Published(server, 0).sweeps > sweeps + 200; }, 5000)) << "the run goes on";
        }
        EXPECT_EQ(Published(server, 0).state, b.state);
        // Sent: the halt has been handled when it returns (the wait's threads ended).
        DWORD_PTR halted = 0;
        EXPECT_NE(SendMessageTimeoutA(window, WM_COMMAND, CmdHalt1, 0, SMTO_NORMAL, kWaitMs, &halted), 0);
        EXPECT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs));
    }
    // Idle again, with the GO-Line's start off: the calibration runs.
    EXPECT_EQ(client.RunWhenFree("digio=0").reply, "OK");
    EXPECT_EQ(client.RunWhenFree("caldelay").reply, "OK");
}

// A scripted run as tools/run.sh makes it (/exitafter=, /run=): the control file waits only for
// a run that began. Run a second time, its list file exists and "Overwrite existing File ...?"
// is answered No; with a list file in a folder that does not exist the file cannot be opened:
// either way the file goes on to its "exit" long before the time limit, and the UI log holds the
// message and a note why. A file that still waits (here for the GO-Line) when the time limit
// ends the server is named in a note.
TEST(AcquireProgram, AScriptedRunWaitsOnlyForARunThatBegan)
{
    constexpr int kLimitMs = 40000;
    const char kWentOn[] = "8|KORV Server|start without run: command 109 of the control file setup.ctl began no run; "
                           "the file goes on";
    const struct {
        const char* name;
        std::string lines;
        int exitAfterMs;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> ui;
        std::vector<std::string> logOnly;
    } cases[] = {
        {"list file exists", "lumname=RUN001.lum\r\n", kLimitMs, {{"RUN001.lst", "an earlier run\n"}},
         {"1|KORV Server|Overwrite existing File RUN001.lst?"}, {kWentOn}},
        {"no such folder", "lumname=nodir\\RUNB.lum\r\n", kLimitMs, {}, {},
         {"7|KORV - Info|Cannot open file nodir\\RUNB.lst", kWentOn}},
        {"waits for the GO-Line", "lumname=RUN002.lum\r\ndigio=10\r\n", 3000, {}, {},
         {"7|KORV - Info|Now waiting for trigger", "8|KORV Server|time limit: /exitafter=3000 ends the server",
          "8|KORV Server|control file unfinished: setup.ctl still waited for the end of a run"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerRun run = Acquisition(1, "rate=1000\n", c.lines + "prena=1\r\ntimepreset=1\r\nstart\r\nexit\r\n");
        run.arguments = "/exitafter=" + std::to_string(c.exitAfterMs) + " " + run.arguments;
        run.files.insert(run.files.end(), c.files.begin(), c.files.end());
        ServerProcess server(run);
        DWORD code = 1;
        ASSERT_TRUE(server.WaitExit(20000, &code)) << "the time limit would have ended it";
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(server.UiLog(), c.ui);
        EXPECT_EQ(server.LogOnlyLines(), c.logOnly);
        for (const auto& [name, bytes] : c.files) EXPECT_EQ(ReadWholeFile(server.Folder() + name), bytes);
    }
}
