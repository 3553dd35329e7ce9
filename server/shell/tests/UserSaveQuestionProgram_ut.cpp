// The programs together as a user meets the question of the save at the end of a run: korv.exe
// starts VORLIX.EXE, "Save at Halt" is on and the LUM file of the run exists, so the end of the
// run asks "Overwrite existing File Q1.lum?" in a real message box. The box comes in front of
// VORLIX's frame; while it waits for its answer no run begins, goes on or is erased, whichever
// way the command comes (VORLIX's Action menu, a control file, a command line as the serial link
// hands it on, the server's own menu); the file then holds the run it was asked for, and once it
// is answered a start from VORLIX runs again.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Messages.h"
#include "ServerTestKit.h"
#include "VorlixProbe.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 20000;
constexpr int kRefusalMs = 5000;
constexpr int kInputs = 8;
constexpr int kChannels = 4096;  // the built-in range of the input spectra
constexpr int kVorlixStart1 = 1021; // VORLIX's Action > Start
constexpr char kQuestion[] = "Overwrite existing File Q1.lum?";
constexpr char kOldFile[] = "an earlier run\n";
constexpr char kRefusal[] = "7|KORV - Info|Data are waiting to be saved! ";

using Counts = std::vector<std::vector<uint32_t>>;

Counts InputCounts()
{
    Counts out;
    for (int s = 0; s < kInputs; ++s) out.push_back(SpectrumCounts(s, kChannels));
    return out;
}

// The server's visible message box with this text, or null.
HWND QuestionBox(DWORD pid, const char* text)
{
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "#32770", "KORV Server")) != nullptr;) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process != pid || !IsWindowVisible(w)) continue;
        for (HWND c = nullptr; (c = FindWindowExA(w, c, "Static", nullptr)) != nullptr;) {
            char shown[512] = {};
            GetWindowTextA(c, shown, sizeof shown);
            if (std::string(shown) == text) return w;
        }
    }
    return nullptr;
}

// Whether `upper` lies above `lower` in the order of the top-level windows.
bool Above(HWND upper, HWND lower)
{
    for (HWND w = GetWindow(upper, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
        if (w == lower) return true;
    return false;
}

// VORLIX's Action > Start as a user gives it: its question "Erase all spectra and start a new
// measurement?" answered OK. False when the question did not come.
bool VorlixStart(HWND frame)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(frame, &pid);
    PostMessageA(frame, WM_COMMAND, kVorlixStart1, 0);
    HWND box = nullptr;
    if (!WaitUntil([&] { return (box = ProcessDialog(pid, "VORLIX")) != nullptr; }, kWaitMs)) return false;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return WaitUntil([&] { return !IsWindow(box); }, kWaitMs);
}

size_t Refusals(const ServerProcess& server)
{
    size_t n = 0;
    for (const std::string& line : server.LogOnlyLines()) n += line.rfind(kRefusal, 0) == 0;
    return n;
}

// The values of spectrum s's block in an ASCII LUM file (text lines); empty when it is not there.
std::vector<uint32_t> LumBlock(std::string lum, int s)
{
    std::erase(lum, '\r');
    const std::string head = "[TDAT" + std::to_string(s) + "," + std::to_string(kChannels) + " ]\n";
    size_t at = lum.find(head);
    std::vector<uint32_t> values;
    if (at == std::string::npos) return values;
    at += head.size();
    while (values.size() < kChannels && at < lum.size()) {
        const size_t end = lum.find('\n', at);
        if (end == std::string::npos) break;
        values.push_back(static_cast<uint32_t>(std::stoul(lum.substr(at, end - at))));
        at = end + 1;
    }
    return values;
}

} // namespace

TEST(UserSaveQuestionProgram, TheEndOfRunQuestionComesInFrontAndNoRunTouchesTheDataUntilItIsAnswered)
{
    ServerRun run = UserSession("devices=1\nupdaterate=200\n", ""); // real message boxes
    run.files = {{"setup.ctl", "savedata=1\r\nautoinc=0\r\nlumfmt=0\r\nlumname=Q1.lum\r\n"},
                 {"Q1.lum", kOldFile},
                 {"start.ctl", "start\r\n"}};
    run.arguments = "/run=setup.ctl";
    ServerProcess server(run);
    ProgramOfWindow display(kFrameClass);
    HWND main = server.WaitForStartup(kStartupMs);
    ASSERT_NE(main, nullptr);
    HWND frame = WaitForVorlix(display, kStartupMs);
    ASSERT_NE(frame, nullptr);
    const Vorlix vorlix(frame);
    NearControlClient client(main);
    ASSERT_TRUE(client.WaitForSection(kWaitMs));
    // The refusals close at once.
    InfoWatcher infos(server.Pid(), InfoWatcher::Press::Ok);

    // A run from VORLIX's Action > Start; its Halt from the server's menu ends it and asks.
    ASSERT_TRUE(VorlixStart(frame));
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    Sleep(1500);
    PostMessageA(main, WM_COMMAND, CmdHalt1, 0);
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = QuestionBox(server.Pid(), kQuestion)) != nullptr; }, kWaitMs));
    EXPECT_NE(GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "in front of every window";
    EXPECT_TRUE(Above(box, frame)) << "in front of VORLIX's frame";
    ASSERT_EQ(PublishedState(server.Store(), 0), 0u);
    const Counts asked = InputCounts();
    ASSERT_GT(asked[0][kPeaks[0]], 0u);
    ASSERT_EQ(ReadWholeFile(server.Folder() + "Q1.lum"), kOldFile);

    const struct {
        const char* way;
        std::function<void()> send;
    } ways[] = {
        {"VORLIX's Action > Start", [&] { EXPECT_TRUE(VorlixStart(frame)); }},
        {"a control file's start", [&] { EXPECT_EQ(client.Run("run start.ctl").reply, "OK"); }},
        {"a command line's start (the serial link's way)", [&] { EXPECT_EQ(client.Run("start").reply, "OK"); }},
        {"the server's Action > Start", [&] { PostMessageA(main, WM_COMMAND, CmdStart1, 0); }},
        {"the server's Action > Continue", [&] { PostMessageA(main, WM_COMMAND, CmdContinue1, 0); }},
        {"the server's start of all systems", [&] { PostMessageA(main, WM_COMMAND, CmdStartAll, 0); }},
        {"the command erase", [&] { EXPECT_EQ(client.Run("erase").reply, "OK"); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        const size_t before = Refusals(server);
        w.send();
        EXPECT_TRUE(WaitUntil([&] { return Refusals(server) > before; }, kRefusalMs)) << "refused with a message";
        Sleep(300); // room for a run that should not begin
        // A run begun, or the spectra erased, spoil what the question was asked for: the rest
        // would only repeat it.
        ASSERT_EQ(PublishedState(server.Store(), 0), 0u) << "a run began";
        ASSERT_TRUE(InputCounts() == asked) << "the data asked for changed";
        ASSERT_EQ(QuestionBox(server.Pid(), kQuestion), box) << "the question still waits";
    }

    // Yes: the file holds the run the question was asked for.
    PostMessageA(box, WM_COMMAND, IDYES, 0);
    ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(server.Folder() + "Q1.lum") != kOldFile; }, kWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return QuestionBox(server.Pid(), kQuestion) == nullptr; }, kWaitMs));
    Sleep(300); // the file written whole
    const std::string lum = ReadWholeFile(server.Folder() + "Q1.lum");
    for (int s = 0; s < kInputs; ++s) EXPECT_TRUE(LumBlock(lum, s) == asked[s]) << "input " << s;

    // Answered, the question holds nothing back: VORLIX's Action > Start runs.
    ASSERT_TRUE(VorlixStart(frame));
    EXPECT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    EXPECT_TRUE(WaitUntil([&] { return vorlix.Value(0, kPeaks[0]) != static_cast<int64_t>(asked[0][kPeaks[0]]); }, kWaitMs));
}
