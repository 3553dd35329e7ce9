// The GO-Line trigger of system 1 on a simulated module, the readout threads played by their
// doubles: the poll prepares the start, the active edge launches it, the watch of the run hands
// the inactive edge to the main window, the end of the run arms the wait again; every start and
// launch on the main thread, each edge acted on once.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Doubles.h"
#include "Evaluation.h"
#include "GoLine.h"
#include "Hardware.h"
#include "MainJobs.h"
#include "RunControl.h"
#include "RunFixture.h"
#include "Settings.h"
#include "SettingsReader.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "SystemRun.h"

namespace {

std::vector<std::pair<std::string, std::thread::id>> gActions;

class GoLineTest : public RunTest {
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        gActions.clear();
        GoLineActionHook = [](const char* what) { gActions.push_back({what, std::this_thread::get_id()}); };
        // This thread plays the main window: jobs of other threads wait in its queue.
        FakeMainThreadId = std::this_thread::get_id();
        FakeMainWindowOn = true;
    }
    void TearDown() override
    {
        RunMainJobs();
        FakeMainWindowOn = false;
        GoLineActionHook = nullptr;
        RunTest::TearDown();
    }

    // One simulated module in system 1, list files on under RUN005.lum, started on the GO-Line
    // read as `digio` says; Start of system 1 has armed the wait.
    void Module(uint32_t digio)
    {
        OpenSimulated("devices=1\n");
        gDef.nbase = kMaxInputs;
        gDef.nused = kMaxInputs;
        gModule[0].tofnum = kMaxInputs;
        gTav[0].sysnum = 1;
        gTav[0].digio = digio;
        gSetting[0].active = 1;
        gSetting[0].range = 1024;
        gStatus[0].state = 0;
        gModuleRecord[0].Ctrl0Copy |= 1;
        gDat.savedata = 2;
        gDat.lumfmt = 1;
        gIni.nomessages = 1;
        std::snprintf(gDat.lumname, sizeof gDat.lumname, "RUN005.lum");
        TriggerWait = 16;
        GoLineLevel = 16;
    }
    void Line(bool active) { fx->control.Module[0].GoActive = active ? 1 : 0; }
    uint32_t State() const { return gStatus[0].state; }
    int Launches() const { return static_cast<int>(Logged("ReleaseFirstBuffer").size()); }
    // A readout thread's status step of module A.
    void WatchOnReadoutThread()
    {
        std::thread([] { WatchGoLine(); }).join();
    }
    void Drained()
    {
        ReadoutStop[0] = 1;
        ReadoutDone[0] = 1;
        FinishModule(0);
    }
};

} // namespace

TEST_F(GoLineTest, EachEdgeStartsOrStopsARunOnTheMainThreadAndTheEndArmsTheWaitAgain)
{
    for (uint32_t digio : {0x10u, 0x20u}) {
        SCOPED_TRACE(digio);
        Module(digio);
        DoubleLog().clear();
        gActions.clear();
        // The first poll prepares the start without arming anything.
        PollDigInputs();
        EXPECT_EQ(ModulePrepared[0].load(), 1u);
        EXPECT_EQ(State(), 0u);
        EXPECT_EQ(Launches(), 0);
        EXPECT_EQ(TriggerWait.load(), 16u);
        // No edge: the polls go on.
        for (int i = 0; i < 3; ++i) PollDigInputs();
        EXPECT_EQ(Launches(), 0);
        // The line becomes active: the run starts once.
        Line(true);
        PollDigInputs();
        EXPECT_EQ(Launches(), 1);
        EXPECT_EQ(State(), 1u);
        EXPECT_EQ(TriggerWait.load(), 0u);
        EXPECT_EQ(GoStartActive.load(), 1u);
        EXPECT_EQ(GoLineLevel.load(), 0u);
        EXPECT_TRUE(std::filesystem::exists("RUN005.lst"));
        // The watch of the run on a readout thread: no change, nothing; the inactive edge is
        // handed to the main window once, however often the thread samples it.
        WatchOnReadoutThread();
        Line(false);
        WatchOnReadoutThread();
        WatchOnReadoutThread();
        EXPECT_EQ(gModuleRecord[0].ModuleStopped.load(), 0u);
        RunMainJobs();
        EXPECT_EQ(gModuleRecord[0].ModuleStopped.load(), 1u);
        EXPECT_EQ(GoStartActive.load(), 0u);
        EXPECT_EQ(GoLineStopped.load(), 1u);
        RunMainJobs();
        // The run ends with its trailer and the wait is armed, the next start prepared.
        Drained();
        EXPECT_EQ(GoLineStopped.load(), 0u);
        EXPECT_EQ(TriggerWait.load(), 16u);
        EXPECT_EQ(ModulePrepared[0].load(), 1u);
        EXPECT_EQ(State(), 0u);
        EXPECT_EQ(Launches(), 1);
        // The next active edge starts the next run.
        Line(true);
        PollDigInputs();
        EXPECT_EQ(Launches(), 2);
        EXPECT_EQ(State(), 1u);
        std::vector<std::string> kinds;
        for (const auto& [what, thread] : gActions) {
            kinds.push_back(what);
            EXPECT_EQ(thread, std::this_thread::get_id()) << what;
        }
        EXPECT_EQ(kinds, (std::vector<std::string>{"start", "launch", "start", "launch"}));
        // The Halt of the run: stopped, finished, and no wait armed.
        HaltSystem(1);
        Drained();
        EXPECT_EQ(TriggerWait.load(), 0u);
        for (ModuleRecord& r : gModuleRecord)
            if (r.ListFileStream) std::fclose(r.ListFileStream), r.ListFileStream = nullptr;
        Line(false);
        fx.reset();
        ClearRunFlags();
    }
}

TEST_F(GoLineTest, AnEdgeWhileTheWaitHasNoLineBitIsNeitherActedOnNorRecorded)
{
    Module(0x10);
    PollDigInputs();
    ASSERT_EQ(ModulePrepared[0].load(), 1u);
    // Only the poll bit: the line is sampled but its change is not taken.
    TriggerWait = 1;
    Line(true);
    PollDigInputs();
    EXPECT_EQ(Launches(), 0);
    EXPECT_EQ(GoLineLevel.load(), 16u);
    EXPECT_EQ(TriggerWait.load(), 1u);
    // Inverted inputs (digio bit 2): the line reads active while the module reports it inactive.
    TriggerWait = 16;
    gTav[0].digio = 0x14;
    PollDigInputs();
    EXPECT_EQ(Launches(), 0);
    Line(false);
    PollDigInputs();
    EXPECT_EQ(Launches(), 1);
}

TEST_F(GoLineTest, ReadoutThreadsAskTheMainWindowForOnePollAtATime)
{
    Module(0x10);
    std::thread([] {
        for (int i = 0; i < 5; ++i) PollDigInputs();
        RequestTriggerPoll();
    }).join();
    EXPECT_EQ(TriggerPollCount.load(), 0u);
    EXPECT_EQ(ModulePrepared[0].load(), 0u);
    RunMainJobs();
    EXPECT_EQ(TriggerPollCount.load(), 1u);
    EXPECT_EQ(ModulePrepared[0].load(), 1u);
    ASSERT_EQ(gActions.size(), 1u);
    EXPECT_EQ(gActions[0].second, std::this_thread::get_id());
    // A request that reaches the main window after the wait was cleared (a Halt) polls nothing.
    std::thread([] { RequestTriggerPoll(); }).join();
    TriggerWait = 0;
    RunMainJobs();
    EXPECT_EQ(TriggerPollCount.load(), 1u);
}

TEST_F(GoLineTest, AStartThatPreparesNothingLeavesNoWaitThatAnEdgeCouldLaunch)
{
    Module(0x10);
    gIni.nomessages = 0;
    std::ofstream("RUN005.lst") << "old";
    DoubleMessageBoxAnswer = 7; // the user keeps the old list file
    // While the question is open the line becomes active and a poll request comes in: the
    // start in progress is not launched.
    Line(true);
    MessageBoxHook = [] { PollDigInputs(); };
    PollDigInputs();
    MessageBoxHook = nullptr;
    EXPECT_EQ(Launches(), 0);
    EXPECT_EQ(ModulePrepared[0].load(), 0u);
    EXPECT_EQ(TriggerWait.load(), 0u);
    Line(true);
    PollDigInputs();
    EXPECT_EQ(Launches(), 0);
    EXPECT_EQ(State(), 0u);
}
