// The programs together as a user meets the questions of a run: korv.exe starts VORLIX.EXE, and
// the questions are real message boxes. "Save at Halt" is on and the LUM file of the run exists,
// so the end of the run asks "Overwrite existing File Q1.lum?"; a start whose list file exists
// asks "Overwrite existing File Q1.lst?". The box comes in front of VORLIX's frame. While it
// waits for its answer, no other command runs inside it, whichever way it comes: what is posted
// (VORLIX's Action menu, the server's menu, a load) waits and runs after the answer, in the order
// it came; a command line that waits for its reply (a control file's "run", the serial link's
// lines) is refused. The files hold the run the question was asked for.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "FerroxSimControl.h"
#include "ListFileKit.h"
#include "Messages.h"
#include "ServerTestKit.h"
#include "SettingsRecords.h"
#include "VorlixProbe.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 20000;
constexpr int kInputs = 8;
constexpr int kChannels = 4096;  // the built-in range of the input spectra
constexpr int kVorlixStart1 = 1021; // VORLIX's Action > Start
constexpr char kQuestion[] = "Overwrite existing File Q1.lum?";
constexpr char kOldFile[] = "an earlier run\n";
constexpr char kBusy[] = "failed\n";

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

// korv.exe with real message boxes, started on a control file of data settings ("/run="), and
// the VORLIX it starts; both up when `main` and `frame` are set.
struct QuestionSession {
    explicit QuestionSession(const std::vector<std::pair<std::string, std::string>>& files)
        : server(Run(files)), display(kFrameClass)
    {
        main = server.WaitForStartup(kStartupMs);
        if (main) frame = WaitForVorlix(display, kStartupMs);
    }
    static ServerRun Run(const std::vector<std::pair<std::string, std::string>>& files)
    {
        ServerRun run = UserSession("devices=1\nupdaterate=200\n", "");
        run.files = files;
        run.arguments = "/run=setup.ctl";
        return run;
    }
    ServerProcess server;
    ProgramOfWindow display;
    HWND main = nullptr;
    HWND frame = nullptr;
};

} // namespace

TEST(UserSaveQuestionProgram, TheEndOfRunQuestionComesInFrontAndNoRunTouchesTheDataUntilItIsAnswered)
{
    QuestionSession session({{"setup.ctl", "savedata=1\r\nautoinc=0\r\nlumfmt=0\r\nlumname=Q1.lum\r\n"},
                             {"Q1.lum", kOldFile},
                             {"start.ctl", "start\r\n"}});
    const ServerProcess& server = session.server;
    HWND main = session.main, frame = session.frame;
    ASSERT_NE(main, nullptr);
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

    // Posted: they wait for the answer. Sent lines: refused at once.
    const struct {
        const char* way;
        std::function<void()> send;
    } ways[] = {
        {"VORLIX's Action > Start", [&] { EXPECT_TRUE(VorlixStart(frame)); }},
        {"a control file's start", [&] { EXPECT_EQ(client.Run("run start.ctl").reply, kBusy); }},
        {"a command line's start (the serial link's way)", [&] { EXPECT_EQ(client.Run("start").reply, kBusy); }},
        {"a command line's range", [&] { EXPECT_EQ(client.Run("range=2048").reply, kBusy); }},
        {"a command line's load", [&] { EXPECT_EQ(client.Run("loadlum").reply, kBusy); }},
        {"the server's Action > Start", [&] { PostMessageA(main, WM_COMMAND, CmdStart1, 0); }},
        {"the server's Action > Continue", [&] { PostMessageA(main, WM_COMMAND, CmdContinue1, 0); }},
        {"the server's start of all systems", [&] { PostMessageA(main, WM_COMMAND, CmdStartAll, 0); }},
        {"the command erase", [&] { EXPECT_EQ(client.Run("erase").reply, kBusy); }},
        {"a report still answers", [&] { EXPECT_EQ(client.Run("Sversion").reply.empty(), false); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        w.send();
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

    // Answered, what waited runs in its order: VORLIX's start begins a run, the menu's start and
    // continue are refused, and the start of all systems halts that run, which ends with its own
    // save question, and starts a new one.
    ASSERT_TRUE(WaitUntil([&] { return (box = QuestionBox(server.Pid(), kQuestion)) != nullptr; }, kWaitMs))
        << "the run that the start of all systems halted asks for its save";
    PostMessageA(box, WM_COMMAND, IDYES, 0);
    EXPECT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    EXPECT_TRUE(WaitUntil([&] { return vorlix.Value(0, kPeaks[0]) != static_cast<int64_t>(asked[0][kPeaks[0]]); }, kWaitMs));
}

// A load posted while the end-of-run question waits runs after the answer: the file holds the run
// the question was asked for, not the counts of the file the load would have put back.
TEST(UserSaveQuestionProgram, ALoadWhileTheEndOfRunQuestionWaitsRunsAfterTheAnswer)
{
    QuestionSession session({{"setup.ctl", "savedata=1\r\nautoinc=0\r\nlumfmt=0\r\nlumname=Q1.lum\r\n"},
                             {"Q1.lum", kOldFile}});
    const ServerProcess& server = session.server;
    HWND main = session.main, frame = session.frame;
    ASSERT_NE(main, nullptr);
    ASSERT_NE(frame, nullptr);
    NearControlClient client(main);
    ASSERT_TRUE(client.WaitForSection(kWaitMs));
    InfoWatcher infos(server.Pid(), InfoWatcher::Press::Ok);

    // Two runs, each ended by a Halt whose save asks; the first is answered Yes at once.
    Counts runs[2];
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        ASSERT_TRUE(VorlixStart(frame));
        ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
        Sleep(1000 + 500 * r);
        PostMessageA(main, WM_COMMAND, CmdHalt1, 0);
        HWND box = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (box = QuestionBox(server.Pid(), kQuestion)) != nullptr; }, kWaitMs));
        runs[r] = InputCounts();
        if (r == 1) {
            // The load of Q1.lum (run 1) from the data operations, posted while the question waits.
            PostMessageA(main, WM_COMMAND, CmdLoadData, MAKELPARAM(0, 1));
            Sleep(500);
            ASSERT_TRUE(InputCounts() == runs[1]) << "the load ran inside the question";
        }
        const std::string before = ReadWholeFile(server.Folder() + "Q1.lum");
        PostMessageA(box, WM_COMMAND, IDYES, 0);
        ASSERT_TRUE(WaitUntil([&] { return QuestionBox(server.Pid(), kQuestion) == nullptr; }, kWaitMs));
        ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(server.Folder() + "Q1.lum") != before; }, kWaitMs));
    }
    ASSERT_FALSE(runs[0] == runs[1]);
    // The load, after the save, reprograms the module from the file's header (a second or so
    // here): a line that changes something is taken only once no operation runs.
    EXPECT_NE(client.RunWhenFree("smoothpts=5").reply, kBusy);
    const std::string lum = ReadWholeFile(server.Folder() + "Q1.lum");
    for (int s = 0; s < kInputs; ++s) EXPECT_TRUE(LumBlock(lum, s) == runs[1][s]) << "input " << s;
    // The load read the file just written: the spectra still hold the second run.
    EXPECT_TRUE(InputCounts() == runs[1]);
}

// A second start while the first start's "Overwrite existing File Q1.lst?" waits runs after the
// answer, and is refused then because the first one's run measures: that run goes on to its
// preset with every sweep in its list file.
TEST(UserSaveQuestionProgram, ASecondStartWhileTheListFileQuestionWaitsLeavesTheRunWhole)
{
    constexpr double kPreset = 4000;
    QuestionSession session(
        {{"setup.ctl", "savedata=2\r\nautoinc=0\r\nlumfmt=1\r\nlumname=Q1.lum\r\nprena=4\r\nswpreset=4000\r\n"},
         {"Q1.lst", "an earlier list\n"}});
    const ServerProcess& server = session.server;
    HWND main = session.main, frame = session.frame;
    ASSERT_NE(main, nullptr);
    ASSERT_NE(frame, nullptr);
    InfoWatcher infos(server.Pid(), InfoWatcher::Press::Ok);
    constexpr char kListQuestion[] = "Overwrite existing File Q1.lst?";

    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = QuestionBox(server.Pid(), kListQuestion)) != nullptr; }, kWaitMs));
    // The second start from the menu and a third from VORLIX: no second question opens.
    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(VorlixStart(frame));
    Sleep(500);
    HWND other = nullptr;
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "#32770", "KORV Server")) != nullptr;)
        if (w != box && IsWindowVisible(w)) other = w;
    EXPECT_EQ(other, nullptr) << "a start ran inside the question";
    PostMessageA(box, WM_COMMAND, IDYES, 0);

    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs)) << "the run ends at its preset";
    Sleep(500);
    StatusData st{};
    ASSERT_TRUE(StoredStatusRecord(server.Store(), 0, &st));
    EXPECT_EQ(st.sweeps, kPreset);
    EXPECT_EQ(st.starts, kPreset);
    FerroxControlBlock control{};
    ASSERT_TRUE(ReadSimulationControl(server.ControlBlock(), &control));
    EXPECT_EQ(static_cast<double>(control.Module[0].Sweeps), kPreset);
    EXPECT_EQ(static_cast<double>(StartMarkers(ReadWholeFile(server.Folder() + "Q1.lst"))), kPreset);
    // The two starts that waited are refused, with one message: equal refusals show once.
    EXPECT_EQ(infos.Texts(), std::vector<std::string>(1, "Measurement is running! Please stop first!"));
}

// The start of all systems halts a run and starts it anew: the halted run has ended before the
// new one begins, so that the end of its readout does not end the new run.
TEST(UserSaveQuestionProgram, TheStartOfAllSystemsOverARunLeavesTheNewRunMeasuring)
{
    QuestionSession session(std::vector<std::pair<std::string, std::string>>{{"setup.ctl", "savedata=0\r\nautoinc=0\r\n"}});
    const ServerProcess& server = session.server;
    HWND main = session.main;
    ASSERT_NE(main, nullptr);
    InfoWatcher infos(server.Pid(), InfoWatcher::Press::Ok);
    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    Sleep(1000);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        PostMessageA(main, WM_COMMAND, CmdStartAll, 0);
        Sleep(2000);
        EXPECT_EQ(PublishedState(server.Store(), 0), 1u) << "the new run measures";
    }
    EXPECT_EQ(infos.Texts(), std::vector<std::string>{});
}
