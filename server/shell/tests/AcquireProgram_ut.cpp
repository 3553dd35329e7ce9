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
#include "Messages.h"
#include "Rovud.h"
#include "RovudBind.h"
#include "ServerTestKit.h"
#include "SpectrumSections.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 60000;
constexpr int kInputs = 8;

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

// The published state words of the modules' first spectra (another process's view).
std::vector<uint32_t> States(const std::string& store, int modules)
{
    std::vector<uint32_t> out;
    SetEnvironmentVariableA("ROVUD_STORE", store.c_str());
    RovudApi api{};
    HMODULE library = LoadRovud(&api);
    SetEnvironmentVariableA("ROVUD_STORE", nullptr);
    if (!library) return out;
    for (int m = 0; api.GetStatusData && m < modules; ++m) {
        StatusData st{};
        api.GetStatusData(&st, m);
        out.push_back(st.state);
    }
    FreeLibrary(library);
    return out;
}

bool WaitStates(const ServerProcess& server, int modules, uint32_t state, int timeoutMs)
{
    const ULONGLONG start = GetTickCount64();
    do {
        const std::vector<uint32_t> s = States(server.Store(), modules);
        if (static_cast<int>(s.size()) == modules &&
            std::all_of(s.begin(), s.end(), [&](uint32_t v) { return v == state; }))
            return true;
        Sleep(100);
    } while (GetTickCount64() - start < static_cast<ULONGLONG>(timeoutMs));
    return false;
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

// Bytes of event words in a list file: behind the header's "[DATA]" line.
size_t DataBytes(const std::string& text)
{
    const size_t data = text.find("[DATA]");
    if (data == std::string::npos) return 0;
    const size_t body = text.find('\n', data);
    return body == std::string::npos ? 0 : text.size() - body - 1;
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
    ASSERT_TRUE(WaitStates(server, modules, 1, kWaitMs));
    for (int m = 0; m < modules; ++m)
        EXPECT_NE(ReadWholeFile(ListName(server, modules, m)).find("[DATA]"), std::string::npos);
    // Counts rise while it runs.
    const ULONGLONG start = GetTickCount64();
    while (CountsSum(0) <= 0 && GetTickCount64() - start < 10000) Sleep(100);
    EXPECT_GT(CountsSum(0), 0);
    const std::string stamp = CommentLine0(0);
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    ASSERT_TRUE(WaitStates(server, modules, 0, kWaitMs));
    EXPECT_TRUE(listener.WaitFor("KORVStatus 162 1", 5000));
    // The stop time behind the start stamp.
    const std::string line = CommentLine0(0);
    EXPECT_EQ(line.substr(0, 23), stamp.substr(0, 23));
    EXPECT_EQ(line.substr(23, 3), " - ");

    FerroxControlBlock control{};
    ASSERT_TRUE(ReadSimulationControl(server.ControlBlock(), &control));
    for (int m = 0; m < modules; ++m) {
        SCOPED_TRACE(m);
        const FerroxModuleControl& c = control.Module[m];
        const std::string text = ReadWholeFile(ListName(server, modules, m));
        const size_t patch = text.find("time_patch=");
        const unsigned long code =
            patch == std::string::npos ? 1 : std::strtoul(text.c_str() + patch + 11, nullptr, 16);
        const size_t width = (code & 1) ? 8 : 4;
        // Every word read is in the list file, followed by the trailer's counter words.
        const size_t words = DataBytes(text) / width;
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
    ASSERT_TRUE(WaitStates(server, 1, 1, kWaitMs));
    Sleep(500);
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    ASSERT_TRUE(WaitStates(server, 1, 0, kWaitMs));
    const std::string first = ReadWholeFile(ListName(server, 1, 0));
    PostMessageA(window, WM_COMMAND, CmdContinue1, 0);
    ASSERT_TRUE(WaitStates(server, 1, 1, kWaitMs));
    Sleep(300);
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    ASSERT_TRUE(WaitStates(server, 1, 0, kWaitMs));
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
        ASSERT_TRUE(WaitStates(server, c.modules, 1, kWaitMs));
        EXPECT_TRUE(WaitStates(server, c.modules, 0, kWaitMs)) << "ended without a halt";
    }
}
