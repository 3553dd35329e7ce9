// korv.exe as a user starts it: under Wine with the simulated modules, each run in a folder
// of its own with its KORV.INI, simulation and logs (ServerTestKit).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FerroxSimControl.h"
#include "Messages.h"
#include "ServerTestKit.h"
#include "SpectrumSections.h"

namespace {

constexpr int kStartMs = 20000;
constexpr int kEndMs = 30000;

int Find(const std::vector<std::string>& lines, const std::string& line, int from = 0)
{
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i)
        if (lines[i] == line) return i;
    return -1;
}

int Count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

int FindLast(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
    return -1;
}

// The simulation's view of module m: opened by the server?
bool SimulatedModuleOpen(const std::string& control, int m)
{
    HANDLE map = OpenFileMappingA(FILE_MAP_READ, FALSE, control.c_str());
    if (!map) return false;
    auto* block = static_cast<const FerroxControlBlock*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0));
    const bool open = block && block->Magic == kFerroxControlMagic && block->Module[m].Opened == 1;
    if (block) UnmapViewOfFile(block);
    CloseHandle(map);
    return open;
}

std::string Modules(int n)
{
    return "devices=" + std::to_string(n) + "\n";
}

// Offset and factor of the calibrations of spectra 0 to 7 as another process reads them.
std::vector<std::vector<double>> Calibrations()
{
    std::vector<std::vector<double>> out;
    for (int s = 0; s < 8; ++s) {
        const std::vector<double> v = SpectrumValuesOf(s);
        out.push_back(v.empty() ? std::vector<double>{} : std::vector<double>{v[SpectrumValue::caloff], v[SpectrumValue::calfact]});
    }
    return out;
}

// The section heads, the first channel and the calibration lines of a settings file.
std::vector<std::string> CalibrationLines(const std::string& text)
{
    std::vector<std::string> out;
    std::string line;
    for (char c : text + "\n") {
        if (c == '\r') continue;
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line.rfind("[", 0) == 0 || line.rfind("cal", 0) == 0 || line.rfind("fstchan=", 0) == 0) out.push_back(line);
        line.clear();
    }
    return out;
}

} // namespace

// Start-up without KORV.INI (the built-in single module) and with two modules: the window,
// the libraries, the publication before the display program is asked for, and the release in
// its order at the scripted end.
TEST(ServerProgram, StartsWithTheSimulatedModulesAndEndsCleanlyAtTheTimeGiven)
{
    const struct {
        std::string ini;
        int modules;
        std::string simulation;
    } cases[] = {
        // Without KORV.INI the module must be what the built-in values say (model 4 at speed
        // code 3, eight inputs): a key that differs could not be rewritten.
        {"", 1, "devices=1\nmodel=4\ncaps=0x0AC30000\n"},
        {Modules(2), 2, Modules(2)},
    };
    for (const auto& c : cases) {
        const int modules = c.modules;
        SCOPED_TRACE(modules);
        ServerRun run;
        run.ini = c.ini;
        run.simulation = c.simulation;
        run.arguments = "/exitafter=1500";
        ServerProcess server(run);
        ASSERT_TRUE(server.Started());
        HWND window = server.WaitForWindow(kStartMs);
        ASSERT_NE(window, nullptr);
        char title[32];
        GetWindowTextA(window, title, sizeof title);
        EXPECT_STREQ(title, "KORV Server");
        EXPECT_NE(GetMenu(window), nullptr);
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }, 5000));
        for (int m = 0; m < modules; ++m)
            EXPECT_TRUE(WaitUntil([&] { return SimulatedModuleOpen(server.ControlBlock(), m); }, 5000)) << m;

        DWORD code = 1;
        ASSERT_TRUE(server.WaitExit(kEndMs, &code));
        EXPECT_EQ(code, 0u);
        EXPECT_TRUE(server.UiLog().empty());

        const auto log = server.RovudLog();
        // Every record stored before the display program is started; the frame's absence makes
        // the menu command 40001 start it once more.
        const int clientExec = Find(log, "ClientExec");
        ASSERT_GE(clientExec, 0);
        EXPECT_EQ(Count(log, "ClientExec"), 2);
        for (const char* stored : {"StoreDefData", "StoreCDefData", "StoreDatSetting", "StoreReplaySetting"})
            EXPECT_LT(FindLast(std::vector<std::string>(log.begin(), log.begin() + clientExec), stored), clientExec)
                << stored;
        // The built-in eight input spectra, or eight per module of KORV.INI.
        EXPECT_GE(Find(log, "StoreSettingData 7 range=4096"), 0);
        EXPECT_EQ(Find(log, "StoreSettingData 15 range=4096") >= 0, modules == 2);
        EXPECT_GE(Find(log, "StoreSettingData 0 range=4096"), 0);
        EXPECT_LT(Find(log, "StoreSettingData 0 range=4096"), clientExec);
        for (int m = 0; m < modules; ++m)
            EXPECT_GE(FindLast(std::vector<std::string>(log.begin(), log.begin() + clientExec),
                               "StoreTAVSetting " + std::to_string(m)),
                      0);
        // The end: the clients released, the modules' first spectra gone (last first), the
        // library freed last.
        const int destroy = Find(log, "DestroyClient");
        ASSERT_GE(destroy, 0);
        std::vector<std::string> tail(log.begin() + destroy, log.end());
        std::vector<std::string> expected = {"DestroyClient"};
        for (int s = modules - 1; s >= 0; --s) expected.push_back("StoreSettingData " + std::to_string(s) + " range=0");
        expected.push_back("unload");
        EXPECT_EQ(tail, expected);
    }
}

TEST(ServerProgram, ASecondServerEndsAtOnceAndTheFirstKeepsWorking)
{
    ServerRun run;
    run.uiAnswer = "7"; // "Save Settings ?": No
    ServerProcess first(run);
    HWND window = first.WaitForStartup(kStartMs);
    ASSERT_NE(window, nullptr);

    ServerProcess second(run);
    DWORD code = 1;
    ASSERT_TRUE(second.WaitExit(10000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(second.RovudLog().empty());
    EXPECT_TRUE(second.UiLog().empty());

    DWORD_PTR result;
    EXPECT_TRUE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result));
    PostMessageA(window, WM_COMMAND, CmdExit, 0);
    ASSERT_TRUE(first.WaitExit(kEndMs, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(first.UiLog(), (std::vector<std::string>{"1|KORV Server|Save Settings ?"}));
    EXPECT_EQ(first.RovudLog().back(), "unload");
}

TEST(ServerProgram, AMissingLibraryIsNamed)
{
    const struct {
        const char* library;
        const char* message;
        bool ends; // the start-up ends; otherwise the server runs without modules
        std::vector<std::string> rovudLog; // when it ends
    } cases[] = {
        {"ROVUD.dll", "1|KORV Server|ROVUD.DLL not found", true, {}},
        // The data-exchange library is freed again before anything was stored.
        {"KORVROI.dll", "1|KORV Server|KORVROI.DLL not found", true, {"unload"}},
        {"ferrox.dll", "1|KORV Server|ferrox.dll not found", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        ServerRun run;
        run.omit = {c.library};
        run.arguments = "/exitafter=200";
        ServerProcess server(run);
        InfoWatcher watcher(server.Pid(), InfoWatcher::Press::Ok);
        DWORD code = 1;
        ASSERT_TRUE(server.WaitExit(kEndMs, &code));
        EXPECT_EQ(code, 0u);
        const auto ui = server.UiLog();
        ASSERT_FALSE(ui.empty());
        EXPECT_EQ(ui[0], c.message);
        const auto log = server.RovudLog();
        if (c.ends) {
            EXPECT_EQ(log, c.rovudLog);
        } else {
            EXPECT_EQ(watcher.Texts(), (std::vector<std::string>{"KORV A not found or device driver not installed!"}));
            EXPECT_EQ(log.back(), "unload");
        }
    }
}

TEST(ServerProgram, ModulesThatDoNotAnswerAreNamedInAMessageThatClosesByItself)
{
    ServerRun run;
    run.ini = Modules(2);
    run.simulation = Modules(0);
    run.arguments = "/exitafter=200";
    ServerProcess server(run);
    InfoWatcher watcher(server.Pid());
    ASSERT_TRUE(watcher.WaitForText("KORV A B not found or device driver not installed!", kStartMs));
    const ULONGLONG shown = GetTickCount64();
    EXPECT_TRUE(watcher.WaitUntilNoneShown(8000));
    const ULONGLONG open = GetTickCount64() - shown;
    EXPECT_GE(open, 3000u);
    DWORD code = 1;
    ASSERT_TRUE(server.WaitExit(kEndMs, &code));
    EXPECT_EQ(code, 0u);
    // The display program is started all the same, but only once: no menu command 40001.
    EXPECT_EQ(Count(server.RovudLog(), "ClientExec"), 1);
}

TEST(ServerProgram, CloseAsksWhetherToSaveTheSettings)
{
    for (const char* answer : {"6", "7"}) {
        SCOPED_TRACE(answer);
        ServerRun run;
        run.uiAnswer = answer;
        // A bad option is named and ignored; the rest is the settings-file name.
        run.arguments = "/exitafter=soon run7A.set";
        ServerProcess server(run);
        HWND window = server.WaitForStartup(kStartMs);
        ASSERT_NE(window, nullptr);
        PostMessageA(window, WM_CLOSE, 0, 0);
        DWORD code = 1;
        ASSERT_TRUE(server.WaitExit(kEndMs, &code));
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(server.UiLog(), (std::vector<std::string>{
                                      "1|KORV Server|The option /exitafter=soon needs a number; it is ignored.",
                                      "1|KORV Server|Save Settings ?"}));
        const bool saved = GetFileAttributesA((server.Folder() + "run7A.SET").c_str()) != INVALID_FILE_ATTRIBUTES;
        EXPECT_EQ(saved, answer[0] == '6');
    }
}

TEST(ServerProgram, TheDisplayProgramIsNotStartedAgainWhileItsFrameExistsAndTheRatemeterIsClosed)
{
    PeerWindow frame(kFrameClass);
    PeerWindow ratemeter(kScalerClass);
    ServerRun run;
    run.arguments = "/exitafter=1000";
    ServerProcess server(run);
    DWORD code = 1;
    ASSERT_TRUE(server.WaitExit(kEndMs, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Count(server.RovudLog(), "ClientExec"), 1);
    // Never asked to bring the server to the front: no message was shown.
    for (const std::string& line : frame.Log()) EXPECT_NE(line, "WM_COMMAND 1090 0");
    EXPECT_EQ(Count(ratemeter.Log(), "WM_COMMAND 2 0"), 1);
}

// A user's calibration of A2 (50 + 0.5 x channel keV, set by a control file) saved with the
// settings at the close comes back the same at the next start, and so do the first channel and
// every other spectrum's calibration: the values another process reads, and the settings saved
// again after the restart.
TEST(ServerProgram, CalibrationsSavedWithTheSettingsComeBackTheSameAfterARestart)
{
    ServerRun run;
    run.uiAnswer = "6"; // "Save Settings ?": Yes
    run.files = {{"calib.ctl", "[CHN2]\r\ncaloff=50\r\ncalfact=0.5\r\ncaluse=1\r\ncalunit=keV\r\n"}};
    run.arguments = "/run=calib.ctl";
    std::vector<std::vector<double>> before;
    std::string saved;
    {
        ServerProcess server(run);
        HWND window = server.WaitForStartup(kStartMs);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitUntil([] { return Calibrations()[1] == std::vector<double>{50.0, 0.5}; }, kEndMs));
        before = Calibrations();
        PostMessageA(window, WM_CLOSE, 0, 0);
        ASSERT_TRUE(server.WaitExit(kEndMs));
        saved = ReadWholeFile(server.Folder() + "VEROR.set");
    }
    ASSERT_NE(saved.find("calunit=keV"), std::string::npos) << saved;

    run.files = {{"VEROR.set", saved}};
    run.arguments.clear();
    ServerProcess server(run);
    HWND window = server.WaitForStartup(kStartMs);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Calibrations(), before);
    PostMessageA(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(server.WaitExit(kEndMs));
    EXPECT_EQ(CalibrationLines(ReadWholeFile(server.Folder() + "VEROR.set")), CalibrationLines(saved));
}
