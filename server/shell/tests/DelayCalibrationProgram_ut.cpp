// korv.exe and the input-delay calibration that a switch of the time base (sweepmode bit 26,
// 100 ps) needs: a loaded file of the other clock keeps its counts, the next Start calibrates
// first and then measures; what the user gives during the calibration runs after it with the
// user's settings.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Messages.h"
#include "ServerTestKit.h"

namespace {

constexpr int kStartMs = 30000;
constexpr int kEndMs = 30000;
constexpr char kCalibrating[] = "Calibration of input Delays \n";
constexpr uint32_t k100ps = 1u << 26;

uint64_t Sum(const std::vector<uint32_t>& v)
{
    return std::accumulate(v.begin(), v.end(), uint64_t{0});
}

// Waits until spectrum 0's published state is `state` (0 idle), up to `ms`.
bool WaitForState(const ServerProcess& server, uint32_t state, int ms)
{
    for (int waited = 0; waited < ms; waited += 50) {
        if (PublishedState(server.Store(), 0) == state) return true;
        Sleep(50);
    }
    return false;
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l.rfind(line, 0) == 0) return true;
    return false;
}

} // namespace

TEST(DelayCalibrationProgram, ALoadOfTheOtherClockKeepsItsCountsAndTheNextStartCalibratesFirst)
{
    ServerRun run;
    run.simulation = "devices=1\n" + kPeakSimulation;
    ServerProcess server(run);
    HWND window = server.WaitForStartup(kStartMs);
    ASSERT_NE(window, nullptr);
    NearControlClient client(window);
    ASSERT_TRUE(client.WaitForSection(kStartMs));
    InfoWatcher info(server.Pid());

    // A run at the clock of the start-up, saved; its header switched to the other clock.
    for (const char* line : {"prena=1", "timepreset=1", "lumname=CLK.lum"})
        ASSERT_EQ(client.Run(line).reply, "OK") << line;
    ASSERT_EQ(client.Run("start").reply, "OK");
    ASSERT_TRUE(WaitForState(server, 1, 5000));
    ASSERT_TRUE(WaitForState(server, 0, 10000));
    ASSERT_EQ(client.Run("savelum").reply, "OK");
    std::vector<std::string> lines = ReadLines(server.Folder() + "CLK.lum");
    ASSERT_FALSE(lines.empty());
    bool switched = false;
    for (std::string& l : lines) {
        if (switched || l.rfind("sweepmode=", 0) != 0) continue;
        const unsigned long mode = std::stoul(l.substr(10), nullptr, 16);
        char text[32];
        std::snprintf(text, sizeof text, "sweepmode=%lx", mode ^ k100ps);
        l = text;
        switched = true;
    }
    ASSERT_TRUE(switched);
    std::string other;
    for (const std::string& l : lines) other += l + "\n";
    {
        FILE* f = std::fopen((server.Folder() + "CLK2.lum").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(other.data(), 1, other.size(), f);
        std::fclose(f);
    }
    const uint64_t saved = Sum(SpectrumCounts(0, 1024));
    ASSERT_GT(saved, 0u);
    ASSERT_EQ(client.Run("erase").reply, "OK");
    ASSERT_EQ(client.Run("lumname=CLK2.lum").reply, "OK");
    ASSERT_EQ(client.Run("loadlum").reply, "OK");
    EXPECT_EQ(Sum(SpectrumCounts(0, 1024)), saved);

    // The calibration the new clock needs does not come after the load: the counts stay (it
    // came 3-5 s after it, within one round of the timer jobs).
    Sleep(12000);
    EXPECT_EQ(Sum(SpectrumCounts(0, 1024)), saved) << "the loaded counts stay";
    EXPECT_FALSE(Has(info.Texts(), kCalibrating));

    // The next Start calibrates, then measures its second.
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    EXPECT_TRUE(info.WaitForText(kCalibrating, 10000));
    // The calibration's own run of module A, its result, then the run of the Start.
    for (int waited = 0; waited < 20000 && !Has(info.Texts(), "Result:"); waited += 100) Sleep(100);
    ASSERT_TRUE(Has(info.Texts(), "Result:")) << "the calibration ended with its result";
    ASSERT_TRUE(WaitForState(server, 1, 10000)) << "the run after the calibration";
    ASSERT_TRUE(WaitForState(server, 0, 10000));
    DWORD code = 1;
    PostMessageA(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(server.WaitExit(kEndMs, &code));
    EXPECT_EQ(code, 0u);
}

namespace {

// Answers the server's message boxes ("KORV Server") by their text, as a user reads them, and
// keeps every text asked. A text held back is answered only once it is let go.
class BoxAnswerer {
public:
    struct Rule {
        const char* text; // the beginning of the question
        int button;
    };
    BoxAnswerer(DWORD pid, std::vector<Rule> rules) : pid_(pid), rules_(std::move(rules)), thread_([this] { Run(); }) {}
    ~BoxAnswerer()
    {
        stop_ = true;
        thread_.join();
    }
    void Hold(const char* text) { held_ = text; }
    void Release() { held_ = nullptr; }
    std::vector<std::string> Asked()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return asked_;
    }
    bool WaitAsked(const std::string& text, int ms)
    {
        return WaitUntil([&] { return Has(Asked(), text); }, ms);
    }

private:
    void Run()
    {
        std::vector<HWND> seen;
        while (!stop_) {
            for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "#32770", "KORV Server")) != nullptr;) {
                DWORD process = 0;
                GetWindowThreadProcessId(w, &process);
                if (process != pid_ || !IsWindowVisible(w)) continue;
                std::string text;
                for (HWND c = nullptr; (c = FindWindowExA(w, c, "Static", nullptr)) != nullptr;) {
                    char shown[512] = {};
                    GetWindowTextA(c, shown, sizeof shown);
                    if (*shown) text = shown;
                }
                if (std::find(seen.begin(), seen.end(), w) == seen.end()) {
                    seen.push_back(w);
                    std::lock_guard<std::mutex> lock(lock_);
                    asked_.push_back(text);
                }
                const char* held = held_;
                if (held && text.rfind(held, 0) == 0) continue;
                int button = IDCANCEL;
                for (const Rule& r : rules_)
                    if (text.rfind(r.text, 0) == 0) button = r.button;
                PostMessageA(w, WM_COMMAND, button, 0);
            }
            Sleep(20);
        }
    }
    DWORD pid_;
    std::vector<Rule> rules_;
    std::atomic<const char*> held_{nullptr};
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<std::string> asked_;
    std::thread thread_;
};

// The lines of a settings text but the module's delay words (a calibration measures them anew).
std::vector<std::string> WithoutDelayWords(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind("calreg", 0) != 0 && l.rfind("cal80reg", 0) != 0) out.push_back(l);
    return out;
}

// A text holds `part` (with two modules the calibration's message names the module first).
bool Holds(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

} // namespace

// Two modules in two systems, B halted with counts, A's clock switched: a Start of A's system
// calibrates first. Starts, saves of every settings file (menu 103) and File > Exit given during
// the calibration (during its message and during its run) wait for it and run with the user's
// settings: the Start's run measures with them, the later Starts are refused with a message, the
// saves and the closing "Save Settings ?" Yes write them, B keeps its counts, and the server ends.
TEST(DelayCalibrationProgram, AStartASaveAndAnExitDuringTheCalibrationRunAfterItWithTheUsersSettings)
{
    ServerRun run;
    run.ini = "devices=2\n";
    run.simulation = "devices=2\n" + kPeakSimulation;
    run.uiAnswer = ""; // the boxes are answered below, each by its text
    run.files.push_back({"setup.ctl", "sysdef=4\r\nsavedata=2\r\nautoinc=0\r\nlumfmt=1\r\nlumname=USER.lum\r\n"});
    run.arguments = "/run=setup.ctl";
    ServerProcess server(run);
    HWND window = server.WaitForStartup(kStartMs);
    ASSERT_NE(window, nullptr);
    NearControlClient client(window);
    ASSERT_TRUE(client.WaitForSection(kStartMs));
    BoxAnswerer boxes(server.Pid(), {{"Measurement is running! Ok to stop?", IDOK}, {"Save Settings ?", IDYES}});
    InfoWatcher info(server.Pid());

    // B measures a second in system 2 and keeps its counts.
    PostMessageA(window, WM_COMMAND, CmdStart2, 0);
    ASSERT_TRUE(WaitUntil([&] { return PublishedState(server.Store(), 1) == 1; }, kStartMs));
    Sleep(1000);
    PostMessageA(window, WM_COMMAND, CmdHalt2, 0);
    ASSERT_TRUE(WaitUntil([&] { return PublishedState(server.Store(), 1) == 0; }, kStartMs));
    Sleep(500);
    const uint64_t countsB = Sum(SpectrumCounts(1, 1024));
    ASSERT_GT(countsB, 0u);

    // A's clock switched; the settings as the user has them now.
    ASSERT_EQ(client.Run("savecnf").reply, "OK");
    unsigned long mode = 0;
    for (const std::string& l : ReadLines(server.Folder() + "VEROR.SET"))
        if (l.rfind("sweepmode=", 0) == 0) mode = std::stoul(l.substr(10), nullptr, 16);
    char line[32];
    std::snprintf(line, sizeof line, "sweepmode=%lx", mode ^ k100ps);
    ASSERT_EQ(client.Run(line).reply, "OK");
    ASSERT_EQ(client.Run("savecnf").reply, "OK");
    const char* const files[] = {"VEROR.SET", "KORVB.SET"};
    std::vector<std::string> before[2];
    for (int m = 0; m < 2; ++m) {
        before[m] = WithoutDelayWords(ReadLines(server.Folder() + files[m]));
        ASSERT_FALSE(before[m].empty());
        std::remove((server.Folder() + files[m]).c_str());
    }

    // The Start calibrates; a Start and a save during its message, a Start, a save and File >
    // Exit during its run. The close's question waits until the save's files are read.
    boxes.Hold("Measurement is running! Ok to stop?");
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitUntil([&] { return Holds(info.Texts(), kCalibrating); }, kStartMs));
    Sleep(1000);
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    PostMessageA(window, WM_COMMAND, CmdSaveAllSettings, 0);
    Sleep(2700);
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    PostMessageA(window, WM_COMMAND, CmdSaveAllSettings, 0);
    PostMessageA(window, WM_COMMAND, CmdExit, 0);

    // The saves wrote the user's settings.
    ASSERT_TRUE(WaitUntil([&] { return !ReadLines(server.Folder() + files[1]).empty(); }, kEndMs));
    Sleep(200);
    for (int m = 0; m < 2; ++m)
        EXPECT_EQ(Joined(WithoutDelayWords(ReadLines(server.Folder() + files[m]))), Joined(before[m])) << files[m];
    EXPECT_TRUE(Has(info.Texts(), "KORV # ")) << "the calibration ended with its result before the saves";
    EXPECT_EQ(Sum(SpectrumCounts(1, 1024)), countsB) << "B keeps its counts";
    EXPECT_EQ(PublishedState(server.Store(), 1), 0u) << "B was not started";
    EXPECT_EQ(PublishedState(server.Store(), 0), 1u) << "A measures the Start's run";
    boxes.Release();

    DWORD code = 1;
    ASSERT_TRUE(server.WaitExit(kEndMs, &code)) << Joined(boxes.Asked()) << Joined(info.Texts());
    EXPECT_EQ(code, 0u);
    for (int m = 0; m < 2; ++m)
        EXPECT_EQ(Joined(WithoutDelayWords(ReadLines(server.Folder() + files[m]))), Joined(before[m])) << files[m];
    EXPECT_TRUE(Has(server.LogOnlyLines(), "7|KORV - Info|Measurement is running! Please stop first!"))
        << "the later Starts are refused with a word";
    EXPECT_EQ(boxes.Asked(), (std::vector<std::string>{"Measurement is running! Ok to stop?", "Save Settings ?"}));
    // A's run measured with the user's settings: its list file's header holds them.
    const std::vector<std::string> header = WithoutDelayWords(ReadLines(server.Folder() + "USERA.lst"));
    ASSERT_GT(header.size(), 2u);
    for (size_t i = 1; i < header.size() && header[i] != "[SCALER A]"; ++i)
        EXPECT_NE(std::find(before[0].begin(), before[0].end(), header[i]), before[0].end()) << header[i];
}
