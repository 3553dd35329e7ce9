// Start, continue, halt and finish of a system on simulated modules, with the readout threads
// played by their doubles: list-file names, headers, positions and trailers, the order of arming and
// launching, the start and stop stamps, the forced end, and a launch that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "Doubles.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "RunControl.h"
#include "RunFixture.h"
#include "Settings.h"
#include "SettingsReader.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "SystemRun.h"
#include "TimeBase.h"

namespace {

std::string FileText(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class SystemRunTest : public RunTest {
protected:
    // `devices` simulated modules, all in system 1 unless `systems` says otherwise, list files
    // on (binary) under the base name RUN005.lum, FIFO readout on.
    void Modules(int devices, std::vector<int> systems = {})
    {
        OpenSimulated("devices=" + std::to_string(devices) + "\n", devices);
        gDef.nbase = devices * kMaxInputs;
        gDef.nused = gDef.nbase;
        for (int m = 0; m < devices; ++m) {
            gModule[m].tofnum = kMaxInputs;
            const int system = m < static_cast<int>(systems.size()) ? systems[m] : 1;
            gTav[m].sysnum = system;
            gSetting[m].active = static_cast<uint32_t>(system);
            gSetting[m].range = 1024;
            gStatus[m].state = 0;
            gModuleRecord[m].Ctrl0Copy |= 1; // read out through the FIFO
        }
        gDat.savedata = 2;
        gDat.lumfmt = 1;
        std::snprintf(gDat.lumname, sizeof gDat.lumname, "RUN005.lum");
    }

    // What the readout does after a stop: its Buffer Write thread is done, the main window
    // finishes the module.
    void Drained(int m)
    {
        ReadoutStop[m] = 1;
        ReadoutDone[m] = 1;
        FinishModule(m);
    }
};

} // namespace

TEST_F(SystemRunTest, StartNamesOpensArmsAndLaunchesEveryModuleOfTheSystem)
{
    Modules(2);
    gTav[1].sweepmode = SweepMode::SoftwareStart | (2u << SweepMode::InputOffShift);
    Mark();
    StartSystem(1, 0);
    for (const char* name : {"RUN005A.lst", "RUN005B.lst"}) {
        SCOPED_TRACE(name);
        const std::string text = FileText(name);
        EXPECT_NE(text.find("[DATA]"), std::string::npos);
    }
    EXPECT_NE(gModuleRecord[0].ListFileStream, nullptr);
    EXPECT_NE(gModuleRecord[1].ListFileStream, nullptr);
    // The readout of each module started, then each module's first buffer released in order.
    EXPECT_EQ(Logged("StartReadoutThreads"), (std::vector<std::string>{" 0 0", " 1 0"}));
    EXPECT_EQ(Logged("ReleaseFirstBuffer"), (std::vector<std::string>{" 0", " 1"}));
    // Armed (the arming starts the scalers) from the last module to the first.
    EXPECT_EQ(Logged("StartScalers"), (std::vector<std::string>{" 1", " 0"}));
    for (int m = 0; m < 2; ++m) {
        EXPECT_EQ(gStatus[m].state, 1u);
        EXPECT_EQ(ModulePrepared[m].load(), 0u);
    }
    // Every spectrum of the system keeps the stamp of its last module.
    const std::string stamp = texts[0].cmline[0];
    EXPECT_EQ(stamp.size(), 28u);
    EXPECT_EQ(stamp.substr(2, 1) + stamp.substr(5, 1) + stamp.substr(13, 1), "//:");
    EXPECT_EQ(stamp.substr(23), " ZM_B");
    EXPECT_STREQ(texts[1].cmline[0], stamp.c_str());
    // Input masks: input 2 of module B switched off in its sweepmode.
    EXPECT_EQ(gRun.InputMask[0] & 3, 3u);
    EXPECT_EQ(gRun.InputMask[1] & 3, 1u);
    EXPECT_EQ(gRun.LastInputOffset[1], 14);
    // Every input's spectrum offset, input 2's among them.
    for (int k = 0; k < kMaxInputs; ++k) EXPECT_EQ(gRun.InputOffset[k], 2 * k) << "input " << k + 1;
}

TEST_F(SystemRunTest, OneModuleNamesItsListFileWithoutALetterAndAnOtherSystemIsLeftAlone)
{
    Modules(2, {2, 1});
    gIni.devices = 2;
    StartSystem(2, 0);
    EXPECT_NE(gModuleRecord[0].ListFileStream, nullptr);
    EXPECT_EQ(gModuleRecord[1].ListFileStream, nullptr);
    EXPECT_EQ(gStatus[1].state, 0u);
    EXPECT_EQ(Logged("ReleaseFirstBuffer"), (std::vector<std::string>{" 0"}));

    gIni.devices = 1;
    gTav[0].sysnum = 1;
    std::fclose(gModuleRecord[0].ListFileStream);
    gModuleRecord[0].ListFileStream = nullptr;
    gStatus[0].state = 0;
    gDat.savedata = 2;
    DoubleMessageBoxAnswer = 6;
    StartSystem(1, 0);
    EXPECT_TRUE(std::filesystem::exists("RUN005.lst"));
}

// A model 6 module in test-pattern mode starts its sweeps at the start input: Multi-Start goes
// off and a first channel 0 becomes 1, and the inputs that hold the clock's time calibration
// take the first channel's time; a user's calibration stays. A first channel above 0 stays.
TEST_F(SystemRunTest, ATestPatternStartOfAModelSixStartsAtTheStartInputFromTheFirstChannelOne)
{
    for (const double first : {0.0, 3.0}) {
        SCOPED_TRACE(first);
        Modules(1);
        gModuleRecord[0].ModelType = 6;
        gModuleRecord[0].TestPatternMode = 1;
        gModule[0].speed = 6;
        gModule[0].PllValue = FreqToPllValue(1.25e10);
        gTav[0].sweepmode = SweepMode::FirstChannelOption;
        gTav[0].fstchan = first;
        std::strcpy(texts[1].calunit, "keV");
        values[1][SpectrumValue::caloff] = 50;
        values[0][SpectrumValue::caloff] = values[2][SpectrumValue::caloff] = -1;
        StartSystem(1, 0);
        EXPECT_EQ(gTav[0].sweepmode & SweepMode::FirstChannelOption, 0u);
        const double expected = first == 0.0 ? 1.0 : first;
        EXPECT_EQ(gTav[0].fstchan, expected);
        if (first == 0.0) {
            EXPECT_DOUBLE_EQ(values[0][SpectrumValue::caloff], AcquisitionDelayNs(0, 1.0));
            EXPECT_DOUBLE_EQ(values[2][SpectrumValue::caloff], AcquisitionDelayNs(0, 1.0));
            EXPECT_GT(values[2][SpectrumValue::caloff], 0.0);
        } else {
            EXPECT_EQ(values[0][SpectrumValue::caloff], -1) << "no first channel changed";
        }
        EXPECT_EQ(values[1][SpectrumValue::caloff], 50.0);
        Drained(0);
        if (gModuleRecord[0].ListFileStream) std::fclose(gModuleRecord[0].ListFileStream);
        gModuleRecord[0].ListFileStream = nullptr;
        std::filesystem::remove("RUN005.lst");
    }
}

TEST_F(SystemRunTest, AnExistingListFileIsOverwrittenOnlyAfterYes)
{
    Modules(1);
    std::ofstream("RUN005.lst") << "old";
    DoubleMessageBoxAnswer = 7; // No
    StartSystem(1, 0);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Overwrite existing File RUN005.lst?"}));
    EXPECT_TRUE(Logged("StartReadoutThreads").empty());
    EXPECT_EQ(FileText("RUN005.lst"), "old");
    EXPECT_EQ(gStatus[0].state, 0u);

    // "nomessages=": overwritten without a question.
    DoubleLog().clear();
    gIni.nomessages = 1;
    StartSystem(1, 0);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(gStatus[0].state, 1u);
    EXPECT_NE(FileText("RUN005.lst").find("[DATA]"), std::string::npos);
}

TEST_F(SystemRunTest, AStartThatWaitsForTheTriggerPreparesButArmsNothing)
{
    Modules(1);
    TriggerWait = 16;
    StartSystem(1, 0);
    EXPECT_TRUE(Logged("ReleaseFirstBuffer").empty());
    EXPECT_EQ(gStatus[0].state, 0u);
    EXPECT_EQ(ModulePrepared[0].load(), 1u);
    EXPECT_EQ(gModuleRecord[0].ListFileStream, nullptr);
    // No readout could start: nothing further.
    TriggerWait = 0;
    ModulePrepared[0] = 0;
    DoubleStartThreadsResult[0] = 1;
    StartSystem(1, 0);
    EXPECT_EQ(gStatus[0].state, 0u);
    EXPECT_EQ(ModulePrepared[0].load(), 0u);
}

TEST_F(SystemRunTest, AFailedListFileLeavesNoThreadNorPreparedModuleAndTheNextStartWorks)
{
    Modules(2);
    // The list file of module B cannot be created: a folder stands in its place.
    std::filesystem::create_directory("RUN005B.lst");
    gIni.nomessages = 1;
    Mark();
    StartSystem(1, 0);
    // Nothing armed or launched; the readout ended and joined; A's list file closed again.
    EXPECT_TRUE(Logged("StartScalers").empty());
    EXPECT_TRUE(Logged("ReleaseFirstBuffer").empty());
    EXPECT_EQ(Logged("EndModuleThreads"), (std::vector<std::string>{" 0", " 1"}));
    for (int m = 0; m < 2; ++m) {
        EXPECT_EQ(ReadoutStop[m].load(), 1u);
        EXPECT_EQ(ReadoutDone[m].load(), 1u);
        EXPECT_EQ(ModulePrepared[m].load(), 0u);
        EXPECT_EQ(gStatus[m].state, 0u);
        EXPECT_EQ(gModuleRecord[m].ListFileStream, nullptr);
    }
    EXPECT_EQ(StartStopBusy.load(), 0u);

    std::filesystem::remove("RUN005B.lst");
    DoubleMessageBoxAnswer = 6;
    DoubleLog().clear();
    StartSystem(1, 0);
    EXPECT_EQ(Logged("ReleaseFirstBuffer"), (std::vector<std::string>{" 0", " 1"}));
    EXPECT_EQ(gStatus[1].state, 1u);
}

// The files of a start, prepared before its erase: the base name advanced once, which the start
// that follows keeps; a list file that cannot be written ends it before anything is prepared, and
// the check leaves no file behind; a halt drops names prepared for a start that did not come.
TEST_F(SystemRunTest, AStartKeepsTheFilesPreparedBeforeItsErase)
{
    Modules(2);
    gDat.autoinc = 1;
    gIni.nomessages = 1;
    std::snprintf(gDat.lumname, sizeof gDat.lumname, "nodir/RUN005.lum");
    EXPECT_FALSE(PrepareStartFiles(1));
    // Module B's list file cannot be made: a folder stands in its place.
    std::snprintf(gDat.lumname, sizeof gDat.lumname, "RUN005.lum");
    std::filesystem::create_directory("RUN006B.lst");
    EXPECT_FALSE(PrepareStartFiles(1));
    EXPECT_EQ(Logged("ShowWaitInfo "), (std::vector<std::string>{"Cannot open file nodir/RUN006A.lst 3000",
                                                                 "Cannot open file RUN006B.lst 3000"}));
    EXPECT_FALSE(std::filesystem::exists("RUN006A.lst"));
    EXPECT_TRUE(Logged("StartReadoutThreads").empty());
    std::filesystem::remove("RUN006B.lst");

    EXPECT_TRUE(PrepareStartFiles(1));
    EXPECT_STREQ(gDat.lumname, "RUN007.lum");
    EXPECT_TRUE(PrepareStartFiles(1)) << "prepared once per start";
    EXPECT_STREQ(gDat.lumname, "RUN007.lum");
    EXPECT_FALSE(std::filesystem::exists("RUN007A.lst"));
    HaltSystem(1);
    EXPECT_TRUE(PrepareStartFiles(1));
    EXPECT_STREQ(gDat.lumname, "RUN008.lum");
    EXPECT_TRUE(StartSystem(1, 0));
    EXPECT_STREQ(gDat.lumname, "RUN008.lum");
    EXPECT_NE(FileText("RUN008A.lst").find("[DATA]"), std::string::npos);
    EXPECT_NE(FileText("RUN008B.lst").find("[DATA]"), std::string::npos);
}

TEST_F(SystemRunTest, HaltStopsThenTheFinishWritesTrailerStopTimeAndCountsTheRun)
{
    Modules(1);
    gTav[0].digio = 2; // the dig outputs count the runs
    gTav[0].digval = 255;
    StartSystem(1, 0);
    const std::string start = texts[0].cmline[0];
    HaltSystem(1);
    // Stopped in hardware (the stop halts the module's scalers), its FIFO still read out.
    EXPECT_EQ(Logged("HaltScalers"), (std::vector<std::string>{" 0"}));
    EXPECT_EQ(gStatus[0].state, 3u);
    EXPECT_STREQ(texts[0].cmline[0], start.c_str()) << "no stop time before the finish";
    EXPECT_NE(gModuleRecord[0].ListFileStream, nullptr);

    std::fputs("words", gModuleRecord[0].ListFileStream);
    Drained(0);
    EXPECT_EQ(gStatus[0].state, 0u);
    EXPECT_EQ(gModuleRecord[0].ListFileStream, nullptr);
    const std::string file = FileText("RUN005.lst");
    EXPECT_EQ(gModuleRecord[0].ListFilePos, static_cast<int64_t>(file.size()));
    // The trailer behind the data: real time, live time and sweeps, eight bytes each.
    const size_t data = file.find("words");
    ASSERT_NE(data, std::string::npos);
    EXPECT_EQ(file.size() - data - 5, 24u);
    EXPECT_EQ(file[data + 5], '\x61');
    const std::string line = texts[0].cmline[0];
    EXPECT_EQ(line.substr(0, 23), start.substr(0, 23));
    ASSERT_GE(line.size(), 36u);
    EXPECT_EQ(line.substr(23, 3), " - ");
    EXPECT_EQ(line[28], ':');
    EXPECT_EQ(gTav[0].digval, 0u);
    EXPECT_EQ(Logged("PostStatusToAll").back(), " 162 0");
}

TEST_F(SystemRunTest, ASecondHaltDuringTheReadOutForcesTheEndWithItsTrailerAndAContinueAppends)
{
    Modules(1);
    StartSystem(1, 0);
    std::fputs("first run ", gModuleRecord[0].ListFileStream);
    HaltSystem(1);
    HaltSystem(1);
    EXPECT_EQ(Logged("HaltScalers").size(), 1u);
    EXPECT_EQ(Logged("EndModuleThreads"), (std::vector<std::string>{" 0"}));
    EXPECT_EQ(ReadoutStop[0].load(), 1u);
    EXPECT_EQ(ReadoutDone[0].load(), 1u);
    EXPECT_EQ(gStatus[0].state, 0u);
    EXPECT_EQ(gModuleRecord[0].ListFileStream, nullptr);
    const std::string before = FileText("RUN005.lst");
    // The part closed by its trailer all the same (real time, live time, sweeps: 24 bytes).
    ASSERT_GE(before.size(), 34u);
    EXPECT_EQ(before.substr(before.size() - 34, 10), "first run ");
    EXPECT_EQ(before[before.size() - 24], '\x61');
    EXPECT_EQ(gModuleRecord[0].ListFilePos, static_cast<int64_t>(before.size()));
    // The readout's end notice of the ended part, arriving late, does nothing.
    DoubleLog().clear();
    FinishModule(0, ReadoutGeneration[0].load());
    EXPECT_TRUE(Logged("EndModuleThreads").empty());
    EXPECT_EQ(FileText("RUN005.lst"), before);

    // The continue opens the same file at that position, with no second header or stamp.
    DoubleLog().clear();
    std::snprintf(texts[0].cmline[0], sizeof texts[0].cmline[0], "kept");
    ContinueSystem(1);
    EXPECT_EQ(Logged("StartReadoutThreads"), (std::vector<std::string>{" 0 1"}));
    EXPECT_TRUE(Boxes().empty());
    ASSERT_NE(gModuleRecord[0].ListFileStream, nullptr);
    std::fputs("second run", gModuleRecord[0].ListFileStream);
    std::fflush(gModuleRecord[0].ListFileStream);
    const std::string after = FileText("RUN005.lst");
    EXPECT_EQ(after, before + "second run");
    EXPECT_EQ(Count(after, "[DATA]"), 1u);
    EXPECT_STREQ(texts[0].cmline[0], "kept");
}

TEST_F(SystemRunTest, TheEndsOfSystemOneRunOnStopUntilTheLastRunThenOnLastAndResumeTheCommandFile)
{
    Modules(2, {1, 2});
    gDat.savedata = 0;
    gShell.CommandHooks.onstop = CommandHook{1, "savelum"};
    gShell.CommandHooks.onlast = CommandHook{1, "exit"};
    gIni.lastrun = 2;
    gIni.RunCounter = 0;
    std::vector<std::string> lines;
    for (int run = 0; run < 4; ++run) {
        StartSystem(1, 0);
        HaltSystem(1);
        Drained(0);
    }
    EXPECT_EQ(Logged("ExecCmdLine"), (std::vector<std::string>{" savelum 0", " savelum 0", " exit 0", " exit 0"}));
    EXPECT_EQ(gIni.RunCounter, 4);

    // The end of system 2 (module B) runs no line and resumes nothing.
    DoubleLog().clear();
    gShell.SuspendedCmdFile.state = 1;
    StartSystem(2, 0);
    HaltSystem(2);
    Drained(1);
    EXPECT_TRUE(Logged("ExecCmdLine").empty());
    EXPECT_TRUE(Logged("RunCmdFile").empty());
    StartSystem(1, 0);
    HaltSystem(1);
    Drained(0);
    EXPECT_EQ(Logged("RunCmdFile"), (std::vector<std::string>{" (resume) 0"}));
}
