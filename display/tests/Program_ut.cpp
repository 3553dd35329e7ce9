// VORLIX.EXE run as a user runs it, against the test process as its server: the start-up
// failure paths with their messages and exit codes, the frame and its displays, the value
// request made the way the server makes it, and the server's notifications across processes.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "DisplayTestSupport.h"
#include "InProcessServer.h"
#include "Messages.h"
#include "RovudTestSupport.h"

namespace {

using namespace vorlix_test;
namespace fs = std::filesystem;

constexpr char kIni[] = "[KORV]\r\nsystems=1\r\nreplver=1\r\n";

std::vector<uint32_t> Ramp(size_t n, uint32_t step = 1)
{
    std::vector<uint32_t> c(n);
    for (size_t i = 0; i < n; ++i) c[i] = static_cast<uint32_t>(i * step);
    return c;
}

// VORLIX.EXE in the test's working folder; message boxes answered with OK and logged.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        log_ = folder_.path() + "\\ui.log";
        SetEnvironmentVariableA("KORV_UI_AUTO", "1");
        SetEnvironmentVariableA("KORV_UI_LOG", log_.c_str());
    }
    void TearDown() override
    {
        SetEnvironmentVariableA("KORV_UI_AUTO", nullptr);
        SetEnvironmentVariableA("KORV_UI_LOG", nullptr);
    }
    bool Start(const std::string& program = rovud_test::ProgramFolder() + "\\VORLIX.exe")
    {
        return program_.Start(program, "/device=KORV");
    }
    // Waits (pumping) for the program's end; its exit code, or -1 when it did not end.
    int ExitCode(DWORD ms = 30000)
    {
        return program_.WaitPumping(ms) ? static_cast<int>(program_.ExitCode()) : -1;
    }
    HWND WaitForFrame()
    {
        HWND frame = nullptr;
        PumpUntil([&] { return (frame = FindWindowA("zekframe-KORV", nullptr)) != nullptr; }, 30000);
        return frame;
    }
    std::vector<std::string> Log() const
    {
        std::ifstream f(log_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(f, line);) lines.push_back(line);
        return lines;
    }
    // The titles of the visible display windows, sorted. The list is taken in one go: a walk
    // along the window order would meet windows twice while the program tiles them.
    static std::vector<std::string> DisplayTitles(HWND frame)
    {
        struct Found {
            HWND client;
            std::set<HWND> windows;
        } found{FindWindowExA(frame, nullptr, "qevclient", nullptr), {}};
        EnumChildWindows(
            found.client,
            [](HWND w, LPARAM p) {
                auto* f = reinterpret_cast<Found*>(p);
                char cls[32] = {};
                GetClassNameA(w, cls, sizeof cls);
                if (GetParent(w) == f->client && std::string(cls) == "qevchild" && IsWindowVisible(w))
                    f->windows.insert(w);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        std::vector<std::string> titles;
        for (HWND w : found.windows) titles.push_back(WindowText(w));
        std::sort(titles.begin(), titles.end());
        return titles;
    }
    void Close(HWND frame)
    {
        PostMessageA(frame, WM_CLOSE, 0, 0);
        EXPECT_EQ(ExitCode(), 0);
    }

    WorkFolder folder_{"", kIni};
    std::string log_;
    rovud_test::ChildProcess program_;
};

TEST_F(ProgramTest, WithoutAServerTheProgramSaysSoAndEnds)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_EQ(Log(), std::vector<std::string>{"1|VORLIX|Please start KORV Server program first!"});
}

TEST_F(ProgramTest, WithoutTheDataExchangeLibraryTheProgramSaysSoAndEnds)
{
    // The program alone with its tool bar library, as installed without ROVUD.DLL.
    const fs::path bin = rovud_test::ProgramFolder();
    const fs::path alone = fs::path(folder_.path()) / "alone";
    fs::create_directories(alone);
    fs::copy_file(bin / "VORLIX.exe", alone / "VORLIX.exe");
    fs::copy_file(bin / "BRELO.dll", alone / "BRELO.dll");
    InProcessServer server;
    ASSERT_TRUE(Start((alone / "VORLIX.exe").string()));
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_EQ(Log(), std::vector<std::string>{"1|VORLIX|Can't load library 'ROVUD.DLL'!"});
    EXPECT_EQ(FindWindowA("zekframe-KORV", nullptr), nullptr);
}

TEST_F(ProgramTest, ASecondInstanceEndsAtOnceWithoutAWord)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "zekframe-KORV";
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND first = CreateWindowA("zekframe-KORV", "VORLIX - KORV", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               wc.hInstance, nullptr);
    InProcessServer server;
    ASSERT_TRUE(Start());
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_TRUE(Log().empty());
    DestroyWindow(first);
    UnregisterClassA("zekframe-KORV", wc.hInstance);
}

TEST_F(ProgramTest, AServerWithoutSpectraLeavesTheFrameWithoutDisplays)
{
    InProcessServer server;
    FixtureLayout l;
    l.spectra = {{0, 1024, 0, 0, "off", Ramp(1024)}};
    server.Publish(l);
    ASSERT_TRUE(Start());
    HWND frame = WaitForFrame();
    ASSERT_NE(frame, nullptr);
    PumpUntil([&] { return !Log().empty(); }, 10000);
    EXPECT_EQ(Log().front(), "1|VORLIX|No Data for VORLIX! (Check Server)");
    EXPECT_TRUE(DisplayTitles(frame).empty());
    Close(frame);
    EXPECT_EQ(Log().back(), "5||VORLIX.HLP");
}

TEST_F(ProgramTest, DisplaysValueRequestsAndTheServersNotices)
{
    InProcessServer server;
    FixtureLayout l;
    l.nbase = 4;
    l.nused = 4;
    l.spectra = {{0, 2048, 1, 0, "Start A", Ramp(2048, 3)}, {2, 512, 1, 0, "", Ramp(512)}};
    server.Publish(l);
    ASSERT_TRUE(Start());
    HWND frame = WaitForFrame();
    ASSERT_NE(frame, nullptr);
    PumpUntil([&] { return DisplayTitles(frame).size() == 2; }, 20000);
    EXPECT_EQ(WindowText(frame), "VORLIX - KORV");
    EXPECT_EQ(DisplayTitles(frame), (std::vector<std::string>{"Start A (3)", "ZM_A3 (2)"}));
    // The value request as the server makes it: through GetSVal of the data-exchange library.
    EXPECT_EQ(server.api.GetSVal(3, 1000), 3000);
    EXPECT_EQ(server.api.GetSVal(3, -1), 2048);
    EXPECT_EQ(server.api.GetSVal(2, 511), 511);
    EXPECT_EQ(server.api.GetSVal(2, 512), 0);
    EXPECT_EQ(server.api.GetSVal(4, 0), 0);

    // 160 is sent before the sections go: when the send returns, the program holds none of
    // them, so the names are free for sections of another size.
    const UINT status = RegisterWindowMessageA(kStatusMessageName);
    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutA(frame, status, StatusSectionsGoing, 0, SMTO_ABORTIFHUNG, 10000, &answer), 0);
    server.CloseSections();
    for (const char* format : {kCountsSectionFmt, kTextSectionFmt, kValueSectionFmt, kRoiSectionFmt}) {
        char name[64];
        std::snprintf(name, sizeof name, format, 0);
        HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, name);
        ASSERT_NE(h, nullptr);
        EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << name;
        CloseHandle(h);
    }
    EXPECT_TRUE(DisplayTitles(frame).empty());

    // A new layout, announced as the server announces it.
    FixtureLayout next;
    next.nbase = 8;
    next.nused = 8;
    for (int s = 0; s < 3; ++s) next.spectra.push_back({s, 100, 1, 0, "N" + std::to_string(s), Ramp(100)});
    server.Publish(next);
    PostMessageA(HWND_BROADCAST, status, StatusLayoutChanged, 0);
    PostMessageA(HWND_BROADCAST, status, StatusChanged, 0);
    PumpUntil([&] { return DisplayTitles(frame).size() == 3; }, 20000);
    EXPECT_EQ(DisplayTitles(frame), (std::vector<std::string>{"N0 (5)", "N1 (4)", "N2 (3)"}));
    EXPECT_EQ(server.api.GetSVal(5, 42), 42);
    Close(frame);
    // Closing quits the help file; nothing else asked the user.
    EXPECT_EQ(Log(), std::vector<std::string>{"5||VORLIX.HLP"});
}

} // namespace
