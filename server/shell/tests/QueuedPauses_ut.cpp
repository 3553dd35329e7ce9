// The pauses of operations that the queue runs, in process on the real main window: every
// operation of the window's table, and the close, posted while another operation holds the gate,
// so that it starts from the queue. Whatever pause it opens (the close's and Start of all's waits
// for the halted runs, a control file's "delay", a settings dialog), a command posted in the
// pause and the end of a run's readout that arrives in it run in it, not after it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Doubles.h"
#include "MainCommands_win.h"
#include "MainWindowFixture.h"
#include "Messages.h"
#include "ModuleEnd.h"
#include "Operations.h"
#include "RunControl.h"
#include "RunFlags.h"
#include "ServerState.h"
#include "Settings.h"
#include "ShellState.h"
#include "StatusRecords.h"
#include "SystemRun.h"
#include "WaitInfo.h"

namespace {

// The close is no row of the table (its menu command posts WM_CLOSE): it stands as id 0.
constexpr uint32_t kClose = 0;
// A ROI bound that the probe's line sets on spectrum 1.
constexpr int32_t kProbeRoimin = 77;

// What the probe saw in the pause it looked at.
struct Probe {
    size_t level = 0;        // the pauses open when it posted, 0: no pause opened
    bool ranInPause = false; // when the pause ended: the command had run, every halted run ended
    bool ranWhileOpen = false; // so already while the pause went on
    ULONGLONG posted = 0;
    std::string seen;        // what it saw last in the pause, or as it ended
};
Probe gProbe;

// A module halted in hardware whose readout has not yet ended.
bool AnyRunStillEnding()
{
    for (int m = 0; m < kMaxModules; ++m)
        if (LogCount("HaltScalers " + std::to_string(m)) > 0 && gStatus[m].state != 0) return true;
    return false;
}

bool AnyRunEnded()
{
    for (int m = 0; m < kMaxModules; ++m)
        if (LogCount("EndModuleThreads " + std::to_string(m)) > 0) return true;
    return false;
}

// What arrived in the pause has run: the probe's command, the halted runs' ends, the queue.
bool AllRan()
{
    return gSetting[1].roimin == kProbeRoimin && QueuedOperations() == 0 && AnyRunEnded() && !AnyRunStillEnding();
}

std::string Seen()
{
    return "roimin " + std::to_string(gSetting[1].roimin) + ", queued " + std::to_string(QueuedOperations()) +
           ", ended " + std::to_string(AnyRunEnded()) + ", ending " + std::to_string(AnyRunStillEnding());
}

// As the probed pause ends: what arrived in it has run.
void PauseEnds(size_t open)
{
    if (gProbe.level == 0 || open != gProbe.level) return;
    gProbe.seen = Seen();
    gProbe.ranInPause = AllRan();
}

BOOL CALLBACK CancelDialog(HWND w, LPARAM)
{
    char cls[16] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (IsWindowVisible(w) && std::strcmp(cls, "#32770") == 0) PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

// Runs in every message loop of the test thread. In the first pause that opens it posts the
// probe: a command of the display program (spectrum 1's command text, a line that sets the ROI)
// and, unless the pausing operation halted it, the halt of system 2, whose readout ends later.
// A dialog is cancelled once all that has run, or after a while.
VOID CALLBACK Watch(HWND, UINT, UINT_PTR, DWORD)
{
    const HWND main = static_cast<HWND>(gShell.MainWindow);
    if (gProbe.level == 0 && OpenPauses() > 0 && IsWindow(main)) {
        gProbe.level = OpenPauses();
        gProbe.posted = GetTickCount64();
        std::snprintf(gDat.cmdtext, sizeof gDat.cmdtext, "roimin=%d", kProbeRoimin);
        PostMessageA(main, WM_COMMAND, CmdExecText + 1, 0);
        if (gStatus[1].state == 1) PostMessageA(main, WM_COMMAND, CmdHalt2, 0);
        return;
    }
    if (gProbe.level == 0) return;
    if (OpenPauses() >= gProbe.level && AllRan()) gProbe.ranWhileOpen = true;
    if (AllRan() || GetTickCount64() - gProbe.posted > 3000)
        EnumThreadWindows(GetCurrentThreadId(), CancelDialog, 0);
}

// The operations of the table (what the queue runs), and the close.
std::vector<uint32_t> QueuedIds()
{
    std::vector<uint32_t> ids{kClose};
    size_t count = 0;
    const ServerCommandRow* rows = ServerCommandRows(count);
    for (size_t r = 0; r < count; ++r)
        if (rows[r].kind == CommandKind::Operation)
            for (uint32_t id = rows[r].first; id <= rows[r].last; ++id) ids.push_back(id);
    return ids;
}

// Those that open a pause while systems 1 and 2 measure: the close, Start of all, a command
// text that holds a "delay", the settings, mapping and replay dialogs, and the refusal's message
// of a Start of the measuring system 1 or a Continue of a measuring system.
bool OpensAPause(uint32_t id)
{
    static const std::set<uint32_t> kPausing = {
        kClose,          CmdStart1,         CmdContinue1,      CmdContinue2,      CmdStartAll,       CmdExecText,       CmdExecText + 1,    CmdExecText + 2,
        CmdExecText + 3, CmdClientHardwareDlg, CmdHardwareDlg, CmdClientSysDefDlg, CmdClientDataDlg,
        CmdClientSetDisplayDlg, CmdDataDlg, CmdSystemDlg,      CmdMapSpectraDlg,   CmdClientReplayDlg,
        CmdReplayDlg};
    return kPausing.count(id) != 0;
}

class QueuedPauseRows : public MainWindowTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(QueuedPauseRows, ACommandAndARunsEndArrivingInItsPauseRunInIt)
{
    const uint32_t id = GetParam();
    SetModules(2);
    gIni.replver = 1;
    for (int m = 0; m < 2; ++m) {
        gStatus[m].state = 1;
        ResetModuleStop(m);
        ReadoutGeneration[m] = BeginRunPart(gRun, m);
    }
    // The close's own halts take a while: its wait comes when a readout takes longer.
    FinishStoppedModulesAfter(id == kClose ? 600 : 200);
    // A command text of the display program that pauses: the wait of a file.
    std::snprintf(gDat.cmdtext, sizeof gDat.cmdtext, "delay 800");
    // The close asks to stop the runs and whether to save the settings.
    if (id == kClose) answers = {IDOK, IDOK, IDNO};
    gProbe = {};
    const UINT_PTR watch = SetTimer(nullptr, 0, 10, Watch);
    WatchPauseEnds(PauseEnds);
    RunOrQueueOperation([&] {
        if (id == kClose) PostMessageA(window, WM_CLOSE, 0, 0);
        else PostMessageA(window, WM_COMMAND, id, 0);
        // A message of the operation that holds the gate: the command waits in the queue.
        ShowWaitInfo(60, "Now waiting for trigger");
        EXPECT_EQ(QueuedOperations(), 1u) << "queued behind the operation";
    });
    Pump(100);
    KillTimer(nullptr, watch);
    WatchPauseEnds(nullptr);
    EXPECT_EQ(OpenPauses(), 0u);
    EXPECT_EQ(QueuedOperations(), 0u);
    EXPECT_EQ(gProbe.level > 0, OpensAPause(id)) << "a pause opened";
    if (gProbe.level > 0) {
        EXPECT_TRUE(gProbe.ranInPause) << "the command and the run's end ran in the pause: " << gProbe.seen;
        // A pause that does not wait for the halted runs goes on after their ends: these are
        // not held until it ends (a file's "delay", a message, a dialog).
        if (id != kClose && id != CmdStartAll) {
            EXPECT_TRUE(gProbe.ranWhileOpen) << "done while the pause went on";
        }
    }
    if (id == kClose) {
        EXPECT_FALSE(IsWindow(window));
    }
    if (HasFailure()) {
        std::string all;
        for (const std::string& line : DoubleLog()) all += line + " | ";
        ADD_FAILURE() << all;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, QueuedPauseRows, ::testing::ValuesIn(QueuedIds()),
                         [](const ::testing::TestParamInfo<uint32_t>& i) {
                             return i.param == kClose ? std::string("Close") : "Command" + std::to_string(i.param);
                         });

} // namespace
