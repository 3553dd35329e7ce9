// Replays in korv.exe of what its simulated module recorded, chosen in the Replay dialog as a
// user chooses them: a run halted and continued several times replays with the sweeps and time
// of the whole run, as the live run showed them; a range of sweeps of a recording whose counter
// readings stand only in its trailers gets the real time those sweeps took; a recording without
// a sweep counter offers no range, a range chosen for it is refused with a message, and All
// replays the whole of it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListFileKit.h"
#include "Messages.h"
#include "ServerTestKit.h"
#include "SettingsRecords.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 30000;
// "REPLAYDLG": "&Replay Mode", the file name, "All", "Start# Range from:", its start and preset,
// the speed.
constexpr int kReplayMode = 1342;
constexpr int kFileName = 110;
constexpr int kAll = 1330;
constexpr int kRange = 1331;
constexpr int kRangeStart = 1332;
constexpr int kPreset = 1334;
constexpr int kSpeed = 1333;

StatusData Published(const ServerProcess& server)
{
    StatusData st{};
    StoredStatusRecord(server.Store(), 0, &st);
    return st;
}

void Click(HWND dialog, int id)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// File > Replay...: Replay Mode on, the name typed, All or a range of sweeps, the speed, OK.
// True when the dialog closed; a dialog that stays open (a range refused) is left open in `open`.
bool ReplayDialog(const ServerProcess& server, HWND main, const char* name, double rangeStart, double preset,
                  HWND* open = nullptr)
{
    PostMessageA(main, WM_COMMAND, CmdReplayDlg, 0);
    HWND dialog = nullptr;
    if (!WaitUntil([&] { return (dialog = ProcessDialog(server.Pid(), "Replay")) != nullptr; }, kWaitMs)) return false;
    if (SendDlgItemMessageA(dialog, kReplayMode, BM_GETCHECK, 0, 0) != BST_CHECKED) Click(dialog, kReplayMode);
    SetDlgItemTextA(dialog, kFileName, name);
    SetDlgItemTextA(dialog, kSpeed, "1000");
    if (preset > 0) {
        EnableWindow(GetDlgItem(dialog, kRange), TRUE); // as the open dialog offers it for the last file
        CheckRadioButton(dialog, kAll, kRange, kRange);
        Click(dialog, kRange);
        SetDlgItemTextA(dialog, kRangeStart, std::to_string(rangeStart).c_str());
        SetDlgItemTextA(dialog, kPreset, std::to_string(preset).c_str());
    } else {
        CheckRadioButton(dialog, kAll, kRange, kAll);
        Click(dialog, kAll);
    }
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    if (WaitUntil([&] { return !IsWindow(dialog); }, 3000)) return true;
    if (open) *open = dialog;
    return false;
}

// One run of system 1 (live or replayed) from Start to its end; false when it did not run.
bool Start(const ServerProcess& server, HWND main)
{
    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    return WaitPublishedStates(server, 1, 1, kWaitMs);
}
bool Halt(const ServerProcess& server, HWND main)
{
    PostMessageA(main, WM_COMMAND, CmdHalt1, 0);
    return WaitPublishedStates(server, 1, 0, kWaitMs);
}

// One module that records with list files on and replays (the replay of version 1), set up by
// the control file `setup`.
ServerRun RecordingRun(const std::string& setup)
{
    ServerRun run;
    run.ini = "devices=1\nupdaterate=200\nreplver=1\n";
    run.simulation = "devices=1\n" + kPeakSimulation;
    run.files = {{"setup.ctl", setup}};
    run.arguments = "/run=setup.ctl";
    return run;
}

} // namespace

TEST(ReplayPartsProgram, ReplaysShowTheRecordingsSweepsAndTime)
{
    ServerProcess server(RecordingRun("savedata=2\r\nautoinc=0\r\nlumfmt=1\r\nlumname=PARTS.lum\r\n"));
    HWND main = server.WaitForStartup(kStartupMs);
    ASSERT_NE(main, nullptr);
    NearControlClient client(main);
    ASSERT_TRUE(client.WaitForSection(kStartupMs));

    // 1. A run halted and continued twice: three parts, each with its trailer, in PARTS.lst.
    ASSERT_TRUE(Start(server, main));
    for (const int ms : {700, 500, 600}) {
        Sleep(ms);
        ASSERT_TRUE(Halt(server, main));
        if (ms == 600) break;
        PostMessageA(main, WM_COMMAND, CmdContinue1, 0);
        ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    }
    const StatusData parts = Published(server);
    ASSERT_GT(parts.sweeps, 1000.0);
    ASSERT_EQ(StartMarkers(ReadWholeFile(server.Folder() + "PARTS.lst")), static_cast<size_t>(parts.sweeps));

    // 2. One part of about 2 s in WHOLE.lst with the sweep counter in the data (sweep mode bit
    // 12 clear: format 0x1C), and one without it (as built in, format 0x18) in NOCOUNT.lst.
    EXPECT_EQ(client.Run("lumname=WHOLE.lum").reply, "OK");
    EXPECT_EQ(client.Run("sweepmode=a080").reply, "OK");
    ASSERT_TRUE(Start(server, main));
    Sleep(2000);
    ASSERT_TRUE(Halt(server, main));
    const StatusData whole = Published(server);
    const std::string wholeFile = ReadWholeFile(server.Folder() + "WHOLE.lst");
    EXPECT_NE(wholeFile.find("time_patch=1c\r"), std::string::npos) << wholeFile.substr(wholeFile.find("time_patch="), 16);
    EXPECT_EQ(client.Run("lumname=NOCOUNT.lum").reply, "OK");
    EXPECT_EQ(client.Run("sweepmode=b080").reply, "OK");
    ASSERT_TRUE(Start(server, main));
    Sleep(700);
    ASSERT_TRUE(Halt(server, main));
    const StatusData nocount = Published(server);
    EXPECT_NE(ReadWholeFile(server.Folder() + "NOCOUNT.lst").find("time_patch=18"), std::string::npos);
    const std::vector<uint32_t> liveCounts = SpectrumCounts(0, 4096);

    // The halted and continued run replayed: its three parts' sweeps and time.
    ASSERT_TRUE(ReplayDialog(server, main, "PARTS.lst", 0, 0));
    ASSERT_TRUE(Start(server, main));
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs));
    const StatusData replayed = Published(server);
    EXPECT_EQ(replayed.sweeps, parts.sweeps);
    EXPECT_NEAR(replayed.realtime, parts.realtime, 0.15);

    // A range of 1000 sweeps of WHOLE.lst, whose only reading is its trailer: the time those
    // sweeps took in the recording, not the time the replay took.
    ASSERT_TRUE(ReplayDialog(server, main, "WHOLE.lst", 100, 1000));
    ASSERT_TRUE(Start(server, main));
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs));
    const StatusData range = Published(server);
    EXPECT_NEAR(range.realtime, whole.realtime * 1000.0 / whole.sweeps, 0.05);

    // NOCOUNT.lst: a range is refused in the dialog, with a message; All replays all of it.
    HWND open = nullptr;
    EXPECT_FALSE(ReplayDialog(server, main, "NOCOUNT.lst", 100, 1000, &open));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(SendDlgItemMessageA(open, kAll, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(open, kRange)));
    PostMessageA(open, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(open); }, kWaitMs));
    bool told = false;
    for (const std::string& line : server.UiLog())
        told = told || line.find("NOCOUNT.lst holds no sweep counter (word format 18)") != std::string::npos;
    EXPECT_TRUE(told);
    ASSERT_TRUE(Start(server, main));
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs));
    EXPECT_EQ(SpectrumCounts(0, 4096), liveCounts);
    EXPECT_EQ(Published(server).starts, nocount.starts);
}

// A replay with list files turned on writes what it replays into a list file of its own. When the
// replay has gone through the whole recording it ends by itself, and that list file is closed
// then with its trailer: all of it is on the disk while the server goes on running, not only
// once it ends.
TEST(ReplayPartsProgram, AListFileWrittenDuringAReplayIsClosedWhenTheReplayEnds)
{
    ServerProcess server(RecordingRun("savedata=2\r\nautoinc=0\r\nlumfmt=1\r\nlumname=REC.lum\r\nprena=4\r\nswpreset=3000\r\n"));
    HWND main = server.WaitForStartup(kStartupMs);
    ASSERT_NE(main, nullptr);
    NearControlClient client(main);
    ASSERT_TRUE(client.WaitForSection(kStartupMs));

    // A run to its sweep preset.
    ASSERT_TRUE(Start(server, main));
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs));
    const ListParts recorded = ReadListParts(ReadWholeFile(server.Folder() + "REC.lst"));
    ASSERT_EQ(recorded.closed.size(), 1u);
    ASSERT_GT(recorded.Markers(), 1000u);

    // The replay takes the recording's header, list files off; the user turns them on again
    // with another name.
    ASSERT_TRUE(ReplayDialog(server, main, "REC.lst", 0, 0));
    EXPECT_EQ(client.Run("lumname=OUT.lum").reply, "OK");
    EXPECT_EQ(client.Run("savedata=2").reply, "OK");
    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    ListParts out;
    const bool closed = WaitUntil(
        [&] {
            out = ReadListParts(ReadWholeFile(server.Folder() + "OUT.lst"));
            return out.closed.size() == recorded.closed.size() + 1 && out.open == 0 && out.Markers() == recorded.Markers();
        },
        kWaitMs);
    EXPECT_TRUE(closed) << out.Markers() << " of " << recorded.Markers() << " start markers, " << out.closed.size()
                        << " trailer(s)";
    EXPECT_TRUE(out.header);
    // The recording's own trailer is replayed with its words; the replay's part ends behind it
    // with a trailer of its own.
    for (const ListPart& part : out.closed) EXPECT_EQ(part.trailerSweeps, part.markers) << "a trailer with its part's sweeps";
    EXPECT_EQ(Published(server).state, 0u) << "the replay ended by itself";
    EXPECT_EQ(Published(server).sweeps, static_cast<double>(recorded.Markers()));
}
