// The update timer's running test and debounce, and the status bar's texts and colours.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DeviceFamily.h"
#include "DisplayFixture.h"
#include "StatusRules.h"

namespace {

// The record count taken from the module count decides how far the running test looks. A run in
// record 3 is missed with the count for three modules and found with the count for four.
TEST(StatusRulesTest, ARunOfModuleDAloneCountsWithFourModules)
{
    StatusData status[4]{};
    status[3].state = 1;
    EXPECT_FALSE(AcquisitionRunning(status, RunningTestRecords(3)));
    EXPECT_TRUE(AcquisitionRunning(status, RunningTestRecords(4)));
    status[3].state = 0;
    status[1].state = 3;
    // Even the count for one module reaches record 1, and state 3 there still counts as running.
    EXPECT_TRUE(AcquisitionRunning(status, RunningTestRecords(1)));
}

// LUM4 and NUBIS have up to six modules, each with its status record: a run of module E or F
// alone is a run too.
TEST(StatusRulesTest, ARunOfModuleEOrFAloneCountsWithFiveOrSixModules)
{
    // Each round sets only the last module's record, index 4 or 5, so a count that stopped at four
    // records would fail here. Clearing it again shows that the result came from that record
    // alone.
    for (int modules : {5, 6}) {
        StatusData status[6]{};
        status[modules - 1].state = 1;
        EXPECT_TRUE(AcquisitionRunning(status, RunningTestRecords(modules))) << modules;
        status[modules - 1].state = 0;
        EXPECT_FALSE(AcquisitionRunning(status, RunningTestRecords(modules))) << modules;
    }
}

// A differing tick only marks the change as pending, and a second tick in a row with the same
// reading moves it into liveUpdate. The return value is true on both of those ticks and false when
// the reading agrees with liveUpdate.
TEST(StatusRulesTest, AChangeOfTheRunningStateIsTakenOnTheSecondTick)
{
    UpdateState u{};
    EXPECT_TRUE(SettleRunningState(u, 1));
    EXPECT_EQ((std::vector<int32_t>{u.liveUpdate, u.runningAtTick, u.stateToggle}), (std::vector<int32_t>{0, 1, 1}));
    EXPECT_TRUE(SettleRunningState(u, 1));
    EXPECT_EQ((std::vector<int32_t>{u.liveUpdate, u.runningAtTick, u.stateToggle}), (std::vector<int32_t>{1, 1, 0}));
    EXPECT_FALSE(SettleRunningState(u, 1));
    // One tick that sees a halt, then the run again: nothing changes.
    EXPECT_TRUE(SettleRunningState(u, 0));
    // The run seen again withdraws the pending halt. Were it kept, the next halt tick would count
    // as the second one and liveUpdate would already drop to 0 there.
    EXPECT_FALSE(SettleRunningState(u, 1));
    EXPECT_TRUE(SettleRunningState(u, 0));
    EXPECT_EQ(u.liveUpdate, 1);
    EXPECT_TRUE(SettleRunningState(u, 0));
    EXPECT_EQ(u.liveUpdate, 0);
}

TEST(StatusRulesTest, StatusBarTextsAndColours)
{
    // The colours hold red in the lowest byte, then green, then blue: 0x007FFF is full red with
    // half green, which gives orange.
    constexpr uint32_t green = 0x007F00, orange = 0x007FFF, red = 0x0000FF;
    struct Case {
        int family;
        int replay;
        uint32_t savedata;
        uint32_t states[4];
        // How many entries of states the rule may look at; all four are filled in regardless.
        int records;
        // Shown as a whole number, so 12.4 gives "(12 Mb)"; with 0 the bracket is left out.
        double mb;
        const char* text;
        uint32_t color;
    };
    // Replay goes before recording: the KORV row with both set shows the replay line. Replay rows
    // follow record 0 alone, so a run in record 1 still reads "REPLAY: OFF".
    const Case cases[] = {
        {FamilyKorv, 0, 0, {0, 1, 0, 0}, 3, 0, "Acquisition: ON ", green},
        {FamilyKorv, 0, 0, {0, 0, 2, 0}, 3, 0, "OFF, Reading... ", orange},
        {FamilyKorv, 0, 0, {4, 0, 0, 0}, 3, 0, "OFF, Reading... ", orange},
        {FamilyKorv, 0, 0, {0, 0x10, 0, 0}, 3, 0, "Calibrating... ", red},
        {FamilyKorv, 0, 0, {0, 0, 0, 0}, 3, 0, "Acquisition: OFF", red},
        {FamilyKorv, 0, 0, {0, 0, 0, 1}, 3, 0, "Acquisition: OFF", red},  // module D unseen with three
        {FamilyKorv, 0, 0, {0, 0, 0, 1}, 4, 0, "Acquisition: ON ", green}, // and seen with four
        {FamilyKorv, 0, 2, {1, 0, 0, 0}, 3, 12.4, "Acquisition: ON                    recording RUN7.lst (12 Mb)", green},
        {FamilyKorv, 0, 2, {1, 0, 0, 0}, 3, 0, "Acquisition: ON                    recording RUN7.lst", green},
        {FamilyKorv, 0, 2, {3, 0, 0, 0}, 3, 5, "OFF, Reading...                    recording RUN7.lst (5 Mb)", green},
        {FamilyKorv, 0, 2, {0, 0, 0, 0}, 3, 5, "Acquisition: OFF", red},
        {FamilyLum3, 0, 2, {1, 0, 0, 0}, 3, 5, "Acquisition: ON ", green}, // no list files in this family
        {FamilyNubis, 0, 2, {0, 2, 0, 0}, 3, 5, "OFF, Reading... ", orange},
        {FamilyPeln, 0, 2, {3, 0, 0, 0}, 3, 0, "OFF, Reading...                    recording RUN7.lst", green},
        {FamilyRizev, 0, 2, {0, 1, 0, 0}, 3, 0, "Acquisition: OFF", green}, // the list line reads record 0
        {FamilyRizev, 1, 0, {1, 0, 0, 0}, 3, 0, "REPLAY: ON                      old.lst from 250", green},
        {FamilyLum4, 1, 0, {1, 0, 0, 0}, 3, 0, "REPLAY: ON                      old.lst from 250 sec", green},
        {FamilyKorv, 1, 2, {1, 0, 0, 0}, 3, 5, "REPLAY: ON                      old.lst from 250", green},
        {FamilyLum3, 1, 0, {1, 0, 0, 0}, 3, 5, "REPLAY: ON                      old.lst from 250 sec", green},
        {FamilyKorv, 1, 0, {0, 1, 0, 0}, 3, 5, "REPLAY: OFF", green},
    };
    for (const Case& c : cases) {
        ReplaySetting replay{};
        replay.use = c.replay;
        replay.rangestart = 250;
        std::strcpy(replay.filename, "old.lst");
        DatSetting dat{};
        dat.savedata = c.savedata;
        // The recording line takes this name with its extension exchanged, RUN7.LUM becoming
        // RUN7.lst.
        std::strcpy(dat.lumname, "RUN7.LUM");
        StatusData status[4]{};
        for (int k = 0; k < 4; ++k) status[k].state = c.states[k];
        const StatusBarLine line = StatusBarText(c.family, replay, dat, status, c.records, c.mb);
        EXPECT_EQ(line.text, c.text) << c.text;
        EXPECT_EQ(line.color, c.color) << c.text;
    }
    // Names without a terminator stay within their fields.
    ReplaySetting replay{};
    replay.use = 1;
    // Fills the whole field and leaves no terminating zero, so the reader has to stop by the
    // field's size; 255 characters of the name are expected in the text.
    std::memset(replay.filename, 'x', sizeof replay.filename);
    StatusData status[3]{};
    status[0].state = 1;
    const StatusBarLine line = StatusBarText(FamilyKorv, replay, DatSetting{}, status, 3, 0);
    EXPECT_EQ(line.text.size(), std::strlen("REPLAY: ON                      ") + 255 + std::strlen(" from 0"));
}

class OptionTimerTest : public DisplayFixture {};

TEST_F(OptionTimerTest, ReadingAnOptionFileInstallsTheTimerAnew)
{
    ScopedWorkDir dir("timer");
    dir.Write("A.CFG", "/updaterate=200\n");
    // Reading the file both sets the rate and installs the timer.
    LoadOptionFile("A.CFG");
    EXPECT_EQ(gOptions.updaterate, 200);
    EXPECT_EQ(gSeamFake.timerInstalls, 1);
    LoadOptionFile("MISSING.CFG");
    // The count runs on from the first load: a file that does not exist still leads to one more
    // install.
    EXPECT_EQ(gSeamFake.timerInstalls, 2);
}

} // namespace
