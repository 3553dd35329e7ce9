// The programs together, as a user runs them on the simulated modules: korv.exe starts
// VORLIX.EXE itself, the ratemeter korvscal.exe from its "Scaler Settings", a run is started and
// halted with the server's menu commands, and what the user sees is read from outside: the
// display program's status panel and value request, the ratemeter's times, the spectra.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Messages.h"
#include "ServerTestKit.h"
#include "SettingsRecords.h"

namespace {

// Generous for a loaded machine, and short enough that a test whose waits fail one after the
// other still ends (and ends its programs) before ctest's time-out would kill it.
constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 20000;
constexpr int kInputs = 8;
constexpr int kChannels = 4096;     // the built-in range of the input spectra
constexpr int kHardwScaler = 701;   // "Sc&aler..." of "KORV Settings"
constexpr int kCheckEnable = 928;   // "&Enable counting" of "Scaler Settings"
constexpr int kRatemeterRealtime = 1074; // "Realtime (ms):" of module A in the status view

// Panel controls of module A and of the eight input lines (totals).
constexpr int kPanelState = 512;
constexpr int kPanelTime = 593;
constexpr int kPanelSweeps = 531;
constexpr int kPanelTotals[kInputs] = {513, 543, 571, 1105, 517, 545, 573, 1106};

// The child dialog of `parent` that holds control `id` (the status panel, the ratemeter's view).
HWND ChildDialogWith(HWND parent, int id)
{
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM p) {
            auto* s = reinterpret_cast<Search*>(p);
            if (!GetDlgItem(w, s->id)) return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The text of a control of another process, read without a message that a busy program would
// have to answer.
std::string ControlText(HWND dialog, int id)
{
    char text[128] = {};
    if (dialog) GetWindowTextA(GetDlgItem(dialog, id), text, sizeof text);
    return text;
}

// A number as the programs show it: thousands separated by commas.
double ShownNumber(const std::string& text)
{
    std::string plain;
    for (char c : text)
        if (c != ',' && c != ' ') plain += c;
    return plain.empty() ? -1 : std::strtod(plain.c_str(), nullptr);
}

// The channel of the largest count of spectrum s.
int PeakChannel(int s)
{
    const std::vector<uint32_t> counts = SpectrumCounts(s, kChannels);
    if (counts.empty()) return -1;
    return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// The count in channel 0 of spectrum s (-1 when it cannot be read).
int64_t ChannelZero(int s)
{
    const std::vector<uint32_t> counts = SpectrumCounts(s, 1);
    return counts.empty() ? -1 : int64_t{counts[0]};
}

// Settings > Hardware..., its "Sc&aler..." with counting enabled, OK (which starts the ratemeter
// when it does not run), Cancel: false when a dialog did not come or did not close.
bool ConfirmScalerSettings(const ServerProcess& server, HWND main)
{
    PostMessageA(main, WM_COMMAND, CmdHardwareDlg, 0);
    HWND hardw = nullptr;
    if (!WaitUntil([&] { return (hardw = ProcessDialog(server.Pid(), "KORV Settings")) != nullptr; }, kWaitMs)) return false;
    PostMessageA(hardw, WM_COMMAND, MAKEWPARAM(kHardwScaler, BN_CLICKED), 0);
    HWND scaler = nullptr;
    if (!WaitUntil([&] { return (scaler = ProcessDialog(server.Pid(), "Scaler Settings")) != nullptr; }, kWaitMs))
        return false;
    SendDlgItemMessageA(scaler, kCheckEnable, BM_SETCHECK, BST_CHECKED, 0);
    PostMessageA(scaler, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    if (!WaitUntil([&] { return !IsWindow(scaler); }, kWaitMs)) return false;
    PostMessageA(hardw, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return WaitUntil([&] { return !IsWindow(hardw); }, kWaitMs);
}

uint64_t CountsAround(int s, int channel, int halfWidth)
{
    const std::vector<uint32_t> counts = SpectrumCounts(s, kChannels);
    uint64_t sum = 0;
    for (int c = std::max(channel - halfWidth, 1); c <= channel + halfWidth && c < static_cast<int>(counts.size()); ++c)
        sum += counts[c];
    return sum;
}

} // namespace

// The peaks of the simulation sit at their channels whatever the module's speed code and the
// spectra's bitshift: the server programs the sweep end in clock periods of 2^speed time bins,
// and the simulated module takes it so. The model 6 module starts its sweeps at the start input
// with the first channel 1: the start of every sweep falls before the window, and no input
// (A1 neither) counts anything in channel 0.
TEST(UserRunProgram, SimulatedPeaksSitAtTheirChannelsAtEverySpeedAndBitshift)
{
    const struct {
        const char* ini;
        const char* caps;
    } speeds[] = {
        {"", "caps=0x0AC40000\n"},          // speed code 6, 80 ps: 64 bins a period
        {"speed=1\n", "caps=0x0AC10000\n"}, // speed code 4, 100 ps: 16 bins a period
    };
    for (const auto& speed : speeds) {
        SCOPED_TRACE(speed.caps);
        ServerRun run;
        run.ini = std::string("devices=1\nupdaterate=200\n") + speed.ini;
        run.simulation = std::string("devices=1\n") + speed.caps + kPeakSimulation;
        ServerProcess server(run);
        HWND window = server.WaitForStartup(kStartupMs);
        ASSERT_NE(window, nullptr);
        NearControlClient control(window);
        ASSERT_TRUE(control.WaitForSection(kWaitMs));
        for (int shift : {0, 2}) {
            SCOPED_TRACE(shift);
            ASSERT_TRUE(control.Run("bitshift=" + std::to_string(shift)).answered);
            PostMessageA(window, WM_COMMAND, CmdStart1, 0);
            ASSERT_TRUE(WaitUntil([&] { return PublishedState(server.Store(), 0) == 1; }, kWaitMs));
            // Until every input's peak stands out.
            ASSERT_TRUE(WaitUntil(
                [&] {
                    for (int s = 0; s < kInputs; ++s)
                        if (CountsAround(s, kPeaks[s % 4] >> shift, 2 * kPeakWidth) < 400) return false;
                    return true;
                },
                kWaitMs));
            PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
            ASSERT_TRUE(WaitUntil([&] { return PublishedState(server.Store(), 0) == 0; }, kWaitMs));
            for (int s = 0; s < kInputs; ++s) {
                EXPECT_NEAR(PeakChannel(s), kPeaks[s % 4] >> shift, std::max(kPeakWidth >> shift, 1)) << "input " << s + 1;
                EXPECT_EQ(ChannelZero(s), 0) << "input " << s + 1;
            }
        }
    }
}

// A first session: the server starts the display program; a run started from the server's menu
// is followed live by the display's status panel and by the ratemeter; the peaks are where the
// simulation puts them; after the halt the ratemeter's real time is the run's, in ms; at the exit
// every program ends.
TEST(UserRunProgram, DisplayAndRatemeterFollowARunStartedFromTheServer)
{
    // The start files of tools/run.sh.
    ServerRun run = UserSession("devices=1\nupdaterate=1000\nreplver=1\n");
    ServerProcess server(run);
    ProgramOfWindow display(kFrameClass);
    ProgramOfWindow ratemeter(kScalerClass);
    HWND main = server.WaitForStartup(kStartupMs);
    ASSERT_NE(main, nullptr);

    // The display program, started by the server, with its status panel and eight displays.
    HWND frame = display.Wait(kStartupMs);
    ASSERT_NE(frame, nullptr);
    const UINT getval = RegisterWindowMessageA(kGetvalMessageName);
    auto value = [&](int display, int channel) {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutA(frame, getval, display, channel, SMTO_ABORTIFHUNG, 5000, &result)) return -1;
        return static_cast<int>(static_cast<int32_t>(result));
    };
    ASSERT_TRUE(WaitUntil([&] { return value(kInputs - 1, -1) == kChannels; }, kWaitMs));
    HWND panel = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (panel = ChildDialogWith(frame, kPanelState)) != nullptr; }, kWaitMs));

    // The ratemeter, as the "Scaler Settings" dialog's OK starts it.
    ASSERT_TRUE(ConfirmScalerSettings(server, main));
    HWND scalerWindow = ratemeter.Wait(kWaitMs);
    ASSERT_NE(scalerWindow, nullptr);
    HWND scalerView = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (scalerView = ChildDialogWith(scalerWindow, kRatemeterRealtime)) != nullptr; },
                          kWaitMs));

    // Action > Start of the server: the panel shows the run and its numbers rise.
    EXPECT_EQ(ControlText(panel, kPanelState), "     OFF");
    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitUntil([&] { return ControlText(panel, kPanelState) == "      ON"; }, kWaitMs))
        << ControlText(panel, kPanelState);
    std::vector<double> before;
    for (int id : {kPanelTime, kPanelSweeps, kPanelTotals[1], kPanelTotals[7]})
        before.push_back(ShownNumber(ControlText(panel, id)));
    auto risen = [&] {
        const int ids[] = {kPanelTime, kPanelSweeps, kPanelTotals[1], kPanelTotals[7]};
        for (size_t k = 0; k < before.size(); ++k)
            if (ShownNumber(ControlText(panel, ids[k])) <= before[k]) return false;
        return true;
    };
    ASSERT_TRUE(WaitUntil(risen, kWaitMs)) << ControlText(panel, kPanelTime) << " " << ControlText(panel, kPanelSweeps);
    // Every input's peak stands out where the simulation puts it, in the server's spectra and
    // in the value the display answers for its channel.
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (int s = 0; s < kInputs; ++s)
                if (CountsAround(s, kPeaks[s % 4], 2 * kPeakWidth) < 400) return false;
            return true;
        },
        kWaitMs));
    for (int s = 0; s < kInputs; ++s) {
        const int peak = PeakChannel(s);
        EXPECT_NEAR(peak, kPeaks[s % 4], kPeakWidth) << "input " << s + 1;
        EXPECT_GT(value(s, peak), 0) << "display of input " << s + 1;
    }

    // Action > Halt after a few seconds: the panel goes idle; the ratemeter's real time is the
    // run's, in ms.
    ASSERT_TRUE(WaitUntil([&] { return ShownNumber(ControlText(panel, kPanelTime)) >= 3.0; }, kWaitMs));
    PostMessageA(main, WM_COMMAND, CmdHalt1, 0);
    ASSERT_TRUE(WaitUntil([&] { return ControlText(panel, kPanelState) == "     OFF"; }, kWaitMs))
        << ControlText(panel, kPanelState);
    const double runSeconds = ShownNumber(ControlText(panel, kPanelTime));
    EXPECT_GE(runSeconds, 3.0);
    double realtimeMs = -1;
    EXPECT_TRUE(WaitUntil(
        [&] {
            realtimeMs = ShownNumber(ControlText(scalerView, kRatemeterRealtime));
            return std::abs(realtimeMs - 1000 * runSeconds) <= 0.1 * 1000 * runSeconds + 500;
        },
        kWaitMs))
        << ControlText(scalerView, kRatemeterRealtime) << " ms against " << runSeconds << " s";

    // File > Exit: the server closes the display program and the ratemeter with it.
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(server.WaitExit(kWaitMs));
    EXPECT_TRUE(display.Ended(kWaitMs));
    EXPECT_TRUE(ratemeter.Ended(kWaitMs));
    // No program had anything to tell the user but the closing question.
    for (const std::string& line : server.UiLog())
        EXPECT_TRUE(line.rfind("1|", 0) != 0 || line == "1|KORV Server|Save Settings ?") << line;
}

// The display program that the server starts works in the server's start folder, not among the
// programs: its options and colours are saved beside the server's data.
TEST(UserRunProgram, DisplayProgramWorksInTheServersStartFolder)
{
    constexpr int kSaveOptions = 102; // the frame command that saves the options and colours
    const std::string programOptions = ProgramFolder() + "VORLIX.CFG";
    const bool programOptionsBefore = GetFileAttributesA(programOptions.c_str()) != INVALID_FILE_ATTRIBUTES;
    ServerRun run;
    run.displayProgram = true;
    run.uiAnswer = "7"; // "Save Settings ?": No
    ServerProcess server(run);
    ProgramOfWindow display(kFrameClass);
    ASSERT_NE(server.WaitForStartup(kStartupMs), nullptr);
    HWND frame = display.Wait(kStartupMs);
    ASSERT_NE(frame, nullptr);
    const std::string options = server.Folder() + "VORLIX.CFG";
    PostMessageA(frame, WM_COMMAND, kSaveOptions, 0);
    const bool saved =
        WaitUntil([&] { return GetFileAttributesA(options.c_str()) != INVALID_FILE_ATTRIBUTES; }, kWaitMs);
    const bool inProgramFolder = GetFileAttributesA(programOptions.c_str()) != INVALID_FILE_ATTRIBUTES;
    // A file that a display program working among the programs wrote there goes again, so that
    // no later display program reads it.
    if (!programOptionsBefore && inProgramFolder) DeleteFileA(programOptions.c_str());
    EXPECT_TRUE(saved) << "no VORLIX.CFG in the start folder " << server.Folder();
    EXPECT_FALSE(!programOptionsBefore && inProgramFolder) << "VORLIX.CFG written among the programs";
}

// Programs the server cannot start (korv.exe and its libraries alone in a folder) are named: the
// display program by the start-up's own start and by the File > VORLIX command that the start-up
// posts, the ratemeter by the OK of "Scaler Settings".
TEST(UserRunProgram, ProgramsThatCannotBeStartedAreNamed)
{
    ServerRun run;
    run.displayProgram = true;
    run.omit = {"VORLIX.exe"}; // not among the files copied: the folder of its own is what counts
    ServerProcess server(run);
    InfoWatcher info(server.Pid(), InfoWatcher::Press::Ok);
    HWND main = server.WaitForStartup(kStartupMs);
    ASSERT_NE(main, nullptr);
    auto shown = [&](const std::string& text) {
        const std::vector<std::string> texts = info.Texts();
        return std::count(texts.begin(), texts.end(), text);
    };
    EXPECT_TRUE(WaitUntil([&] { return shown("Cannot start VORLIX.EXE (error 2)!") == 2; }, kWaitMs));
    ASSERT_TRUE(info.WaitUntilNoneShown(kWaitMs));
    ASSERT_TRUE(ConfirmScalerSettings(server, main));
    EXPECT_TRUE(WaitUntil([&] { return shown("Cannot start korvscal.exe (error 2)!") == 1; }, kWaitMs));
    EXPECT_EQ(FindWindowA(kFrameClass, nullptr), nullptr);
    EXPECT_EQ(FindWindowA(kScalerClass, nullptr), nullptr);
}
