// The rows of the control language in process, with the recording doubles: what each row
// posts, sends or calls with the arguments it parsed, its reply and its result.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CommandFixture.h"
#include "ControlLanguage.h"
#include "Dialogs.h"
#include "Doubles.h"
#include "Evaluation.h"
#include "FakeProi.h"
#include "Hardware.h"
#include "Messages.h"
#include "ModuleProgram.h"
#include "ProiLib.h"
#include "RegisterMutex.h"
#include "Settings.h"
#include "Shell.h"
#include "SpectrumMemory.h"

namespace {

struct RowCase {
    const char* line;
    int index;
    std::vector<std::string> calls; // in this order, others between
    const char* reply;
    int result;
    std::function<void()> setup;
};

void FrameRuns() { DoubleFrameExists = true; }

} // namespace

TEST_F(CommandTest, EachRowPostsSendsOrCallsWhatTheLanguageSays)
{
    const std::string noReply = "";
    const RowCase cases[] = {
        // Acquisition: posted, a start or continue gives -1.
        {"start", 0, {Posted(109)}, "OK", -1, {}},
        {"start2", 0, {Posted(1114)}, "OK", -1, {}},
        {"start3", 0, {Posted(1117)}, "OK", -1, {}},
        {"start4", 0, {Posted(1120)}, "OK", -1, {}},
        {"startall", 0, {Posted(1143)}, "OK", -1, {}},
        {"halt", 0, {Posted(137)}, "OK", 0, {}},
        {"halt3", 0, {Posted(1118)}, "OK", 0, {}},
        {"cont", 0, {Posted(106)}, "OK", -1, {}},
        {"cont4", 0, {Posted(1122)}, "OK", -1, {}},
        // Data: sent, with the index as the spectrum where the row takes it.
        {"savecnf", 0, {Sent(103, 0)}, "OK", 0, {}},
        {"savelum", 0, {Sent(151, 0x10000)}, "OK", 0, {}},
        {"savesgl", 0, {Sent(151, 0x20000)}, "OK", 0, {}},
        {"savedat", 5, {Sent(151, 5)}, "OK", 0, {}},
        {"addlum", 0, {Sent(234, 0x10000)}, "OK", 0, {}},
        {"adddat", 3, {Sent(234, 3)}, "OK", 0, {}},
        {"sublum", 0, {Sent(289, 0x10000)}, "OK", 0, {}},
        {"subdat", 3, {Sent(289, 3)}, "OK", 0, {}},
        {"eras2", 0, {Sent(1164, 0)}, "OK", 0, {}},
        {"eras3", 0, {Sent(1109, 0)}, "OK", 0, {}},
        {"eras4", 0, {Sent(1110, 0)}, "OK", 0, {}},
        {"erase", 0, {Sent(154, 0x10000)}, "OK", 0, {}},
        // Hardware (the device functions' rows: below).
        // The hardware delay calibration has ended when the line returns: nothing to wait for.
        // No module answers: the calibration ran without a result, and says so.
        {"caldelay", 0, {"ShowWaitInfo Calibration of input Delays not ready!\n 3000"}, kReplyFailed, 0, {}},
        // The calibration by a measurement runs system 2; no module answers: no pulses, it fails.
        {"calibdelays", 0, {Sent(1114, 0), Sent(1115, 0), Sent(154, 0x10000), "ShowWaitInfo Calibration of input Delays failed!\n 3000"}, "OK", 0, {}},
        {"countertest", 0, {Posted(109)}, "OK", -1, {}},
        // The user.
        {"alert Look here", 0, {"AlertBox Look here"}, "OK", 0, {}},
        {"waitinfo 1000 Hello", 0, {"ShowWaitInfo Hello 1000"}, "OK", 0, {}},
        {"waitinfo 500 Hello", 0, {"ShowWaitInfo ello 500"}, "OK", 0, {}}, // the text at 14
        {"waitinfo 5", 0, {"ShowWaitInfo  5"}, "OK", 0, {}},               // no text: the pause
        {"delay 300", 0, {"DelayMs 300"}, "OK", 0, {}},
        {"delay x", 0, {"DelayMs 0"}, "OK", 0, {}},
        {"beep", 0, {"ServerBeep 0"}, "OK", 0, {}},
        {"beep *", 0, {"ServerBeep 1"}, "OK", 0, {}},
        {"beep ?", 0, {"ServerBeep 2"}, "OK", 0, {}},
        {"beep !", 0, {"ServerBeep 3"}, "OK", 0, {}},
        {"beep x", 0, {"ServerBeep 0"}, "OK", 0, {}},
        {"exec notepad.exe a.txt", 0, {"StartProgram notepad.exe a.txt"}, "OK", 0, {}},
        {"exit", 0, {"ExitServer"}, "OK", 0, {}},
        // The display frame: the letter's code plus 35.
        {"FITROIS ZM_b", 0, {ToFrame(144, 101)}, "OK", 0, {}},
        {"FITROIS", 0, {ToFrame(144, 0)}, "OK", 0, {}},
        {"OPENALL", 0, {ToFrame(121, 0)}, "OK", 0, {}},
        {"CLOSEAL", 0, {ToFrame(4003, 0)}, "OK", 0, {}},
        {"AUTOCAL ZM_C", 0, {ToFrame(152, 102)}, "OK", 0, {}},
        {"AUTOCAL", 0, {ToFrame(152, 0)}, "OK", 0, {}},
        {"YPROJ CH_5", 0, {ToFrame(1081, 104)}, "OK", 0, FrameRuns},
        {"DELETEALLROIS ZM_b", 0, {ToFrame(177, 101)}, "OK", 0, FrameRuns},
        {"DELETEALLROIS", 0, {ToFrame(177, 0)}, "OK", 0, FrameRuns},
        // Versions and reports.
        {"Sversion", 0, {}, "1.235", 0, {}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.line);
        SetModules(1);
        DoubleFrameExists = false;
        if (c.setup) c.setup();
        DoubleLog().clear();
        EXPECT_EQ(Run(c.line, c.index), c.result);
        EXPECT_EQ(reply, c.reply);
        EXPECT_TRUE(CallsInOrder(c.calls));
    }
}

// The rows of the device functions on modules that log what reaches them: each row reaches the
// modules exactly as the function it names, called with the row's arguments, does.
TEST_F(CommandTest, DeviceRowsReachTheModulesAsTheirFunctions)
{
    struct DeviceRow {
        const char* line;
        int index;
        int devices;
        const char* reply;
        std::function<void()> direct;
    };
    const DeviceRow rows[] = {
        {"sweep", 1, 2, "", [] { SoftwareStart(1); }},
        {"caldn 3", 0, 1, "OK", [] { PulseDacs(0); PulseDacs(0); PulseDacs(0); }},
        {"gtxreXYZ", 0, 2, "OK", [] { SetupPll(0, 10); SetupPll(1, 10); }},
        {"pulse 250", 0, 1, "OK", [] { PulseDigOut(250); }},
        {"waitpin 40", 0, 1, "OK", [] { WaitDigInputOff(0, 40); }},
    };
    for (const DeviceRow& row : rows) {
        SCOPED_TRACE(row.line);
        SetModules(row.devices);
        BindLoggingModules(row.devices);
        DoubleLog().clear();
        row.direct();
        const std::vector<std::string> expected = DoubleLog();
        ASSERT_FALSE(expected.empty());

        SetModules(row.devices);
        BindLoggingModules(row.devices);
        DoubleLog().clear();
        EXPECT_EQ(Run(row.line, row.index), 0);
        EXPECT_EQ(reply, row.reply);
        EXPECT_EQ(DoubleLog(), expected);
        UnbindLoggingModules();
    }
}

TEST_F(CommandTest, HaltMarksItselfRequestedAndTestRunsSetModuleATestBit)
{
    Run("halt2");
    EXPECT_EQ(gShell.AutomationState.load() & AutomationBits::HaltRequested, AutomationBits::HaltRequested);
    // The test flags that the programming of the start turns into the mode register: the
    // counter test (bit 0), then the memory test (bit 4), which takes precedence.
    BindLoggingModules(1);
    Run("countertest");
    SetModuleHardware(0, 0);
    EXPECT_EQ(gModuleRecord[0].ModeCopy & 0x13, 0x01);
    Run("ramtest");
    SetModuleHardware(0, 0);
    EXPECT_EQ(gModuleRecord[0].ModeCopy & 0x13, 0x10);
    UnbindLoggingModules();
    Run("caliboffsets");
    EXPECT_EQ(OffsetCalibFlag[0], 1);
}

// Rows that take the index as a module refuse one the server does not have, before anything
// is touched.
TEST_F(CommandTest, ModuleRowsRefuseAnIndexBeyondTheModules)
{
    for (const char* line : {"sweep", "rx 0", "w 7 1", "r 7", "loadcnf x.set", "sendkey 1"}) {
        DoubleLog().clear();
        EXPECT_EQ(Run(line, 1), 0) << line;
        EXPECT_EQ(reply, "module not found") << line;
        EXPECT_TRUE(Calls().empty()) << line;
    }
    EXPECT_EQ(Run("sweep", -3), 0);
    EXPECT_EQ(reply, "module not found");
    EXPECT_EQ(Run("sendconf 4"), 0);
    EXPECT_EQ(reply, "module not found");
}

TEST_F(CommandTest, HooksAreSetReplacedSwitchedOffAndCut)
{
    Run("onstart halt");
    EXPECT_EQ(gShell.CommandHooks.onstart.on, 1);
    EXPECT_STREQ(gShell.CommandHooks.onstart.text, "halt");
    Run("onstart savelum");
    EXPECT_STREQ(gShell.CommandHooks.onstart.text, "savelum");
    EXPECT_FALSE(OnStopActive());
    Run("onstop run next.ctl");
    EXPECT_TRUE(OnStopActive());
    EXPECT_STREQ(gShell.CommandHooks.onstop.text, "run next.ctl");
    Run("onstop off");
    EXPECT_FALSE(OnStopActive());
    EXPECT_EQ(Run("onlast " + std::string(70, 'x')), 0);
    EXPECT_EQ(reply, "OK");
    EXPECT_EQ(std::string(gShell.CommandHooks.onlast.text), std::string(59, 'x'));
    Run("onsequence savedat");
    EXPECT_EQ(gShell.CommandHooks.onsequence.on, 1);
    Run("onsequence off");
    EXPECT_EQ(gShell.CommandHooks.onsequence.on, 0);
    EXPECT_EQ(gShell.CommandHooks.onstart.on, 1);
}

TEST_F(CommandTest, TheCycleListWrapsAfter512Entries)
{
    for (int i = 0; i < 513; ++i) Run("oncycle entry" + std::to_string(i) + "-which-is-too-long");
    const CycleHooks& list = gShell.CommandHooks.oncycle;
    EXPECT_EQ(list.on, 1);
    EXPECT_EQ(list.count, 1);
    EXPECT_STREQ(list.entries[0], "entry512-which-is-t"); // the 513th, cut to 19 characters
    EXPECT_STREQ(list.entries[1], "entry1-which-is-too");
    EXPECT_STREQ(list.entries[511], "entry511-which-is-t");
    Run("oncycle off");
    EXPECT_EQ(list.on, 0);
    EXPECT_EQ(list.count, 0);
}

TEST_F(CommandTest, ZmSelectsAModuleWhenTheSystemHasIt)
{
    const struct {
        const char* line;
        int nbase;
        int selection; // gShell.CurrentSelection after, from 7
        int pending;
    } cases[] = {
        {"ZM_A", 2, 0, 1}, {"ZM_A", 1, 0, 0}, {"ZM_B", 2, 1, 1}, {"ZM_B", 1, 7, 0},
        {"ZM_C", 3, 2, 1}, {"ZM_C", 2, 7, 0}, {"ZM_D", 4, 3, 1}, {"zm_d", 3, 7, 0},
    };
    for (const auto& c : cases) {
        gDef.nbase = c.nbase;
        gShell.CurrentSelection = 7;
        gShell.SelectionPending = 0;
        Run(c.line);
        EXPECT_EQ(reply, "OK");
        EXPECT_EQ(gShell.CurrentSelection, c.selection) << c.line << " " << c.nbase;
        EXPECT_EQ(gShell.SelectionPending, c.pending) << c.line << " " << c.nbase;
    }
}

// The rest of the line runs as a line of a control file, whose result is dropped.
TEST_F(CommandTest, IfOddAndIfEvenFollowTheRunCounter)
{
    const struct {
        const char* line;
        int counter;
        bool runs;
    } cases[] = {
        {"if(odd)start", 3, true}, {"if(odd)start", 2, false}, {"if(even)start", 2, true},
        {"if(even)start", 1, false}, {"if(odd) start", 3, false}, // a line that begins with a blank
    };
    for (const auto& c : cases) {
        gIni.RunCounter = c.counter;
        DoubleLog().clear();
        EXPECT_EQ(Run(c.line), 0) << c.line;
        EXPECT_EQ(reply, "OK");
        EXPECT_EQ(Called(Posted(109)), c.runs) << c.line << " " << c.counter;
    }
    gIni.RunCounter = 1;
    Run("if(odd)roimin=44", 3);
    EXPECT_EQ(gSetting[3].roimin, 44);
}

TEST_F(CommandTest, ServiceRowsOnlyWithFactory)
{
    for (const char* line : {"loadfxfw fx3.img", "fwid", "gpifreset", "fxinit"}) {
        DoubleLog().clear();
        Run(line);
        EXPECT_TRUE(Calls().empty()) << line;
    }
    EXPECT_EQ(Run("fxinit"), 0);
    EXPECT_EQ(reply, "OK");

    gIni.factory = 1;
    BindLoggingModules(1);
    DoubleLog().clear();
    Run("fxinit");
    EXPECT_TRUE(CallsInOrder({"fxclose 0", "fxopen 0"}));
    UnbindLoggingModules();
}

// The service rows that close and open the modules again never do it while any module measures
// or reads out (its readout threads use the modules' register semaphores): they say so and leave
// the modules open; once the modules are idle they run.
TEST_F(CommandTest, ServiceRowsThatReopenTheModulesWaitUntilNoModuleMeasures)
{
    const struct {
        const char* what;
        int module;
        uint32_t state;
    } busy[] = {
        {"module A measures", 0, StatusState::Running},
        {"module B measures", 1, StatusState::Running},
        {"module B reads out", 1, StatusState::ReadingOut},
    };
    for (const char* line : {"fxinit", "gpifreset"}) {
        for (const auto& b : busy) {
            SCOPED_TRACE(std::string(line) + ": " + b.what);
            SetModules(2);
            gIni.factory = 1;
            BindLoggingModules(2);
            gStatus[b.module].state = b.state;
            DoubleLog().clear();
            Run(line);
            EXPECT_TRUE(Called("ShowWaitInfo Measurement is running! Please stop first! 3000"));
            for (const std::string& call : Calls()) EXPECT_EQ(call.rfind("fxclose", 0), std::string::npos) << call;
            EXPECT_TRUE(HasRegisterMutex(0) && HasRegisterMutex(1)) << "the semaphores the readout uses are kept";
            UnbindLoggingModules();
        }
    }
    SetModules(2);
    gIni.factory = 1;
    BindLoggingModules(2);
    DoubleLog().clear();
    Run("fxinit");
    EXPECT_FALSE(Called("ShowWaitInfo Measurement is running! Please stop first! 3000"));
    EXPECT_TRUE(CallsInOrder({"fxclose 1", "fxclose 0", "fxopen 0", "fxopen 1"}));
    EXPECT_EQ(reply, "OK");
    UnbindLoggingModules();
}

TEST_F(CommandTest, UpdateFirmwareOpensTheAboutDialogInServiceModeWithOneModule)
{
    static int factoryDuringDialog;
    SendMainCommandHook = [](uint32_t, intptr_t) -> intptr_t {
        factoryDuringDialog = gIni.factory;
        return 0;
    };
    factoryDuringDialog = -1;
    Run("updatefirmware");
    EXPECT_TRUE(Called(Sent(1104, 0)));
    EXPECT_EQ(factoryDuringDialog, 1);
    EXPECT_EQ(gIni.factory, 0);
    EXPECT_EQ(reply, "");

    SetModules(2);
    Run("updatefirmware");
    EXPECT_TRUE(Calls().empty());
    SendMainCommandHook = nullptr;
}

TEST_F(CommandTest, RunStartsOneControlFileAtATime)
{
    // A file that cannot be opened says so: nothing ran.
    EXPECT_EQ(Run("run korv_no_such_file.ctl", 5), 0);
    EXPECT_EQ(reply, "file not found");

    // The file suspends itself at a start: the line that ran it suspends too.
    const std::string name = "korv_run_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".ctl";
    std::ofstream(name) << "start\nroimin=1\n";
    EXPECT_EQ(Run("run " + name), -2);
    EXPECT_EQ(reply, "OK");

    // While a file runs or waits, "run" starts nothing, and its sender learns that it failed.
    DoubleLog().clear();
    EXPECT_EQ(Run("run " + name), -2);
    EXPECT_EQ(reply, "failed\n");
    EXPECT_TRUE(Calls().empty());
    gShell.AutomationState = AutomationBits::CmdFileActive;
    gShell.SuspendedCmdFile.state = 0;
    EXPECT_EQ(Run("run " + name), 0);
    EXPECT_EQ(reply, "failed\n");
    EXPECT_TRUE(Calls().empty());
    std::remove(name.c_str());
}

TEST_F(CommandTest, ReportsNeedAReaderAndCheckTheirNumbers)
{
    // senddat: spectrum and first channel; the spectra in use and the active word.
    gDef.nused = 10;
    EXPECT_EQ(Run("senddat 3 100"), 0);
    EXPECT_EQ(reply, "[A #0 3]\r\n");
    for (const char* bad : {"senddat 10", "senddat -1", "senddat 3 -5", "senddat 99999999999"}) {
        Run(bad);
        EXPECT_EQ(reply, "invalid parameter") << bad;
    }
    gSetting[4].active = 0;
    Run("senddat 4");
    EXPECT_EQ(reply, "not active");
    Run("sendkey 1");
    EXPECT_EQ(reply, "module not found");

    // Without a reader nothing is built.
    DoubleLog().clear();
    for (const char* line : {"senddat 3", "?", "sendconf 0", "sendkey 0", "RROI(1,1)"}) Run(line, 0, 0);
    EXPECT_TRUE(Calls().empty());
    // The serial link reads "?" (and "sendkey ", which has nothing to send without a reply).
    DoubleRemotePortOpen = true;
    Run("?", 0, 0);
    Run("sendkey 0", 0, 0);
    EXPECT_EQ(DoubleCommTexts.size(), 1u);
    DoubleRemotePortOpen = false;

    // The ROI reports answer with the evaluation's line.
    ASSERT_EQ(MapSpectrumMemory(2), 1);
    gSetting[2].roicount = 3;
    SpecRois(2)->pair[2] = RoiPair{0, 4};
    SpecCounts(2)[1] = 8;
    EXPECT_EQ(Run("RROI(2,3)"), 0);
    EXPECT_EQ(reply, "RROI(2,3): SUM=8           , MEAN=2.000        +6        -2      \r\n");
    // A ROI above the count (deleted, or never drawn) answers as a number out of range: nothing.
    for (const char* line : {"RROI(2,4)", "RROI(2,129)"}) {
        EXPECT_EQ(Run(line), 0);
        EXPECT_EQ(reply, "") << line;
    }

    // "PROI(" only with the shaped-ROI library.
    ASSERT_EQ(MapSpectrumMemory(0), 1);
    SpecCounts(0)[1] = 8;
    Run("PROI(100)");
    EXPECT_EQ(reply, "");
    UseFakeProi();
    gFakeProis.push_back({0, 100, 4, {1, 0, 1, 0}, {1}, 3}); // the one cell (1, 0)
    Run("PROI(100)");
    EXPECT_EQ(reply, "PROI(100): SUM=8           , MEAN=8.000        +0        0       \r\n");
}

TEST_F(CommandTest, SendfileOfKorvIniSwitchesMessagesOffAndAMissingFileIsNamed)
{
    const std::string name = "korv_notes_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt";
    std::ofstream(name) << "first\n";
    Run("sendfile " + name);
    EXPECT_EQ(reply, "first\r\n");
    EXPECT_EQ(gIni.nomessages, 0);
    Run("sendfile Korv.ini");
    EXPECT_EQ(gIni.nomessages, 1);
    Run("sendfile korv_gone.txt");
    EXPECT_EQ(reply, "file not found");
    DoubleRemotePortOpen = true;
    EXPECT_EQ(Run("sendfile korv_gone.txt", 0, 0), 0); // the link alone: no reply to write
    EXPECT_TRUE(DoubleCommTexts.empty());
    std::remove(name.c_str());
}

TEST_F(CommandTest, DeleteAllRoisWithoutAFrameClearsTheSpectrumItself)
{
    auto giveRois = [](int s) {
        gSetting[s].roicount = 3;
        SpecValues(s)[SpectrumValue::peak + 2] = 7.5;
    };
    giveRois(1);
    giveRois(2);
    Run("DELETEALLROIS ZM_b");
    EXPECT_EQ(reply, "OK");
    EXPECT_EQ(gSetting[1].roicount, 0);
    EXPECT_EQ(SpecValues(1)[SpectrumValue::peak + 2], 0.0);
    EXPECT_EQ(rovud->published[1].roicount, 0);

    for (const char* bad : {"DELETEALLROIS ZM_e", "DELETEALLROIS ZM_"}) {
        Run(bad);
        EXPECT_EQ(reply, "invalid parameter") << bad;
    }
    EXPECT_EQ(gSetting[2].roicount, 3);
    Run("DELETEALLROIS", 2);
    EXPECT_EQ(gSetting[2].roicount, 0);
    Run("DELETEALLROIS", 64);
    EXPECT_EQ(reply, "invalid parameter");
}

TEST_F(CommandTest, NamedRoisAreFoundWithinTwentyCharacters)
{
    const std::string twenty = "a-name-of-twenty-chr";
    gSetting[1].roicount = 3;
    std::strcpy(gSections.roinameview[1]->name[2], twenty.c_str());
    const int found = 1 | (3 << 16);

    Run("DELNAMEDROI " + twenty + "-and-more");
    EXPECT_EQ(gSetting[1].roicount, 2);
    EXPECT_STREQ(gSections.roinameview[1]->name[2], "");
    gSetting[1].roicount = 3;
    std::strcpy(gSections.roinameview[1]->name[2], twenty.c_str());
    DoubleFrameExists = true;
    Run("DELNAMEDROI " + twenty);
    Run("SELNAMEDROI " + twenty);
    EXPECT_TRUE(CallsInOrder({ToFrame(1301, found), ToFrame(1302, found)}));

    // Not a rectangular ROI: the shaped ones, when their library is there.
    gSetting[9].active = KindMap;
    std::strcpy(gSections.roinameview[9]->name[kProiNameBase], "nobody");
    DoubleLog().clear();
    Run("DELNAMEDROI nobody");
    EXPECT_TRUE(Calls().empty());
    UseFakeProi();
    gFakeProis.push_back({9, 1000, 3, {0, 0, 1, 1}, {1}, 7});
    Run("DELNAMEDROI nobody");
    EXPECT_TRUE(Called(ToFrame(1301, 7 | (1000 << 16))));
    DoubleFrameExists = false;
    DoubleLog().clear();
    Run("SELNAMEDROI nobody");
    EXPECT_TRUE(Calls().empty());
}

TEST_F(CommandTest, MakedefLaysOutAndWarnsTheFrameOnce)
{
    Run("makedef");
    EXPECT_EQ(reply, "");
    EXPECT_EQ(gSections.LayoutChanged.load(), 1u);
    EXPECT_TRUE(Called("SendStatusToFrame 160"));
    DoubleLog().clear();
    Run("makedef");
    EXPECT_FALSE(Called("SendStatusToFrame 160"));
}

TEST_F(CommandTest, FirmwareVersionOfModuleA)
{
    gModuleRecord[0].FwMajor = 3;
    gModuleRecord[0].FwMinor = 0x54;
    Run("Fversion");
    EXPECT_EQ(reply, "3.54");
    gModuleRecord[0].FwMinor = 5;
    Run("fversion");
    EXPECT_EQ(reply, "3.05");
}

TEST_F(CommandTest, LoadAndSmoothCheckTheSpectrum)
{
    for (const char* line : {"loaddat", "smooth", "savedat", "adddat", "subdat"}) {
        DoubleLog().clear();
        Run(line, 64);
        EXPECT_EQ(reply, "invalid parameter") << line;
    }
    // The load runs with auto-increment off; the user's setting is back (and published) after.
    gDat.autoinc = 1;
    std::strcpy(gDat.datname, "run7.qd");
    Run("loaddat", 2);
    EXPECT_EQ(reply, "failed\n"); // there is no such file here
    EXPECT_STREQ(SpecTexts(2)->datfile, "run7.qd"); // the name as it is: no number raised
    EXPECT_EQ(gDat.autoinc, 1);
    EXPECT_EQ(rovud->calls.back(), "StoreDatSetting");
}

// A load of a file that is not there, or that cannot be read whole, has said so and changed
// nothing: its reply is no success for the program that waits for it. An add or subtract runs in
// the main window, whose answer 0 says the same.
TEST_F(CommandTest, LoadsOfAFileThatIsNotThereReplyFailed)
{
    const std::string empty = (std::filesystem::temp_directory_path() / "EMPTY_LOAD").string();
    std::ofstream(empty + ".lum", std::ios::binary).flush();
    std::ofstream(empty + ".qd", std::ios::binary).flush();
    for (const std::string& name : {std::string("NOSUCH_LOAD"), empty}) {
        std::snprintf(gDat.lumname, sizeof gDat.lumname, "%s.lum", name.c_str());
        std::snprintf(gDat.datname, sizeof gDat.datname, "%s.dat", name.c_str());
        for (const char* line : {"loadlum", "loaddat"}) {
            reply = "";
            Run(line);
            EXPECT_EQ(reply, "failed\n") << line << " " << name;
        }
    }
    std::filesystem::remove(empty + ".lum");
    std::filesystem::remove(empty + ".qd");
    struct Case { const char* line; std::string sent; } cases[] = {
        {"addlum", Sent(234, 0x10000)}, {"adddat", Sent(234, 3)}, {"sublum", Sent(289, 0x10000)}, {"subdat", Sent(289, 3)}};
    DoubleSendMainResult = 0;
    for (const Case& c : cases) {
        reply = "";
        Run(c.line, 3);
        EXPECT_EQ(reply, "failed\n") << c.line;
        EXPECT_TRUE(Called(c.sent)) << c.line;
    }
}
