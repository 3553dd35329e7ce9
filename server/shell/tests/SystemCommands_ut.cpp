// The acquisition commands of the systems and the other commands of the main window in
// process, on the real window with the real run control over the recording doubles of the
// readout: refusals and questions with their results, the systems named by the system word,
// the halt of a user against that of an automated run, the erase of a measuring system, the
// trigger wait, the end of a module's readout, and commands with bad parameters.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CmdFiles.h"
#include "DataFiles.h"
#include "DataLib.h"
#include "DialogDriver_win.h"
#include "Dialogs.h"
#include "Doubles.h"
#include "Evaluation.h"
#include "FileNames.h"
#include "Hardware.h"
#include "MainCommands_win.h"
#include "MainWindowFixture.h"
#include "Messages.h"
#include "ModuleEnd.h"
#include "ProiLib.h"
#include "Readout.h"
#include "RunControl.h"
#include "RunFlags.h"
#include "ServerTestKit.h"
#include "Settings.h"
#include "SettingsReader.h"
#include "Shell.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "SystemDefinition.h"
#include "SystemRun.h"

namespace {

// The texts of the self-closing messages shown since the last Take(): every open message is
// closed at once (the user pressing OK), so a refusal does not hold the test for 3 s.
std::vector<std::string> gShown;
UINT_PTR gCloser;

VOID CALLBACK CloseMessages(HWND, UINT, UINT_PTR, DWORD)
{
    if (HWND dialog = static_cast<HWND>(gShell.WaitInfoDialog)) {
        // A pause without a text (a wait for the readout threads) is no message.
        if (gShell.WaitInfoText[0]) gShown.emplace_back(gShell.WaitInfoText);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
}

class SystemCommandTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        gShown.clear();
        gCloser = SetTimer(nullptr, 0, 20, CloseMessages);
        // The hardware stops (on the logging modules); the readout drains until the test
        // finishes it.
        for (ModuleRecord& r : gModuleRecord) r.Absent = 0;
    }
    void TearDown() override
    {
        KillTimer(nullptr, gCloser);
        MainWindowTest::TearDown();
    }

    LRESULT Command(uint32_t id, LPARAM lParam = 0) { return SendMessageA(window, WM_COMMAND, id, lParam); }
    // A module measuring (state 1) or reading out after its stop (3), in a part of its run that
    // its readout's notices carry, as a start begins it.
    static void Measuring(int m)
    {
        gStatus[m].state = 1;
        ResetModuleStop(m);
        ReadoutGeneration[m] = BeginRunPart(gRun, m);
    }
    static void ReadingOut(int m)
    {
        gStatus[m].state = 3;
        gModuleRecord[m].ModuleStopped = 1;
        ReadoutGeneration[m] = BeginRunPart(gRun, m);
    }
    // The system's first module measures.
    static bool Started(int system)
    {
        const int m = FirstModuleOfSystem(system);
        return m >= 0 && gStatus[m].state == 1;
    }
    // The command posted to the main window, taken out of the queue.
    bool PostedCommand(uint32_t id)
    {
        MSG msg;
        while (PeekMessageA(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            if (LOWORD(msg.wParam) == id) return true;
        return false;
    }
};

const char kMeasuring[] = "Measurement is running! Please stop first!";
const char kReadOut[] = "FIFO Data read out in progress! \nPlease stop to terminate read out!";
const char kTerminate[] = "FIFO Data read out in progress! \nTerminate read out? (Data will be lost)!";

} // namespace

TEST_F(SystemCommandTest, CalibrationRefusesAllButStartAndHaltOfTheFirstTwoSystemsWhileItMeasures)
{
    SetModules(4);
    struct Case {
        uint32_t calib;
        uint32_t id;
        LRESULT result;
    };
    const Case cases[] = {
        {1, CmdStart1, 0}, {1, CmdHalt2, 0},     {1, CmdStart3, 0},     {2, CmdStart2, 1},
        {2, CmdHalt2, 1},  {2, CmdContinue2, 0}, {2, CmdStart3, 0},     {2, CmdHalt4, 0},
        {2, CmdStartAll, 0}, {0, CmdContinue4, 1}, {2, CmdStart1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.calib) + " " + std::to_string(c.id));
        CalibBusy = c.calib;
        EXPECT_EQ(Command(c.id), c.result);
        for (StatusData& s : gStatus) s.state = 0;
    }
    CalibBusy = 0;
    EXPECT_TRUE(gShown.empty()) << "refused without a message";
}

TEST_F(SystemCommandTest, StartAndContinueOfSystemOneRefuseAMeasuringOrReadingOutSystemWithTheirTexts)
{
    Measuring(0);
    EXPECT_EQ(Command(CmdStart1), 0);
    EXPECT_EQ(Command(CmdContinue1), 0);
    ReadingOut(0);
    EXPECT_EQ(Command(CmdStart1), 0);
    EXPECT_EQ(Command(CmdContinue1), 0);
    Pump(100);
    EXPECT_EQ(gShown, (std::vector<std::string>{kMeasuring, kMeasuring, kReadOut, kReadOut}));
    EXPECT_FALSE(Started(1));

    // Once the read-out is done, the start goes through.
    ReadoutDone[0] = 1;
    EXPECT_EQ(Command(CmdStart1), 1);
    EXPECT_TRUE(Started(1));
    EXPECT_EQ(gStatus[0].state, 1u);
}

TEST_F(SystemCommandTest, StartOfSystemOneCommitsTheOpenSettingsDialogsInOrder)
{
    // The System Definition before the spectrum definitions, which lay the spectra out on the
    // systems it defines.
    OpenSettingsDialogs dialogs;
    const std::vector<std::string> inOrder = {"Inspect", "thresholds", "module settings", "System Definition",
                                              "SETDISPLAY"};
    EXPECT_EQ(Command(CmdStart1), 1);
    EXPECT_EQ(dialogs.oks, inOrder);
    EXPECT_TRUE(Started(1));

    // A refused start (the system measures) commits nothing.
    EXPECT_EQ(Command(CmdStart1), 0);
    EXPECT_EQ(dialogs.oks, inOrder);
}

TEST_F(SystemCommandTest, ABusyStartOrStopRefusesAfterOneWait)
{
    StartStopBusy = 1;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(Command(CmdHalt1), 0);
    EXPECT_GE(GetTickCount64() - start, 3900u);
    EXPECT_EQ(Stops(0), 0);
    StartStopBusy = 0;
}

TEST_F(SystemCommandTest, TheCommandsOfASystemLookAtItsOwnFirstModuleWhateverTheSystemWord)
{
    // Modules A and B in system 1, C in system 2; system 3 has none.
    SetModules(3);
    gTav[1].sysnum = 1;
    gTav[2].sysnum = 2;
    ReadingOut(1); // B (system 1) reads out, C is idle
    answers = {IDCANCEL};
    EXPECT_EQ(Command(CmdHalt2), 1);
    EXPECT_TRUE(boxes.empty()) << "system 2's own module does not read out";
    EXPECT_EQ(Command(CmdStart2), 1);
    EXPECT_TRUE(Started(2));
    EXPECT_EQ(gStatus[2].state, 1u);
    EXPECT_EQ(gStatus[1].state, 3u) << "system 1 left alone";

    // C stopped and draining: the Halt of system 2 asks; Cancel leaves the read-out running.
    EXPECT_EQ(Command(CmdHalt2), 1);
    EXPECT_EQ(gStatus[2].state, 3u);
    EXPECT_EQ(Command(CmdHalt2), 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{kTerminate}));
    EXPECT_EQ(LogIndex("EndModuleThreads 2"), -1);
    // OK forces the end.
    answers = {IDOK};
    EXPECT_EQ(Command(CmdHalt2), 1);
    EXPECT_GE(LogIndex("EndModuleThreads 2"), 0);
    EXPECT_EQ(gStatus[2].state, 0u);
    // A system without a module: nothing is done.
    DoubleLog().clear();
    EXPECT_EQ(Command(CmdStart3), 0);
    EXPECT_EQ(Command(CmdContinue3), 0);
    EXPECT_EQ(Command(CmdHalt3), 0);
    EXPECT_TRUE(DoubleLog().empty());
}

TEST_F(SystemCommandTest, AUsersHaltDropsTheAutomationButAHaltOfTheRunItselfKeepsIt)
{
    std::snprintf(gShell.CommandHooks.onstop.text, kHookChars, "savelum");
    for (int automated = 1; automated >= 0; --automated) {
        SCOPED_TRACE(automated);
        gShell.CommandHooks.onstop.on = 1;
        gShell.SuspendedCmdFile.state = 1;
        TriggerWait = 16;
        gShell.AutomationState = automated ? AutomationBits::HaltRequested | AutomationBits::CmdFileActive : 0;
        Measuring(0);
        gModuleRecord[0].ModuleStopped = 0;
        EXPECT_EQ(Command(CmdHalt1), 1);
        EXPECT_EQ(gShell.CommandHooks.onstop.on, automated);
        EXPECT_EQ(gShell.SuspendedCmdFile.state, automated);
        EXPECT_EQ(TriggerWait.load(), automated ? 16u : 0u);
        EXPECT_EQ(gShell.AutomationState.load(), automated ? AutomationBits::CmdFileActive : 0u);
        EXPECT_EQ(gStatus[0].state, 3u);
    }
}

TEST_F(SystemCommandTest, EraseOfAMeasuringSystemHaltsItOnceClearsAndStartsItAgainWithinItself)
{
    SetModules(2);
    gModuleRecord[1].Capabilities = 1u << 27; // counters
    Measuring(1);
    gModuleRecord[1].Ctrl0Copy = 1;
    const uint32_t erasedPart = ReadoutGeneration[1];
    FinishStoppedModulesAfter(100);
    EXPECT_EQ(Command(CmdErase2), 1);
    // Stopped once; its readout's end ended the run before its scalers were cleared and set up
    // again; then the system measures again in a new part, started by the erase itself: no
    // Start waits behind what the user gave meanwhile.
    EXPECT_EQ(Stops(1), 1);
    EXPECT_LT(LogIndex("HaltScalers 1"), LogIndex("EndModuleThreads 1"));
    EXPECT_LT(LogIndex("EndModuleThreads 1"), LogIndex("ClearScalers 1"));
    EXPECT_LT(LogIndex("ClearScalers 1"), LogIndex("InitScalers 1"));
    EXPECT_EQ(gRun.EndedGeneration[1], erasedPart);
    EXPECT_GT(ReadoutGeneration[1], erasedPart);
    EXPECT_EQ(gStatus[1].state, 1u);
    EXPECT_FALSE(PostedCommand(CmdStart2));
    FinishStoppedModulesAfter(-1);

    // An idle system: no halt, no start. The menu's Erase of system 1 erases spectrum 0
    // alone, the command "erase" the whole system.
    DoubleLog().clear();
    gStatus[0].totalsum = gStatus[2].totalsum = 5;
    EXPECT_EQ(Command(CmdErase1, 0), 1);
    EXPECT_EQ(gStatus[0].totalsum, 0);
    EXPECT_EQ(gStatus[2].totalsum, 5);
    EXPECT_EQ(Command(CmdErase1, kEraseSystemParam), 1);
    EXPECT_EQ(gStatus[2].totalsum, 0);
    EXPECT_EQ(Stops(0), 0);
    EXPECT_FALSE(PostedCommand(CmdStart1));
}

// A Start of a system one of whose modules still measures after the system's first module ended
// (a module that reached its own preset first) halts that module and waits for its end before
// anything is erased: the halted run's end comes in its own part (its trailer and end-of-run
// save take its sweeps), never after the next run began. Every Start id, each on a system of two
// modules whose first is idle.
class StartOfEverySystemTest : public SystemCommandTest, public ::testing::WithParamInterface<int> {};

TEST_P(StartOfEverySystemTest, WaitsForTheEndOfItsHaltedRunBeforeItErases)
{
    const int system = GetParam() + 1;
    // The systems of modules A-D: the system under test has two, the last two of its own.
    const uint32_t layouts[4][4] = {{1, 1, 2, 3}, {1, 2, 2, 3}, {1, 2, 3, 3}, {1, 2, 4, 4}};
    SetModules(4);
    uint32_t word = 0;
    for (int m = 0; m < 4; ++m) word |= (layouts[system - 1][m] - 1) << (2 * m);
    ApplySystemDefinition(word);
    const int first = FirstModuleOfSystem(system);
    ASSERT_GE(first, 0);
    const int second = first + 1;
    ASSERT_EQ(gTav[second].sysnum, static_cast<uint32_t>(system));
    Measuring(second);
    const uint32_t part = ReadoutGeneration[second];
    FinishStoppedModulesAfter(150);
    EXPECT_EQ(Command(kStartCmd[system - 1]), 1);
    EXPECT_EQ(Stops(second), 1);
    EXPECT_EQ(gRun.EndedGeneration[second], part) << "the halted run ended in its own part";
    EXPECT_GT(ReadoutGeneration[second], part);
    EXPECT_TRUE(Started(system));
    EXPECT_EQ(gStatus[second].state, 1u);
    FinishStoppedModulesAfter(-1);
}

INSTANTIATE_TEST_SUITE_P(EveryStartId, StartOfEverySystemTest, ::testing::Range(0, static_cast<int>(std::size(kStartCmd))));

// The clients read the status records when "KORVStatus" 162 reaches them (the display program
// goes live or idle by what it reads then): each command publishes the state it left before it
// posts the broadcast, or a display program sees the run only when it ends.
TEST_F(SystemCommandTest, TheStateACommandLeftIsPublishedBeforeItsBroadcast)
{
    // Spectrum 0's state as each store gives it, and whether the broadcast was posted already.
    struct Store {
        uint32_t state;
        bool afterBroadcast;
    };
    static std::vector<Store> stores;
    gRovud.StoreStatusData = [](const StatusData* rec, int s) {
        static const UINT status = RegisterWindowMessageA(kStatusMessageName);
        MSG queued;
        if (s == 0) stores.push_back({rec->state, PeekMessageA(&queued, nullptr, status, status, PM_NOREMOVE) != 0});
        return 1;
    };
    const UINT status = RegisterWindowMessageA(kStatusMessageName);
    for (uint32_t id : {CmdStart1, CmdHalt1, CmdContinue1}) {
        SCOPED_TRACE(id);
        if (id == CmdContinue1) gStatus[0].state = 0; // the read-out of the halt has ended
        MSG m;
        while (PeekMessageA(&m, nullptr, status, status, PM_REMOVE)) {
        }
        stores.clear();
        EXPECT_EQ(Command(id), 1);
        auto last = std::find_if(stores.rbegin(), stores.rend(), [](const Store& st) { return !st.afterBroadcast; });
        ASSERT_NE(last, stores.rend());
        EXPECT_EQ(last->state, gStatus[0].state);
        EXPECT_TRUE(PeekMessageA(&m, nullptr, status, status, PM_NOREMOVE));
    }
    EXPECT_EQ(gStatus[0].state, 1u);
    gRovud.StoreStatusData = nullptr;
}

TEST_F(SystemCommandTest, AStartOnTheGoLineWaitsForTheTriggerWithoutStarting)
{
    gTav[0].digio = 0x10;
    EXPECT_EQ(Command(CmdStart1), 1);
    Pump(50);
    EXPECT_EQ(TriggerWait.load() & 16, 16u);
    EXPECT_EQ(GoLineLevel.load() & 16, 16u);
    EXPECT_FALSE(Started(1));
    EXPECT_EQ(gShown, (std::vector<std::string>{"Now waiting for trigger"}));
    // The user's Halt ends the wait.
    EXPECT_EQ(Command(CmdHalt1), 1);
    EXPECT_EQ(TriggerWait.load(), 0u);
}

TEST_F(SystemCommandTest, StartOfSystemOneRunsTheOnStartLineAndStartOfAllStartsEverySystem)
{
    SetModules(2);
    gDef.nsystems = 2;
    gShell.CommandHooks.onstart.on = 1;
    std::snprintf(gShell.CommandHooks.onstart.text, kHookChars, "ZM_B");
    EXPECT_EQ(Command(CmdStart1), 1);
    EXPECT_TRUE(Started(1));
    EXPECT_EQ(gShell.CurrentSelection, 1) << "the onstart line ran";
    gShell.CurrentSelection = 0;
    DoubleLog().clear();
    // Every system halted before any starts, and the halted run of system 1 ends (its FIFO
    // drained, its end notice taken) before the systems start: both start, system 1 anew.
    FinishStoppedModulesAfter(100);
    EXPECT_EQ(Command(CmdStartAll), 1);
    EXPECT_EQ(Stops(0), 1);
    EXPECT_LT(LogIndex("HaltScalers 0"), LogIndex("EndModuleThreads 0"));
    EXPECT_LT(LogIndex("EndModuleThreads 0"), LogIndex("StartReadoutThreads 0 0"));
    EXPECT_TRUE(Started(1));
    EXPECT_TRUE(Started(2));
    EXPECT_EQ(gShell.CurrentSelection, 0) << "no onstart line";
    // Again: both halted, both ended, both started.
    DoubleLog().clear();
    FinishStoppedModulesAfter(100);
    EXPECT_EQ(Command(CmdStartAll), 1);
    EXPECT_EQ(Stops(0), 1);
    EXPECT_EQ(Stops(1), 1);
    EXPECT_TRUE(Started(1));
    EXPECT_TRUE(Started(2));
}

// A control file waits only for a run that began: a start or continue that is refused, whose
// question is declined or whose list file cannot be opened lets the file go on with its next
// line; one that began keeps the file waiting for the run's end, and a later start of the
// user's, refused, does not wake it.
TEST_F(SystemCommandTest, AControlFileWaitsOnlyForARunThatBegan)
{
    const std::string earlier = "korv_goes_on.lst";
    std::ofstream(earlier, std::ios::binary) << "an earlier run\n";
    const std::string file = "korv_goes_on.ctl";
    const struct {
        const char* name;
        const char* lines; // then "roimin=9"
        bool measuring;    // system 1 measures already
        std::vector<std::string> shown;
        std::vector<std::string> boxes; // answered No
        bool waits;
    } cases[] = {
        {"start refused", "start\n", true, {kMeasuring}, {}, false},
        {"continue refused", "cont\n", true, {kMeasuring}, {}, false},
        {"overwrite declined", "savedata=2\nlumname=korv_goes_on.lum\nstart\n", false, {},
         {"Overwrite existing File korv_goes_on.lst?"}, false},
        {"no list file", "savedata=2\nlumname=nodir\\korv_goes_on.lum\nstart\n", false,
         {"Cannot open file nodir\\korv_goes_on.lst"}, {}, false},
        {"run began", "start\n", false, {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gDat.savedata = 0;
        gSetting[0].roimin = 0;
        gModuleRecord[0].Ctrl0Copy |= 1; // the FIFO is read out: list files are written
        gStatus[0].state = 0;
        if (c.measuring) Measuring(0);
        std::ofstream(file, std::ios::binary) << c.lines << "roimin=9\n";
        gShown.clear();
        boxes.clear();
        answers = {IDNO};
        EXPECT_EQ(RunCmdFile(file.c_str(), 0), 0);
        ASSERT_EQ(gShell.SuspendedCmdFile.state, 1);
        Pump(300);
        EXPECT_EQ(gShown, c.shown);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(gShell.SuspendedCmdFile.state, c.waits ? 1 : 0);
        EXPECT_EQ(gSetting[0].roimin, c.waits ? 0 : 9);
        if (c.waits) {
            EXPECT_TRUE(Started(1));
            EXPECT_EQ(Command(CmdStart1), 0);
            EXPECT_EQ(gShell.SuspendedCmdFile.state, 1);
            EXPECT_EQ(gSetting[0].roimin, 0);
        }
        EXPECT_EQ(ReadWholeFile(earlier), "an earlier run\n");
    }
    std::remove(earlier.c_str());
    std::remove(file.c_str());
}

TEST_F(SystemCommandTest, TheEndOfAReadOutFinishesItsModuleOnceAndOnlyInItsOwnPart)
{
    SetModules(4);
    // Each module reads out the second part of its run (the first ended at a halt).
    for (int m = 0; m < 4; ++m) {
        EndRunPart(gRun, m, BeginRunPart(gRun, m));
        ReadingOut(m);
    }
    const struct {
        uint32_t id;
        int module;
    } cases[] = {{CmdFinishModuleA, 0}, {CmdFinishModuleB, 1}, {CmdFinishModuleC, 2}, {CmdFinishModuleD, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string ended = "EndModuleThreads " + std::to_string(c.module);
        const uint32_t part = ReadoutGeneration[c.module];
        // The notice of an earlier part of the module's run does nothing.
        EXPECT_EQ(Command(c.id, part - 1), 1);
        EXPECT_EQ(gStatus[c.module].state, 3u);
        EXPECT_EQ(LogCount(ended), 0);
        EXPECT_EQ(Command(c.id, part), 1);
        EXPECT_EQ(gStatus[c.module].state, 0u);
        EXPECT_EQ(LogCount(ended), 1);
        // A second notice of the same part finds it ended.
        gStatus[c.module].state = 3;
        EXPECT_EQ(Command(c.id, part), 1);
        EXPECT_EQ(gStatus[c.module].state, 3u);
        EXPECT_EQ(LogCount(ended), 1);
    }
}

TEST_F(SystemCommandTest, CommandsFromOtherProcessesWithBadParametersChangeNothing)
{
    gStatus[0].totalsum = 5;
    EXPECT_EQ(Command(CmdSaveData, MAKELPARAM(64, 0)), 0);
    EXPECT_EQ(Command(CmdLoadData, MAKELPARAM(64, 0)), 0);
    EXPECT_EQ(Command(CmdAddData, MAKELPARAM(0xFFFF, 0)), 0);
    EXPECT_EQ(Command(CmdSubtractData, MAKELPARAM(200, 1)), 0);
    EXPECT_EQ(Command(CmdErase1, MAKELPARAM(64, 0)), 0);
    // Module D is not configured: no output pattern, no two-second wait.
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(Command(CmdLedBlink + 3), 1);
    EXPECT_LT(GetTickCount64() - start, 1000u);
    EXPECT_EQ(gStatus[0].totalsum, 5);
}

TEST_F(SystemCommandTest, SettingsTakenBackKeepTheServersRanges)
{
    gDef.nused = 2;
    gSetting[0].range = 4096;
    gRovud.GetSettingData = [](SettingData* rec, int) {
        rec->range = 8;
        rec->evpreset = 77;
        return 1;
    };
    PeerWindow listener("korv_test_listener");
    EXPECT_EQ(Command(CmdNewSetting), 1);
    EXPECT_EQ(gSetting[0].range, 4096u);
    EXPECT_EQ(gSetting[1].evpreset, 77);
    EXPECT_TRUE(listener.WaitFor("KORVStatus 162 0", 5000));
    gRovud.GetSettingData = nullptr;
}

TEST_F(SystemCommandTest, SettingsDialogsOpenModallyAndAnOpenOneIsNotOpenedTwice)
{
    // The dialog that a command opens, cancelled as a user would; its caption.
    auto opened = [this](uint32_t id, LRESULT result) {
        std::string caption;
        {
            DialogDriver driver([&](HWND d) {
                caption = DialogDriver::Caption(d);
                DialogDriver::Cancel(d);
            });
            EXPECT_EQ(Command(id), result) << id;
        }
        return caption;
    };
    EXPECT_EQ(opened(CmdDataDlg, 1), "Data Operations");
    gShell.ClientDialogOpen = 1;
    EXPECT_EQ(opened(CmdClientDataDlg, 1), "Data Operations");
    EXPECT_EQ(gShell.ClientDialogOpen, 0);
    EXPECT_EQ(hDataDlg, nullptr);
    // After the System Definition, the trigger wait goes unless module A starts on the GO-Line.
    TriggerWait = 16;
    EXPECT_EQ(opened(CmdSystemDlg, 0), "System Definition");
    EXPECT_EQ(TriggerWait.load(), 0u);
    EXPECT_EQ(hSysDefDlg, nullptr);

    const struct {
        void** handle;
        uint32_t menu, client;
    } open[] = {{&hHardwDlg, CmdHardwareDlg, CmdClientHardwareDlg},
                {&hSetDisplayDlg, CmdMapSpectraDlg, CmdClientSetDisplayDlg},
                {&hDataDlg, CmdDataDlg, CmdClientDataDlg},
                {&hSysDefDlg, CmdSystemDlg, CmdClientSysDefDlg}};
    for (const auto& o : open) {
        *o.handle = window; // open already: nothing opens a second time
        EXPECT_EQ(Command(o.menu), 1) << o.menu;
        EXPECT_EQ(Command(o.client), 1) << o.client;
        *o.handle = nullptr;
    }
}

// The data-file commands on real files: a spectrum saved under the current data name, loaded
// back, added and subtracted; a name too long for the name slot is refused.
TEST_F(SystemCommandTest, DataFilesAreSavedLoadedAddedAndSubtracted)
{
    // A folder of the test's own: tests that run at once never share a file.
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    const std::string folder = std::string(previous) + "\\acq_datafiles_test";
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    ASSERT_EQ(CreateSharedSections(), 1);
    gSetting[0].range = 64;
    gSetting[0].active = 1;
    AllocSpectra();
    uint32_t* counts = SpecCounts(0);
    ASSERT_NE(counts, nullptr);
    auto texts0 = [] { return std::string(SpecTexts(0) ? SpecTexts(0)->datfile : "(no texts)"); };
    for (uint32_t c = 0; c < 64; ++c) counts[c] = c;
    gDat.autoinc = 0;
    gDat.sephead = 1;
    gDat.fmt = 0; // ".asc"
    std::snprintf(gDat.datname, sizeof gDat.datname, "acq_data1.asc");
    // The data file with its header in the same file (".qd"), or apart (".asc").
    auto removeFiles = [] {
        DeleteFileA("acq_data1.asc");
        DeleteFileA("acq_data1.qd");
    };
    removeFiles();
    EXPECT_EQ(Command(CmdSaveData, MAKELPARAM(0, 0)), 1);
    Pump(50);
    EXPECT_TRUE(GetFileAttributesA("acq_data1.asc") != INVALID_FILE_ATTRIBUTES ||
                GetFileAttributesA("acq_data1.qd") != INVALID_FILE_ATTRIBUTES)
        << ::testing::PrintToString(gShown) << ::testing::PrintToString(boxes) << texts0();

    std::fill(counts, counts + 64, 0u);
    EXPECT_EQ(Command(CmdLoadData, MAKELPARAM(0, 0)), 1);
    EXPECT_EQ(counts[10], 10u);
    EXPECT_EQ(Command(CmdAddData, MAKELPARAM(0, 0)), 1);
    EXPECT_EQ(counts[10], 20u);
    EXPECT_EQ(Command(CmdSubtractData, MAKELPARAM(0, 0)), 1);
    EXPECT_EQ(counts[10], 10u);
    EXPECT_EQ(gDat.autoinc, 0);

    // 96 characters: no room for the run number and the extension.
    std::snprintf(gDat.datname, sizeof gDat.datname, "%s", std::string(96, 'x').c_str());
    EXPECT_EQ(Command(CmdSaveData, MAKELPARAM(0, 0)), 1);
    Pump(100);
    EXPECT_EQ(gShown, (std::vector<std::string>{"Please use a shorter filename!"}));
    removeFiles();
    ReleaseSpectraAndSections();
    SetCurrentDirectoryA(previous);
    RemoveDirectoryA(folder.c_str());
}

// 155 with a control file as the LUM name: run, and the LUM name the data dialog saved comes
// back, published, only when the dialog asked for it and once the file has ended: a file that
// waits for a run gets it back at the run's end or at a user's Halt; a load of its own keeps the
// name as it stands.
TEST_F(SystemCommandTest, ALoadOfAControlFilePutsBackTheLumNameTheDataDialogSavedOnceItHasEnded)
{
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    const std::string folder = std::string(previous) + "\\acq_ctl_test";
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    const auto write = [](const char* name, const char* text) {
        if (FILE* f = std::fopen(name, "wb")) {
            std::fputs(text, f);
            std::fclose(f);
        }
    };
    write("acq_setup.ctl", "; nothing but a note\r\n");
    write("acq_run.ctl", "start\r\nroimin=9\r\n");
    static std::string published;
    gRovud.StoreDatSetting = [](const DatSetting* dat) {
        published.assign(dat->lumname, strnlen(dat->lumname, sizeof dat->lumname));
        return 1;
    };
    const auto loadThroughTheDialog = [&](const char* file) {
        std::snprintf(gDat.lumname, sizeof gDat.lumname, "%s", file);
        std::snprintf(SavedLumName, sizeof SavedLumName, "RUN7.lum");
        LumRestorePending = LumSetAside;
        return Command(CmdLoadData, MAKELPARAM(0, 1));
    };

    EXPECT_EQ(loadThroughTheDialog("acq_setup.ctl"), 1);
    EXPECT_STREQ(gDat.lumname, "RUN7.lum");
    EXPECT_EQ(published, "RUN7.lum") << "the clients read the name put back";
    EXPECT_EQ(LumRestorePending, 0u);

    // A file whose "start" waits for the run's end keeps its name until then.
    EXPECT_EQ(loadThroughTheDialog("acq_run.ctl"), 1);
    EXPECT_TRUE(PostedCommand(CmdStart1));
    ASSERT_EQ(gReader.SuspendCode, 1);
    EXPECT_STREQ(gDat.lumname, "acq_run.ctl");
    EXPECT_EQ(published, "acq_run.ctl");
    // The end of the run resumes the file (EndOfRunAutomation): its last line, then the name.
    LoadSpectrumData(0, 1, 0, 1);
    EXPECT_EQ(gSetting[0].roimin, 9);
    EXPECT_STREQ(gDat.lumname, "RUN7.lum");
    EXPECT_EQ(published, "RUN7.lum");
    EXPECT_EQ(LumRestorePending, 0u);

    // A user's Halt drops the waiting file: the name comes back at once.
    EXPECT_EQ(loadThroughTheDialog("acq_run.ctl"), 1);
    EXPECT_TRUE(PostedCommand(CmdStart1));
    EXPECT_STREQ(gDat.lumname, "acq_run.ctl");
    EXPECT_EQ(Command(CmdHalt1), 1);
    EXPECT_EQ(gReader.SuspendCode, 0);
    EXPECT_STREQ(gDat.lumname, "RUN7.lum");
    EXPECT_EQ(published, "RUN7.lum");

    std::snprintf(gDat.lumname, sizeof gDat.lumname, "acq_setup.ctl");
    SavedLumName[0] = '\0';
    EXPECT_EQ(Command(CmdLoadData, MAKELPARAM(0, 1)), 1);
    EXPECT_STREQ(gDat.lumname, "acq_setup.ctl") << "no saved name to put back";
    gRovud.StoreDatSetting = nullptr;
    DeleteFileA("acq_setup.ctl");
    DeleteFileA("acq_run.ctl");
    SetCurrentDirectoryA(previous);
    RemoveDirectoryA(folder.c_str());
}

TEST_F(SystemCommandTest, ShapedRoiNoticesReachTheLibrary)
{
    gProi.OpenNewProi = [](int slot) {
        Log("OpenNewProi", slot);
        return 0;
    };
    gProi.CloseProi = [](int slot) { Log("CloseProi", slot); };
    EXPECT_EQ(Command(CmdProiCreated, 7), 0);
    EXPECT_EQ(Command(CmdProiDeleted, 9), 0);
    EXPECT_GE(LogIndex("OpenNewProi 7"), 0);
    EXPECT_GE(LogIndex("CloseProi 9"), 0);
    // Without the library the notices do nothing.
    gProi = ProiLibApi{};
    EXPECT_EQ(Command(CmdProiCreated, 7), 0);
}
