// Control files in process with the real interpreter and the recording doubles: a "start" or
// "cont" line suspends the file, RunCmdFile(none, saved index) plays the end of the run that
// resumes it, and a user's Halt drops it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "CommandFixture.h"
#include "Doubles.h"
#include "Settings.h"
#include "SectionTable.h"
#include "SettingsReader.h"
#include "Shell.h"

namespace {

class CmdFileTest : public CommandTest {
protected:
    void TearDown() override
    {
        for (const std::string& name : files_) std::remove(name.c_str());
        CommandTest::TearDown();
    }
    // A control file of this test with the bytes given; its name.
    std::string File(const std::string& bytes, const std::string& tag = "")
    {
        // ctest runs the tests of this file as processes of their own in one folder at once: the
        // test's name keeps their files apart.
        const std::string name = "korv_cmdfile_" +
                                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                 "_" + std::to_string(files_.size()) + tag + ".ctl";
        std::ofstream(name, std::ios::binary) << bytes;
        files_.push_back(name);
        return name;
    }
    static bool Suspended() { return gShell.SuspendedCmdFile.state != 0; }
    static bool Active() { return (gShell.AutomationState.load() & AutomationBits::CmdFileActive) != 0; }
    // The end of the run: what FinishModule does for a suspended file.
    static int Resume() { return RunCmdFile(nullptr, gShell.SuspendedCmdFile.index); }

private:
    std::vector<std::string> files_;
};

} // namespace

TEST_F(CmdFileTest, ALastLineThatStartsARunEndsTheFile)
{
    EXPECT_EQ(RunCmdFile(File("roimin=3\nstart\n").c_str(), 0), 0);
    EXPECT_TRUE(Called(Posted(109)));
    EXPECT_FALSE(Suspended());
    EXPECT_FALSE(Active());
    EXPECT_EQ(gSetting[0].roimin, 3);
}

TEST_F(CmdFileTest, LinesAfterAStartRunWhenTheRunHasEnded)
{
    EXPECT_EQ(RunCmdFile(File("ZM_B\nstart\nroimin=9\nsavelum\n").c_str(), 0), 0);
    EXPECT_TRUE(Suspended());
    EXPECT_TRUE(Active());
    EXPECT_EQ(gShell.SuspendedCmdFile.index, 1);
    EXPECT_EQ(gSetting[1].roimin, 0);
    EXPECT_FALSE(Called(Sent(151, 0x10000)));

    // "run" is refused while the file waits, and says so.
    EXPECT_EQ(Run("run " + File("roimin=1\n")), -2);
    EXPECT_EQ(reply, "failed\n");

    EXPECT_EQ(Resume(), 0);
    EXPECT_EQ(gSetting[1].roimin, 9);
    EXPECT_TRUE(Called(Sent(151, 0x10000)));
    EXPECT_FALSE(Suspended());
    EXPECT_FALSE(Active());
}

TEST_F(CmdFileTest, HaltDoesNotSuspendAndEveryEndLaysTheSpectraOut)
{
    rovud->calls.clear();
    EXPECT_EQ(RunCmdFile(File("halt\nroimin=4\n").c_str(), 2), 0);
    EXPECT_TRUE(Called(Posted(137)));
    EXPECT_EQ(gSetting[2].roimin, 4);
    EXPECT_FALSE(Suspended());
    // The spectrum's setting published before and after the re-layout.
    EXPECT_GE(std::count(rovud->calls.begin(), rovud->calls.end(), "StoreSettingData 2"), 2);
}

TEST_F(CmdFileTest, SelectionMovesTheIndexOnlyWhenTheSystemHasThatSpectrum)
{
    RunCmdFile(File("ZM_C\nroimin=6\n").c_str(), 0);
    EXPECT_EQ(gSetting[2].roimin, 6);
    gDef.nbase = 2;
    RunCmdFile(File("ZM_C\nroimin=7\n").c_str(), 0);
    EXPECT_EQ(gSetting[0].roimin, 7);
    EXPECT_EQ(gSetting[2].roimin, 6);
}

// A file's "ZM_" holds for the rest of that file only: the next file run over the command link
// starts at the module the link has chosen, also while a file waits for its run. A "ZM_" sent
// over the link on its own stays the link's choice, for the lines and the files after it.
TEST_F(CmdFileTest, AFilesModuleChoiceEndsWithTheFile)
{
    SetModules(2);
    const auto link = [&](const std::string& line) { return Run(line, gShell.CurrentSelection); };
    ASSERT_EQ(link("run " + File("ZM_B\nrange=1024\n")), 0);
    EXPECT_EQ(gShell.CurrentSelection, 0);
    ASSERT_EQ(link("run " + File("range=2048\n")), 0);
    EXPECT_EQ(gSetting[0].range, 2048u);
    EXPECT_EQ(gSetting[1].range, 1024u);

    // A file that waits for its run: the link keeps module A meanwhile, the file module B.
    ASSERT_EQ(link("run " + File("ZM_B\nstart\nroimin=9\n")), -2);
    ASSERT_TRUE(Suspended());
    EXPECT_EQ(gShell.CurrentSelection, 0);
    ASSERT_EQ(Resume(), 0);
    EXPECT_EQ(gSetting[1].roimin, 9);
    EXPECT_EQ(gSetting[0].roimin, 0);
    EXPECT_EQ(gShell.CurrentSelection, 0);

    // The link's own choice.
    ASSERT_EQ(link("ZM_B"), 0);
    ASSERT_EQ(link("run " + File("roimin=4\n")), 0);
    EXPECT_EQ(gSetting[1].roimin, 4);
    EXPECT_EQ(gShell.CurrentSelection, 1);
    ASSERT_EQ(link("run " + File("ZM_A\nroimin=3\n")), 0);
    EXPECT_EQ(gSetting[0].roimin, 3);
    EXPECT_EQ(gShell.CurrentSelection, 1);
}

TEST_F(CmdFileTest, EndInAWaitInfoStopsTheFileAndAnEarlierEndDoesNot)
{
    ShowWaitInfoHook = [](int, const char*) { gShell.WaitInfoCancel = 1; };
    EXPECT_EQ(RunCmdFile(File("waitinfo 1000 Press End\nroimin=8\n").c_str(), 0), 0);
    EXPECT_EQ(gSetting[0].roimin, 0);
    EXPECT_FALSE(Active());
    EXPECT_EQ(gShell.WaitInfoCancel, 0);
    ShowWaitInfoHook = nullptr;

    // "End" left set by an unrelated message: a file started afresh runs its first command.
    gShell.WaitInfoCancel = 1;
    RunCmdFile(File("halt\nroimin=2\n").c_str(), 0);
    EXPECT_TRUE(Called(Posted(137)));
    EXPECT_EQ(gSetting[0].roimin, 2);
}

TEST_F(CmdFileTest, AUsersHaltDropsTheFileAndALaterRunWorks)
{
    RunCmdFile(File("start\nroimin=5\n").c_str(), 0);
    ASSERT_TRUE(Suspended());
    DropSuspendedCmdFile();
    EXPECT_FALSE(Suspended());
    EXPECT_FALSE(Active());
    EXPECT_EQ(Resume(), 1); // nothing left to resume
    EXPECT_EQ(gSetting[0].roimin, 0);

    EXPECT_EQ(Run("run " + File("roimin=11\n")), 0);
    EXPECT_EQ(reply, "OK");
    EXPECT_EQ(gSetting[0].roimin, 11);
}

// The main window takes the note of the start that the suspending line posted, once, and only
// for that command; a start that began no run lets the file go on. The hardware delay
// calibration suspends nothing.
TEST_F(CmdFileTest, AFileWaitsForTheStartItsLinePostedOnlyUntilThatStartHasRun)
{
    RunCmdFile(File("cont2\nroimin=5\nstart\nroimin=6\n").c_str(), 0);
    ASSERT_TRUE(Suspended());
    EXPECT_FALSE(TakeCmdFileStart(109));
    EXPECT_TRUE(TakeCmdFileStart(1116));
    EXPECT_FALSE(TakeCmdFileStart(1116)) << "taken once";
    ResumeCmdFileWithoutRun();
    EXPECT_EQ(gSetting[0].roimin, 5);
    ASSERT_TRUE(Suspended()) << "the next start";
    // That one began a run: the file waits for the run's end, not for a later start.
    EXPECT_TRUE(TakeCmdFileStart(109));
    EXPECT_FALSE(TakeCmdFileStart(109));
    EXPECT_TRUE(Suspended());
    Resume();
    EXPECT_EQ(gSetting[0].roimin, 6);
    EXPECT_FALSE(Active());
    ResumeCmdFileWithoutRun(); // nothing suspended: nothing runs
    EXPECT_FALSE(Active());

    // The hardware delay calibration has ended when its line returns: the file goes on.
    RunCmdFile(File("caldelay\nroimin=7\n").c_str(), 0);
    EXPECT_FALSE(Active());
    EXPECT_EQ(gSetting[0].roimin, 7);
    // A test run starts system 1 as "start" does; a user's Halt drops the note with the file.
    RunCmdFile(File("countertest\nroimin=9\n").c_str(), 0);
    EXPECT_TRUE(TakeCmdFileStart(109));
    Resume();
    RunCmdFile(File("start\nroimin=8\n").c_str(), 0);
    ASSERT_TRUE(Suspended());
    DropSuspendedCmdFile();
    EXPECT_FALSE(TakeCmdFileStart(109));
}

TEST_F(CmdFileTest, TheEndOfTheFileContinuesTheSettingsReadingThatRanIt)
{
    const std::string control = File("start\nroimin=5\n");
    const std::string settings = File("roimax=100\nrun " + control + "\nroimax=77\n", "set");
    EXPECT_EQ(LoadSettingsFile(settings.c_str(), 0), 0);
    EXPECT_EQ(gReader.SuspendCode, 2);
    EXPECT_EQ(gSetting[0].roimax, 100);
    ASSERT_TRUE(Suspended());

    Resume();
    EXPECT_EQ(gSetting[0].roimin, 5);
    EXPECT_EQ(gReader.SuspendCode, 0);
    EXPECT_EQ(gSetting[0].roimax, 77);
    EXPECT_FALSE(Active());
}

TEST_F(CmdFileTest, LinesAreReadAsTheirBytesSay)
{
    const struct {
        std::string bytes;
        int32_t roimin;  // after the file
        bool started;    // a start ran
    } cases[] = {
        {"roimin=1", 1, false},                                           // no line feed at the end
        {"roimin=2\r\nstart\r\n", 2, true},
        {"roimin=3\rstart\n", 3, false},                                  // a CR ends the text
        {std::string("roimin=4\0start\n", 15), 4, false},                  // so does a zero byte
        {"; start\n\n\nroimin=5\n", 5, false},                            // comments, empty lines
        {"roimin=6" + std::string(247, ' ') + "start\n", 6, false},       // 255 characters: start is cut
        {"roimin=7" + std::string(300, ' ') + "\nstart\n", 7, true},      // the rest never a line
        {"\xff\xfe\x01\x02\nroimin=9\n", 9, false},
        {"\xef\xbb\xbfroimin=10\nstart\n", 10, true},                   // a UTF-8 byte-order mark
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 20));
        gSetting[0].roimin = 0;
        DoubleLog().clear();
        RunCmdFile(File(c.bytes).c_str(), 0);
        EXPECT_EQ(gSetting[0].roimin, c.roimin);
        EXPECT_EQ(Called(Posted(109)), c.started);
        gShell.SuspendedCmdFile.state = 0;
        gShell.AutomationState = 0;
    }
}

TEST_F(CmdFileTest, MissingLongVanishedAndShrunkFiles)
{
    EXPECT_EQ(RunCmdFile("korv_no_such.ctl", 0), 1);
    EXPECT_FALSE(Active());
    EXPECT_EQ(RunCmdFile(nullptr, 0), 1);
    // A name longer than 259 characters is refused whole, never cut to another file's name.
    const std::string longName(260, 'a');
    EXPECT_EQ(RunCmdFile(longName.c_str(), 0), 1);
    EXPECT_EQ(Run("run " + longName), 0);
    EXPECT_EQ(reply, "file not found");

    // Vanished while suspended: it stays suspended until a user's Halt.
    const std::string name = File("start\nroimin=5\nroimax=6\n");
    RunCmdFile(name.c_str(), 0);
    ASSERT_TRUE(Suspended());
    std::remove(name.c_str());
    EXPECT_EQ(Resume(), 1);
    EXPECT_TRUE(Suspended());
    EXPECT_TRUE(Active());

    // Back, shorter than the saved position: its end.
    std::ofstream(name, std::ios::binary) << "st";
    EXPECT_EQ(Resume(), 0);
    EXPECT_FALSE(Suspended());
    EXPECT_FALSE(Active());
    EXPECT_EQ(gSetting[0].roimin, 0);
}

TEST_F(CmdFileTest, FindChar)
{
    EXPECT_EQ(FindChar("abc=d", '='), 3);
    EXPECT_EQ(FindChar("abc", 'x'), -1);
    EXPECT_EQ(FindChar("abc", '\0'), -1);
    EXPECT_EQ(FindChar("", 'a'), -1);
}

TEST_F(CmdFileTest, ExecutesThatWaitedAreAnsweredWhenTheFileEndsOrIsDropped)
{
    int server = 0, client = 0, gone = 0;
    DdeAddConversation(&server, &client);
    RunCmdFile(File("start\nroimin=5\n").c_str(), 0);
    ASSERT_TRUE(DdeDeferAck(&server, &client, 11));
    ASSERT_TRUE(DdeDeferAck(&gone, &client, 12)); // its conversation has ended
    ASSERT_TRUE(DdeDeferAck(&server, &client, 13));
    DoubleLog().clear();
    Resume();
    const std::string s = std::to_string(reinterpret_cast<uintptr_t>(&server));
    const std::string c = std::to_string(reinterpret_cast<uintptr_t>(&client));
    std::vector<std::string> dde;
    for (const std::string& call : Calls())
        if (call.rfind("Dde", 0) == 0) dde.push_back(call);
    EXPECT_EQ(dde, (std::vector<std::string>{"DdePostAck " + s + " " + c + " + 11", "DdeFreeCommand 12",
                                             "DdePostAck " + s + " " + c + " + 13"}));
    EXPECT_EQ(DdeDeferredCount(), 0);

    // A user's Halt: negative, and a failed post frees the memory.
    RunCmdFile(File("start\nroimin=5\n").c_str(), 0);
    DdeDeferAck(&server, &client, 21);
    DoubleDdePostResult = false;
    DoubleLog().clear();
    DropSuspendedCmdFile();
    DoubleDdePostResult = true;
    EXPECT_EQ(Calls(), (std::vector<std::string>{"DdePostAck " + s + " " + c + " - 21", "DdeFreeCommand 21"}));
}

// A file that lays the spectra out anew tells the clients (139, sent) at its end, however it
// ran: at once, resumed when its run has ended, or by "run"; a file that changes no layout does
// not. Every end publishes the settings (162).
TEST_F(CmdFileTest, AFileThatChangesTheLayoutTellsTheClientsAtItsEnd)
{
    const struct {
        const char* name;
        const char* lines;
        bool resumed;
        bool byRun;
        bool layout;
    } cases[] = {
        {"at once", "range=1024\n", false, false, true},
        {"resumed after its run", "start\nrange=512\n", true, false, true},
        {"by run", "range=2048\n", false, true, true},
        {"no layout change", "roimin=5\n", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DoubleLog().clear();
        if (c.byRun) {
            EXPECT_EQ(Run("run " + File(c.lines)), 0);
        } else {
            EXPECT_EQ(RunCmdFile(File(c.lines).c_str(), 0), 0);
            if (c.resumed) {
                ASSERT_TRUE(Suspended());
                DoubleLog().clear();
                EXPECT_EQ(Resume(), 0);
            }
        }
        EXPECT_EQ(Called("SendStatusToAll 139"), c.layout);
        EXPECT_TRUE(Called(Broadcast(162)));
        EXPECT_EQ(gSections.LayoutChanged.load(), 0);
    }
}
