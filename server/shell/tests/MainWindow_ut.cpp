// The main window in process: closing, the end without questions, the message loop, its
// commands and timer, with the recording doubles of the neighbours.
#include <windows.h>
#include <dde.h>

#include <gtest/gtest.h>

#include <thread>

#include "DataLib.h"
#include "DdeClient.h"
#include "Doubles.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "MainWindowFixture.h"
#include "Messages.h"
#include "ServerTestKit.h"
#include "Settings.h"
#include "Shell.h"
#include "ShellState.h"
#include "ShellWin.h"

namespace {

// The closing question, in front of every window of the system.
constexpr UINT kYesNoDefaultNo = MB_YESNO | MB_DEFBUTTON2 | kServerBoxInFront;

class CloseTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        FinishStoppedModulesAfter(300);
    }
    static int AllStops()
    {
        int n = 0;
        for (int m = 0; m < kMaxModules; ++m) n += Stops(m);
        return n;
    }
};

} // namespace

TEST_F(CloseTest, IdleServerAsksOnlyWhetherToSaveAndClosesWithoutTellingTheFrame)
{
    PeerWindow frame(kFrameClass);
    answers = {IDNO};
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Save Settings ?"}));
    EXPECT_GE(LogIndex("Box Save Settings ? " + std::to_string(kYesNoDefaultNo)), 0);
    // The clients released before the question; the shaped ROIs, which a Yes saves, after it.
    EXPECT_LT(LogIndex("DestroyClient"), LogIndex("Box Save Settings ? " + std::to_string(kYesNoDefaultNo)));
    EXPECT_LT(LogIndex("Box Save Settings ? " + std::to_string(kYesNoDefaultNo)), LogIndex("DeleteAllProis"));
    EXPECT_TRUE(QuitPosted());
    Sleep(100);
    for (const std::string& line : frame.Log()) EXPECT_NE(line, "WM_COMMAND 1090 0");
}

// Every open settings dialog gets its OK before the question, System Definition among them, in
// the order that puts the nested dialogs' edits into the commits that follow.
TEST_F(CloseTest, TheExitCommitsEveryOpenSettingsDialogInOrderBeforeAskingToSave)
{
    OpenSettingsDialogs dialogs;
    size_t oksAtQuestion = 0;
    const ModalUiHook hook = [](const ModalUiRequest* request, void* context) -> INT_PTR {
        auto* oks = static_cast<std::pair<OpenSettingsDialogs*, size_t*>*>(context);
        *oks->second = oks->first->oks.size();
        return request->kind == ModalMessageBox ? IDNO : 0;
    };
    std::pair<OpenSettingsDialogs*, size_t*> context{&dialogs, &oksAtQuestion};
    SetModalUiHook(hook, &context);
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(dialogs.oks, (std::vector<std::string>{"Inspect", "thresholds", "module settings", "System Definition",
                                                     "SETDISPLAY"}));
    EXPECT_EQ(oksAtQuestion, 5u) << "committed before \"Save Settings ?\"";
}

TEST_F(CloseTest, CancelForOneModuleKeepsTheServerOpenAfterHaltingTheOther)
{
    SetModules(2);
    gStatus[0].state = 1;
    gStatus[1].state = 1;
    answers = {IDCANCEL, IDOK};
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Measurement is running! Ok to stop?",
                                               "Measurement is running! Ok to stop?"}));
    EXPECT_EQ(Stops(0), 0);
    EXPECT_EQ(Stops(1), 1);
    EXPECT_EQ(LogIndex("DestroyClient"), -1);
}

TEST_F(CloseTest, AMeasuringSystemIsHaltedAndFinishesBeforeTheWindowGoes)
{
    // Module A in system 4.
    gSetting[0].active = 4;
    gTav[0].sysnum = 4;
    gStatus[0].state = 1;
    answers = {IDOK, IDNO};
    const ULONGLONG start = GetTickCount64();
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_GE(GetTickCount64() - start, 250u);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(AllStops(), 1);
    // Stopped, then finished (its threads joined) before the clients are released.
    EXPECT_LT(LogIndex("HaltScalers 0"), LogIndex("EndModuleThreads 0"));
    EXPECT_LT(LogIndex("EndModuleThreads 0"), LogIndex("DestroyClient"));
    EXPECT_EQ(gStatus[0].state, 0u);
    EXPECT_EQ(boxes.back(), "Save Settings ?");
}

TEST_F(CloseTest, AStartOrStopInProgressKeepsTheWindowAfterOneWait)
{
    StartStopBusy = 1;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_GE(GetTickCount64() - start, 3900u);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CloseTest, ExitServerHaltsWithoutQuestionsAndWaitsForTheFinish)
{
    SetModules(2);
    gStatus[1].state = 1;
    ExitServer();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(AllStops(), 1);
    EXPECT_LT(LogIndex("HaltScalers 1"), LogIndex("EndModuleThreads 1"));
    EXPECT_LT(LogIndex("EndModuleThreads 1"), LogIndex("DestroyClient"));
    EXPECT_TRUE(QuitPosted());
}

TEST_F(CloseTest, ExitServerEndsAModuleThatNeverFinishesByForceAfterTenSeconds)
{
    FinishStoppedModulesAfter(-1);
    gModuleRecord[0].Ctrl0Copy = 1; // read out through its FIFO
    gStatus[0].state = 1;
    const ULONGLONG start = GetTickCount64();
    ExitServer();
    const ULONGLONG took = GetTickCount64() - start;
    EXPECT_GE(took, 9900u);
    EXPECT_LT(took, 15000u);
    // Stopped once; the second halt forces the end: the readout flags set, the threads joined.
    EXPECT_EQ(AllStops(), 1);
    EXPECT_EQ(ReadoutStop[0].load(), 1u);
    EXPECT_EQ(ReadoutDone[0].load(), 1u);
    EXPECT_LT(LogIndex("EndModuleThreads 0"), LogIndex("DestroyClient"));
    EXPECT_EQ(gStatus[0].state, 0u);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(CloseTest, AModuleAlreadyReadingOutIsNotHaltedAgainButAwaited)
{
    // A second HaltSystem would force the end of a module that still drains its FIFO.
    gStatus[0].state = 3;
    gModuleRecord[0].ModuleStopped = 1;
    FinishStoppedModulesAfter(-1);
    // Its Buffer Write thread is done 200 ms later.
    SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        PostMessageA(static_cast<HWND>(gShell.MainWindow), WM_COMMAND, 830, 0);
    });
    answers = {IDOK, IDNO};
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(AllStops(), 0);
    EXPECT_LT(LogIndex("EndModuleThreads 0"), LogIndex("DestroyClient"));
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(MainWindowTest, DestroyEndsTheConversationsAndPostsQuit)
{
    RawDdeClient client;
    const std::vector<HWND> servers = client.Initiate(nullptr, nullptr, window);
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_TRUE(DdeAnyConversation());
    DestroyWindow(window);
    // The client is told; with no answer waiting the server does not wait for one, and its
    // window goes with the main window.
    EXPECT_TRUE(client.WaitForMessage(WM_DDE_TERMINATE, servers[0], 5000));
    EXPECT_TRUE(QuitPosted());
    EXPECT_FALSE(IsWindow(servers[0]));
    DdeResetTables();
}

TEST_F(MainWindowTest, ExitMenuCommandPostsClose)
{
    answers = {IDNO};
    SendMessageA(window, WM_COMMAND, CmdExit, 0);
    EXPECT_TRUE(IsWindow(window));
    Pump(100);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Save Settings ?"}));
}

TEST_F(MainWindowTest, DisplayProgramIsStartedFromTheStartDirectoryOnlyWithoutItsFrame)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    char before[MAX_PATH];
    GetCurrentDirectoryA(sizeof before, before);
    strcpy(gShell.StartDirectory, temp);
    {
        PeerWindow frame(kFrameClass);
        SendMessageA(window, WM_COMMAND, CmdDisplayProgram, 0);
        EXPECT_EQ(LogIndex("ClientExec"), -1);
    }
    SendMessageA(window, WM_COMMAND, CmdDisplayProgram, 0);
    EXPECT_GE(LogIndex("ClientExec"), 0);
    char now[MAX_PATH];
    GetCurrentDirectoryA(sizeof now, now);
    EXPECT_EQ(std::string(now) + "\\", std::string(temp));
    SetCurrentDirectoryA(before);
}

TEST_F(MainWindowTest, MessagesWithoutAHandlerChangeNothing)
{
    // A command id without a row, a registered message of no interest, WM_NULL.
    EXPECT_EQ(SendMessageA(window, WM_COMMAND, 199, 12345), 0);
    EXPECT_EQ(SendMessageA(window, RegisterWindowMessageA(kStatusMessageName), StatusChanged, 7), 0);
    EXPECT_EQ(SendMessageA(window, WM_NULL, 0, 0), 0);
    EXPECT_TRUE(DoubleLog().empty());
    EXPECT_TRUE(IsWindow(window));
    // "LUMNEARCONTROL" goes to its handler, which refuses a reference of no spectrum.
    EXPECT_EQ(SendMessageA(window, RegisterWindowMessageA(kNearControlMessageName), 1301, -1), 0);
    EXPECT_TRUE(DoubleLog().empty());
}

TEST_F(MainWindowTest, RestoredSizeFitsTheWindowAroundTheStatusDialog)
{
    SetModules(2);
    gDef.nbase = 4;
    static HWND status;
    CreateStatusDialogHook = [] {
        status = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 420, 260,
                                 static_cast<HWND>(gShell.MainWindow), nullptr, nullptr, nullptr);
        gShell.hStatusDlg = status;
    };
    MSG msg;
    SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_FALSE(PeekMessageA(&msg, window, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, 0);
    ASSERT_TRUE(PeekMessageA(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(msg.wParam, CmdFitStatusDialog);

    // The first 250 creates the dialog and fills it.
    DispatchMessageA(&msg);
    ASSERT_EQ(gShell.hStatusDlg, status);
    EXPECT_EQ(DoubleLog(), (std::vector<std::string>{"CreateStatusDialog", "ShowStatusValues 0",
                                                     "EnableStatusControls 0", "ShowStatusValues 1",
                                                     "EnableStatusControls 1", "ShowStatusValues 2",
                                                     "EnableStatusControls 2", "ShowStatusValues 3",
                                                     "EnableStatusControls 3"}));
    // The next one fits the window: the dialog's client area, the frame and menu, 3 pixels.
    SendMessageA(window, WM_COMMAND, CmdFitStatusDialog, 0);
    Pump(100);
    RECT outer, inner;
    GetWindowRect(window, &outer);
    GetClientRect(window, &inner);
    EXPECT_EQ(inner.right, 423);
    EXPECT_EQ(inner.bottom, 263);
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(MainWindowTest, TimerOneRunsTheJobsAndPublishesTheSpectraOfMeasuringModules)
{
    SetModules(2);
    gDef.nbase = 6;
    gStatus[1].state = 1; // module B measures: spectra 1, 3, 5
    gSetting[3].active = 2;
    gSetting[5].active = 0; // off
    gRovud.StoreStatusData = [](const StatusData*, int s) {
        Log("StoreStatusData", s);
        return 1;
    };
    gShell.TimerJobTicks = 2;
    SendMessageA(window, WM_TIMER, 77, 0);
    // Spectrum 3 publishes its module's first spectrum after itself.
    EXPECT_EQ(DoubleLog(), (std::vector<std::string>{"StoreStatusData 1", "StoreStatusData 3", "StoreStatusData 1"}));
    // The measuring module's scalers are to be read by its readout; no temperature job yet.
    EXPECT_EQ(ScalerReadRequest[0].load(), 0u);
    EXPECT_EQ(ScalerReadRequest[1].load(), 1u);
    EXPECT_EQ(TempReadRequest[1].load(), 0u);
    // At the second tick (10 s) the temperature: read now for the idle module, left to the
    // readout thread of the measuring one.
    SendMessageA(window, WM_TIMER, 77, 0);
    EXPECT_EQ(TempReadRequest[0].load(), 0u);
    EXPECT_EQ(TempReadRequest[1].load(), 1u);
    EXPECT_EQ(gShell.TimerJobCount[0], 0);
    EXPECT_EQ(gShell.TimerJobCount[1], 0);
    gRovud.StoreStatusData = nullptr;
}

TEST_F(MainWindowTest, AJobFromAWorkerThreadRunsOnTheUserInterfaceThread)
{
    DWORD ranOn = 0;
    std::thread worker([&] { EXPECT_TRUE(PostMainJob([&] { ranOn = GetCurrentThreadId(); })); });
    worker.join();
    EXPECT_EQ(ranOn, 0u);
    Pump(50);
    EXPECT_EQ(ranOn, GetCurrentThreadId());
    // The job message from anywhere else finds an empty queue.
    SendMessageA(window, kMainJobMessage, 0, 0x12345678);
}

TEST_F(MainWindowTest, TheLoopPollsWithoutWaitingWhileAStartWaitsForTheTrigger)
{
    // The start is prepared and the line stays as it was: every poll samples it and goes on.
    ModulePrepared[0] = 1;
    GoLineLevel = 0;
    TriggerWait = 16;
    const DWORD ui = GetCurrentThreadId();
    std::thread quit([ui] {
        while (TriggerPollCount.load() < 5000) Sleep(1);
        PostThreadMessageA(ui, WM_QUIT, 3, 0);
    });
    EXPECT_EQ(RunMessageLoop(), 3);
    quit.join();
    EXPECT_GE(TriggerPollCount.load(), 5000u);
    EXPECT_EQ(TriggerWait.load(), 16u);
}

TEST_F(MainWindowTest, TheLoopBlocksWhenNoStartWaitsForTheTrigger)
{
    // Bit 0 only: one poll per message; no bit: none.
    for (uint32_t wait : {1u, 0u}) {
        ModulePrepared[0] = 1;
        TriggerWait = wait;
        TriggerPollCount = 0;
        for (int i = 0; i < 3; ++i) PostMessageA(window, WM_NULL, 0, 0);
        const DWORD ui = GetCurrentThreadId();
        std::thread quit([ui] {
            Sleep(300);
            PostThreadMessageA(ui, WM_QUIT, 0, 0);
        });
        const ULONGLONG start = GetTickCount64();
        EXPECT_EQ(RunMessageLoop(), 0);
        quit.join();
        EXPECT_GE(GetTickCount64() - start, 250u);
        if (wait) {
            EXPECT_GE(TriggerPollCount.load(), 4u);
            EXPECT_LT(TriggerPollCount.load(), 20u);
        } else {
            EXPECT_EQ(TriggerPollCount.load(), 0u);
        }
    }
}

TEST_F(MainWindowTest, ExitAfterEndsTheLoopThroughExitServerOnceAMessageHasClosed)
{
    gShell.Options.exitAfterMs = 200;
    // A self-closing message open when the time is up ends first.
    PostMainJob([] { ShowWaitInfo(1000, "still showing"); });
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(RunMessageLoop(), 0);
    gShell.Options.exitAfterMs = -1;
    EXPECT_GE(GetTickCount64() - start, 900u);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_GE(LogIndex("DestroyClient"), 0);
    EXPECT_TRUE(boxes.empty());
}
