#include "MainCommands_win.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "Evaluation.h"
#include "Hardware.h"
#include "Messages.h"
#include "Notify.h"
#include "Settings.h"
#include "Shell.h"
#include "ShellWin.h"
#include "Rovud.h"
#include "DataLib.h"
#include "Dialogs.h"
#include "HardwDlg.h"
#include "ModuleRecord.h"
#include "ShellState.h"
#include "Operations.h"
#include "WaitInfo.h"

namespace {

// Sorted by id, ranges never overlapping.
constexpr ServerCommandRow kServerCommands[] = {
    {CmdSaveAllSettings, CmdSaveAllSettings, SaveSettingsCmd, CommandKind::Operation},
    {CmdContinue1, CmdContinue1, ContinueCmd, CommandKind::Operation},
    {CmdStart1, CmdStart1, StartCmd, CommandKind::Operation},
    {CmdHalt1, CmdHalt1, HaltCmd, CommandKind::Operation},
    {CmdNewSetting, CmdNewSetting, NewSettingCmd, CommandKind::Operation},
    {CmdGetStatus, CmdGetStatus, GetStatusCmd, CommandKind::Free},
    {CmdSaveData, CmdSaveData, SaveDataCmd, CommandKind::Operation},
    {CmdErase1, CmdErase1, EraseCmd, CommandKind::Operation},
    {CmdLoadData, CmdLoadData, LoadDataCmd, CommandKind::Operation},
    {CmdRefreshDialogs, CmdRefreshDialogs, RefreshDialogsCmd, CommandKind::Free},
    {CmdClientHardwareDlg, CmdClientHardwareDlg, HardwareDlgCmd, CommandKind::Operation},
    {CmdAddData, CmdAddData, LoadDataCmd, CommandKind::Operation},
    {CmdFitStatusDialog, CmdFitStatusDialog, FitMainWindowCmd, CommandKind::Free},
    {CmdLedBlink, CmdLedBlink + 3, OutputPatternCmd, CommandKind::Free},
    {CmdSubtractData, CmdSubtractData, LoadDataCmd, CommandKind::Operation},
    {CmdClientSysDefDlg, CmdClientSetDisplayDlg, DialogCmd, CommandKind::Operation},
    {CmdClientReplayDlg, CmdClientReplayDlg, ReplayDlgCmd, CommandKind::Operation},
    {CmdProiCreated, CmdProiDeleted, ProiNoticeCmd, CommandKind::Free},
    {CmdSaveProis, CmdSaveProis, ProiNoticeCmd, CommandKind::Free},
    {CmdFinishModuleD, CmdFinishModuleC, FinishModuleCmd, CommandKind::RunEvent},
    {CmdExit, CmdExit, ExitMenuCmd, CommandKind::Free},
    {CmdDataDlg, CmdDataDlg, DialogCmd, CommandKind::Operation},
    {CmdAbout, CmdAbout, AboutCmd, CommandKind::Free},
    {CmdHardwareDlg, CmdHardwareDlg, HardwareDlgCmd, CommandKind::Operation},
    {CmdSystemDlg, CmdSystemDlg, DialogCmd, CommandKind::Operation},
    {CmdRemoteDlg, CmdRemoteDlg, RemoteDlgCmd, CommandKind::Free},
    {CmdMapSpectraDlg, CmdMapSpectraDlg, DialogCmd, CommandKind::Operation},
    {CmdErase3, CmdErase4, EraseCmd, CommandKind::Operation},
    {CmdStart2, CmdStart2, StartCmd, CommandKind::Operation},
    {CmdHalt2, CmdHalt2, HaltCmd, CommandKind::Operation},
    {CmdContinue2, CmdContinue2, ContinueCmd, CommandKind::Operation},
    {CmdStart3, CmdStart3, StartCmd, CommandKind::Operation},
    {CmdHalt3, CmdHalt3, HaltCmd, CommandKind::Operation},
    {CmdContinue3, CmdContinue3, ContinueCmd, CommandKind::Operation},
    {CmdStart4, CmdStart4, StartCmd, CommandKind::Operation},
    {CmdHalt4, CmdHalt4, HaltCmd, CommandKind::Operation},
    {CmdContinue4, CmdContinue4, ContinueCmd, CommandKind::Operation},
    {CmdExecText, CmdExecText + 3, ExecTextCmd, CommandKind::Operation},
    {CmdStartAll, CmdStartAll, StartAllCmd, CommandKind::Operation},
    {CmdErase2, CmdErase2, EraseCmd, CommandKind::Operation},
    {CmdDisplayProgram, CmdDisplayProgram, DisplayProgramCmd, CommandKind::Free},
    {CmdReplayDlg, CmdReplayDlg, ReplayDlgCmd, CommandKind::Operation},
};

constexpr bool RowsInOrder()
{
    for (size_t i = 0; i < std::size(kServerCommands); ++i) {
        if (kServerCommands[i].first > kServerCommands[i].last) return false;
        if (i > 0 && kServerCommands[i - 1].last >= kServerCommands[i].first) return false;
    }
    return true;
}
static_assert(RowsInOrder(), "command rows sorted by id, without overlaps");

int BaseSpectra()
{
    return std::clamp(gDef.nbase, 0, kMaxSpectra);
}

// Start, Halt, Continue and Close wait at most this long while readout threads are created or
// joined, in steps that keep the window's messages flowing.
constexpr ULONGLONG kBusyWaitMs = 4000;
constexpr int kBusyPollMs = 50;

} // namespace

bool BusyWaitPassed()
{
    // A pause of the operation that waits: the window answers, other commands wait their turn.
    const ULONGLONG start = GetTickCount64();
    while (StartStopBusy.load(std::memory_order_relaxed) && GetTickCount64() - start < kBusyWaitMs)
        ShowWaitInfo(kBusyPollMs, nullptr);
    return !StartStopBusy.load(std::memory_order_relaxed);
}

void BusyWaitOnce()
{
    BusyWaitPassed();
}

namespace {

const char kBusy[] = "The server is busy with another command! \nPlease try again when it has ended!";

const ServerCommandRow* RowOf(uint32_t id)
{
    const auto row = std::upper_bound(std::begin(kServerCommands), std::end(kServerCommands), id,
                                      [](uint32_t v, const ServerCommandRow& r) { return v < r.first; });
    if (row == std::begin(kServerCommands)) return nullptr;
    const ServerCommandRow& r = *std::prev(row);
    return id >= r.first && id <= r.last ? &r : nullptr;
}

// The acquisition commands: a request that waits for its turn and is given again before it
// came changes nothing by running twice (a run that a later Halt ends at once, a second save of
// the same counts), so equal ones that wait collapse into the latest. Any other command (a
// save, a load, a command text) runs as often as it was given.
std::string RequestKey(ServerCommandFn run, uint32_t id, LPARAM lParam)
{
    for (ServerCommandFn acquisition : {StartCmd, StartAllCmd, HaltCmd, ContinueCmd, EraseCmd})
        if (run == acquisition) return std::to_string(id) + "/" + std::to_string(lParam);
    return {};
}

} // namespace

const ServerCommandRow* ServerCommandRows(size_t& count)
{
    count = std::size(kServerCommands);
    return kServerCommands;
}

namespace {

// The WM_COMMAND of the main window that its thread took from the queue last, until the window
// procedure takes the mark.
struct PostedCommand {
    HWND window = nullptr;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
PostedCommand gPosted;
HHOOK gPostedHook;

LRESULT CALLBACK NotePostedCommand(int code, WPARAM removal, LPARAM lParam)
{
    if (code == HC_ACTION && removal == PM_REMOVE) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg->message == WM_COMMAND) gPosted = {msg->hwnd, msg->wParam, msg->lParam};
    }
    return CallNextHookEx(gPostedHook, code, removal, lParam);
}

} // namespace

void AnswerSentMessages()
{
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

void WatchPostedCommands()
{
    if (!gPostedHook) gPostedHook = SetWindowsHookExA(WH_GETMESSAGE, NotePostedCommand, nullptr, GetCurrentThreadId());
}

bool TakePostedCommand(HWND window, WPARAM wParam, LPARAM lParam)
{
    const bool posted = gPosted.window == window && gPosted.wParam == wParam && gPosted.lParam == lParam;
    gPosted = {};
    return posted;
}

LRESULT RunServerCommand(HWND window, WPARAM wParam, LPARAM lParam)
{
    // Taken first: the marks belong to this message alone.
    const bool own = TakeOwnCommand();
    const bool posted = TakePostedCommand(window, wParam, lParam);
    const uint32_t id = LOWORD(wParam);
    const ServerCommandRow* r = RowOf(id);
    if (!r) return DefWindowProcA(window, WM_COMMAND, wParam, lParam);
    if (r->kind == CommandKind::Free) return r->run(window, id, lParam);
    if (r->kind == CommandKind::RunEvent) {
        LRESULT result = 0;
        RunRunEvent([&] { result = r->run(window, id, lParam); });
        return result;
    }
    if (own) {
        OperationScope scope(ScopeKind::Operation);
        return r->run(window, id, lParam);
    }
    // The program is ending: nothing more runs.
    if (ProgramEnding()) return 0;
    // A command sent by another thread or program waits for its answer: it cannot wait for the
    // end of the operation. One that was posted waits, even when it is taken inside the handling
    // of another program's sent message (InSendMessage is true for all of that).
    if (OperationGateClosed() && InSendMessage() && !posted) {
        RefusalMessage(kBusy);
        return 0;
    }
    if (!OperationGateClosed() && QueuedOperations() == 0) {
        OperationScope scope(ScopeKind::Operation);
        return r->run(window, id, lParam);
    }
    const ServerCommandFn run = r->run;
    RunOrQueueRequest(RequestKey(run, id, lParam), [window, id, lParam, run] { run(window, id, lParam); });
    return 0;
}

LRESULT RunCloseRequest(HWND window)
{
    RequestClose([window] { CloseMainWindow(window); });
    return 0;
}

void FitMainWindowAroundStatus(HWND window, HWND status)
{
    ShowWindow(window, SW_SHOW);
    ShowWindow(status, SW_SHOW);
    UpdateWindow(window);
    // The status dialog's client area, plus the main window's border and menu, plus 3 pixels.
    RECT outer, inner, dialog;
    GetWindowRect(window, &outer);
    GetClientRect(window, &inner);
    GetClientRect(status, &dialog);
    const int width = dialog.right + (outer.right - outer.left - inner.right) + 3;
    const int height = dialog.bottom + (outer.bottom - outer.top - inner.bottom) + 3;
    MoveWindow(window, outer.left, outer.top, width, height, TRUE);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
}

LRESULT FitMainWindowCmd(HWND window, uint32_t, LPARAM)
{
    HWND status = static_cast<HWND>(gShell.hStatusDlg);
    if (!status) {
        CreateStatusDialog();
        for (int s = 0; s < BaseSpectra(); ++s) {
            UpdateSpectrumStatus(s);
            EnableStatusControls(gShell.hStatusDlg, s);
        }
        return 0;
    }
    FitMainWindowAroundStatus(window, status);
    return 0;
}

LRESULT ExitMenuCmd(HWND window, uint32_t, LPARAM)
{
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 0;
}

LRESULT AboutCmd(HWND window, uint32_t, LPARAM)
{
    DoDialog(static_cast<HINSTANCE>(gShell.ServerInstance), "ABOUTDLGFX3", window, ServerAboutDlgProc, 0);
    return 0;
}

LRESULT RefreshDialogsCmd(HWND, uint32_t, LPARAM)
{
    RefreshOpenSettingsDialogs();
    return 1;
}

LRESULT HardwareDlgCmd(HWND window, uint32_t id, LPARAM)
{
    if (hHardwDlg) return 1;
    const bool client = id == CmdClientHardwareDlg;
    if (client) {
        gShell.ClientDialogOpen = 1;
        SetForegroundWindow(window);
    }
    DoDialog(static_cast<HINSTANCE>(gShell.ServerInstance), "HARDWDLG2", window, HardwDlgProc, 0);
    if (!client) return 0;
    FrameToFront();
    // A calibration that the dialog requested is looked at after 10 x m further ticks.
    for (int m = 0; m < ModuleCount(); ++m)
        if (gModuleRecord[m].CalibRequest != 0) gShell.TimerJobCount[m] = gShell.TimerJobTicks - 10 * m;
    return 0;
}

LRESULT RemoteDlgCmd(HWND window, uint32_t, LPARAM)
{
    DoDialog(static_cast<HINSTANCE>(gShell.ServerInstance), "PORTEXDLG", window, PortexDlgProc, 0);
    return 0;
}

LRESULT ExecTextCmd(HWND, uint32_t id, LPARAM)
{
    // 1123 runs the text for the current selection, 1124..1126 for spectrum 1, 2, 3.
    RunDatCommandText(id == CmdExecText ? gShell.CurrentSelection : static_cast<int>(id - CmdExecText));
    return 1;
}

void ExecDisplayProgram(HWND window)
{
    if (!gRovud.ClientExec) return;
    // The display program works in the current directory: the start folder, where the server's
    // data are.
    SetCurrentDirectoryA(gShell.StartDirectory);
    // 32 and above: started, or nothing to start (its frame exists or is coming up).
    const int result = gRovud.ClientExec(window);
    if (result < 32) ShowProgramNotStarted("VORLIX.EXE", result);
}

LRESULT DisplayProgramCmd(HWND window, uint32_t, LPARAM)
{
    if (FrameExists()) return 0;
    ExecDisplayProgram(window);
    return 0;
}

void RunTimer1Jobs()
{
    RunTimerJobs();
    const int devices = ModuleCount();
    for (int m = 0; m < devices; ++m) CheckScalerRefresh(m);
    for (int s = 0; s < BaseSpectra(); ++s) {
        const int m = s % devices;
        if ((gStatus[m].state & 1) && gSetting[s].active != 0) UpdateSpectrumStatus(s);
    }
}
