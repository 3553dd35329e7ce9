// Whole files through the reader: KORV.INI, a hand-written settings file, suspension around a
// command that starts a run, data-file headers, and the small scans of list and LUM files.
#include <cctype>
#include <cstring>
#include <string>
#include <utility>

#include "ReaderFixture.h"
#include "ShellState.h"

namespace {

class SettingsFileTest : public ReaderTest {
protected:
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        for (const std::string& l : DoubleLog())
            if (l.compare(0, 8, "ExecCmd ") == 0) out.push_back(l.substr(8));
        return out;
    }
};

// The command interpreter as the files below need it: "start" starts a run (-1), "run ..."
// leaves its command file suspended (-2), "ZM_B" selects module B, "waitinfo" is ended by the
// user; every other line is a command that is done.
int PlayCommands(const char* line, int)
{
    if (std::strcmp(line, "start") == 0) return -1;
    if (std::strncmp(line, "run ", 4) == 0) return -2;
    if (std::strcmp(line, "ZM_B") == 0) {
        gShell.SelectionPending = 1;
        gShell.CurrentSelection = 1;
    }
    if (std::strncmp(line, "waitinfo ", 9) == 0) gShell.WaitInfoCancel = 1;
    return 0;
}

TEST_F(SettingsFileTest, KorvIniTakesItsKeysAndRunsNothing)
{
    const std::string ini = "; KORV.INI of a two-module system\r\n"
                            "devices=2\r\n"
                            "tofnum=8,4\r\n"
                            "speed=4,3\r\n"
                            "type=4,6\r\n"
                            "drtype=0,1\n"
                            "fpgafw=veror_fpga_03_54.bin\n"
                            "blocksize=131072\n"
                            "updaterate=500\n"
                            "ovenosc=1,0\n"
                            "DDR_2GB=4,2\n"
                            "start\n"
                            "range=8192\n"
                            "[CHNA1]\n"
                            "\n"
                            "nomessages=1\n"
                            "lowpass=1"; // the last line has no line feed
    const std::string name = WriteFile("KORV.INI", ini);

    EXPECT_EQ(LoadSettingsFile(name.c_str(), kIniIndex), 0);

    EXPECT_EQ(gIni.devices, 2);
    EXPECT_EQ(gModule[1].tofnum, 4);
    EXPECT_EQ(gDef.nbase, 16);
    EXPECT_EQ(gModule[0].speed, 7);
    EXPECT_EQ(gModule[1].speed, 6);
    EXPECT_EQ(gModule[1].type, 6);
    EXPECT_EQ(gModule[1].drtype, 1);
    EXPECT_STREQ(gIni.fpgafw, "veror_fpga_03_54.bin");
    EXPECT_EQ(gIni.blocksize, 131072);
    EXPECT_EQ(gIni.updaterate, 500);
    EXPECT_EQ(gModule[1].ovenosc, 0);
    EXPECT_EQ(gModule[1].DDR_2GB, 2);
    EXPECT_EQ(gIni.nomessages, 1);
    EXPECT_EQ(gIni.lowpass, 1);
    EXPECT_EQ(gSetting[0].range, 0u);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(CountLogged("WriteRegister"), 0) << "KORV.INI programs no module";
}

TEST_F(SettingsFileTest, HandWrittenSettingsFile)
{
    UseModules(2, {8, 4});
    const std::string set = "; hand-written settings of module A\n"
                            "[KORV A] 12 FW 3.54 SV 1.235 \n"
                            "fastcalib=0\n"
                            "devices=4\n"
                            "[CHNA1]\n"
                            "[CHNB5]\n"
                            "[CHNA2]\n"
                            "halt\n"
                            "[SUM1] total\r\n"
                            "updaterate=50\n";
    const std::string name = WriteFile("VEROR.set", set);

    EXPECT_EQ(LoadSettingsFile(name.c_str(), 1), 0);

    EXPECT_EQ(gIni.fastcalib, 0);
    EXPECT_EQ(gIni.devices, 2) << "KORV.INI keys are commands here";
    EXPECT_EQ(gIni.updaterate, 1000);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"devices=4 0", "halt 2", "updaterate=50 17"}));
    EXPECT_EQ(gDef.nused, 18);
    EXPECT_EQ(Name(17), "total");
    EXPECT_EQ(gReader.SectionSkip, 0) << "cleared at the end of every file";
    EXPECT_EQ(ThresholdWrites(1), 1) << "the thresholds of the module of the last index";
}

TEST_F(SettingsFileTest, SuspendedAroundARunAndResumed)
{
    ExecCmdHook = PlayCommands;
    const std::string lines[] = {"fastcalib=3", "[CHN2]", "start", "fastcalib=4", "run other.ctl", "fastcalib=5"};
    std::string text;
    int64_t afterStart = 0, afterRun = 0;
    for (const std::string& l : lines) {
        text += l + "\r\n";
        if (l == "start") afterStart = static_cast<int64_t>(text.size());
        if (l == "run other.ctl") afterRun = static_cast<int64_t>(text.size());
    }
    const std::string name = WriteFile("seq.set", text);

    EXPECT_EQ(LoadSettingsFile(name.c_str(), 0), 0);
    EXPECT_EQ(gIni.fastcalib, 3);
    EXPECT_EQ(gReader.SuspendCode, 1);
    EXPECT_EQ(gReader.SuspendPos, afterStart);
    EXPECT_EQ(gReader.SuspendIndex, 1);
    EXPECT_EQ(std::string(gReader.SuspendFile), name);
    EXPECT_EQ(Commands(), std::vector<std::string>{"start 1"});

    // Another file read meanwhile leaves the suspension as it is.
    const std::string other = WriteFile("other.set", "fastcalib=9\n");
    EXPECT_EQ(LoadSettingsFile(other.c_str(), 0), 0);
    EXPECT_EQ(gReader.SuspendCode, 1);
    EXPECT_EQ(gReader.SuspendPos, afterStart);
    EXPECT_EQ(std::string(gReader.SuspendFile), name);

    // The end of the run resumes with the line after "start"; the command file it runs suspends
    // it again until that file has ended.
    EXPECT_EQ(LoadSettingsFile(nullptr, gReader.SuspendIndex), 0);
    EXPECT_EQ(gIni.fastcalib, 4);
    EXPECT_EQ(gReader.SuspendCode, 2);
    EXPECT_EQ(gReader.SuspendPos, afterRun);
    EXPECT_EQ(LoadSettingsFile(nullptr, gReader.SuspendIndex), 1) << "not resumable before the command file ends";
    EXPECT_EQ(gIni.fastcalib, 4);

    gReader.SuspendCode = 1; // what the end of the command file does
    EXPECT_EQ(LoadSettingsFile(nullptr, gReader.SuspendIndex), 0);
    EXPECT_EQ(gIni.fastcalib, 5);
    EXPECT_EQ(gReader.SuspendCode, 0);
    EXPECT_EQ(LoadSettingsFile(nullptr, 0), 1) << "nothing left to resume";
}

TEST_F(SettingsFileTest, DataHeaderIsReadUpToTheBlockHeadAndRunsNoCommand)
{
    ExecCmdHook = PlayCommands;
    const std::string head = "[KORV A] 12 FW 3.54 SV 1.235 \r\n"
                             "start\r\n"
                             "exec notepad.exe\r\n"
                             "fastcalib=2\r\n"
                             "[TDAT0,4 ]\r\n";
    const std::string name = WriteFile("run1.qd", head + "1\r\n2\r\n3\r\n4\r\n");

    EXPECT_EQ(LoadSettingsFile(name.c_str(), 0, LoadDataHeader), 0);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(gIni.fastcalib, 2);
    EXPECT_EQ(gReader.DataBlockIndex, 0);
    EXPECT_EQ(gReader.DataBlockPos, static_cast<int64_t>(head.size()));
    EXPECT_EQ(gReader.SuspendCode, 0);

    // A settings file that the user runs keeps its commands.
    EXPECT_EQ(LoadSettingsFile(name.c_str(), 0), 0);
    EXPECT_EQ(Commands(), std::vector<std::string>{"start 0"});
}

// A module of model 6 that starts its sweeps at the start input takes a first channel of 0 as 1
// from a settings file, a command and a data-file header; the header of a list file read for
// its replay keeps the 0 its run measured with (an older server ran such a module at 0). A list
// header read by a command of a control file leaves the control file's lines under the rule.
// With Multi-Start a first channel of 0 stays 0 from any file.
TEST_F(SettingsFileTest, ListHeaderKeepsTheFirstChannelItsRunHad)
{
    gModuleRecord[0].ModelType = 6;
    gTav[0].sweepmode = 0;
    const std::string list = WriteFile("run.lst", "[VEROR A] 0 FW 0.00 SV 1.235 \r\nfstchan=0\r\n[DATA]\r\n");
    const std::pair<int, double> modes[] = {{LoadRunsCommands, 1.0}, {LoadDataHeader, 1.0}, {LoadListHeader, 0.0}};
    for (const auto& [mode, first] : modes) {
        gTav[0].fstchan = 7;
        EXPECT_EQ(LoadSettingsFile(list.c_str(), 0, mode), 0);
        EXPECT_EQ(gTav[0].fstchan, first) << "mode " << mode;
        EXPECT_EQ(gReader.LoadMode, LoadRunsCommands);
    }
    gTav[0].sweepmode = SweepMode::FirstChannelOption;
    gTav[0].fstchan = 7;
    EXPECT_EQ(LoadSettingsFile(list.c_str(), 0), 0);
    EXPECT_EQ(gTav[0].fstchan, 0.0);

    gTav[0].sweepmode = 0;
    static std::string inner;
    inner = list;
    ExecCmdHook = [](const char*, int) {
        LoadSettingsFile(inner.c_str(), 0, LoadListHeader);
        return 0;
    };
    const std::string control = WriteFile("replay.ctl", "load the list\r\nfstchan=0\r\n");
    gTav[0].fstchan = 7;
    EXPECT_EQ(LoadSettingsFile(control.c_str(), 0), 0);
    EXPECT_EQ(gTav[0].fstchan, 1.0);
}

TEST_F(SettingsFileTest, TheEndButtonStopsTheFileAtItsNextCommand)
{
    ExecCmdHook = PlayCommands;
    const std::string name = WriteFile("wait.ctl", "waitinfo 3000 measuring\nfastcalib=6\nbeep *\n");
    EXPECT_EQ(LoadSettingsFile(name.c_str(), 0), 0);
    EXPECT_EQ(gIni.fastcalib, 1);
    EXPECT_EQ(gShell.WaitInfoCancel, 0);

    // An "End" pressed before a reading began (on a message at start-up, say) belongs to no
    // file: a reading that starts afresh clears it and runs every line.
    gShell.WaitInfoCancel = 1;
    const std::string next = WriteFile("next.ctl", "fastcalib=7\nbeep *\nfastcalib=8\n");
    EXPECT_EQ(LoadSettingsFile(next.c_str(), 0), 0);
    EXPECT_EQ(gIni.fastcalib, 8);
    EXPECT_EQ(gShell.WaitInfoCancel, 0);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"waitinfo 3000 measuring 0", "beep * 0"}));

    // A resumption keeps it: "End" pressed during the run stops the file at its next command.
    const std::string run = WriteFile("run.ctl", "start\nfastcalib=9\nbeep *\nfastcalib=10\n");
    EXPECT_EQ(LoadSettingsFile(run.c_str(), 0), 0);
    EXPECT_EQ(gReader.SuspendCode, 1);
    gShell.WaitInfoCancel = 1;
    EXPECT_EQ(LoadSettingsFile(nullptr, gReader.SuspendIndex), 0);
    EXPECT_EQ(gIni.fastcalib, 9);
    EXPECT_EQ(gShell.WaitInfoCancel, 0);
}

TEST_F(SettingsFileTest, ModuleSelectionMovesTheIndex)
{
    UseModules(2);
    ExecCmdHook = PlayCommands;
    const std::string name = WriteFile("zm.ctl", "ZM_B\nsavedat\n");
    EXPECT_EQ(LoadSettingsFile(name.c_str(), 0), 0);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"ZM_B 0", "savedat 1"}));
    EXPECT_EQ(gShell.SelectionPending, 0);
    EXPECT_EQ(gShell.CurrentSelection, 0) << "set back at the end of the file";
}

TEST_F(SettingsFileTest, TheRestOfAnOverlongLineIsNeverACommand)
{
    const std::string comment = ";" + std::string(kSettingLineChars - 1, 'x');
    const std::string name = WriteFile("long.set", comment + "start\n" + comment + "fastcalib=3\nfastcalib=2");
    EXPECT_EQ(LoadSettingsFile(name.c_str(), 0), 0);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(gIni.fastcalib, 2);
}

TEST_F(SettingsFileTest, ReadTextLine)
{
    const std::string name = WriteFile("lines.txt", std::string(300, 'a') + "\n" + "ab\rc\r\n" + "\n" + "last");
    FILE* f = std::fopen(name.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char line[kSettingLineChars + 1];
    ASSERT_EQ(ReadTextLine(f, line, sizeof line), 0);
    EXPECT_EQ(std::strlen(line), 263u);
    ASSERT_EQ(ReadTextLine(f, line, sizeof line), 0);
    EXPECT_EQ(std::strlen(line), 37u);
    ASSERT_EQ(ReadTextLine(f, line, sizeof line), 0);
    EXPECT_STREQ(line, "ab") << "a carriage return ends the text";
    ASSERT_EQ(ReadTextLine(f, line, sizeof line), 0);
    EXPECT_STREQ(line, "");
    ASSERT_EQ(ReadTextLine(f, line, sizeof line), 0);
    EXPECT_STREQ(line, "last");
    EXPECT_EQ(ReadTextLine(f, line, sizeof line), 1);
    EXPECT_STREQ(line, "");
    std::fclose(f);
}

TEST_F(SettingsFileTest, ReadTimePatch)
{
    const std::string list = WriteFile("run.lst", ";KORV #12 Sversion=1.235 Fversion=3.54\r\n"
                                                  "time_patch=1c\r\n"
                                                  ";datalength=4 bytes\r\n"
                                                  "[DATA]\r\n"
                                                  "\x01\x02\x03\x04");
    EXPECT_EQ(ReadTimePatch(list.c_str(), 0), 0);
    EXPECT_EQ(gModuleRecord[0].time_patch, 0x1c);
    EXPECT_EQ(ReadTimePatch(list.c_str(), 4), 1);
    const std::string none = WriteFile("none.lst", "[DATA]\r\n");
    EXPECT_EQ(ReadTimePatch(none.c_str(), 0), 1);
    EXPECT_EQ(ReadTimePatch("no such file.lst", 0), 1);
}

// Editors on Windows start a file with a UTF-8 byte-order mark: it is no part of the first line.
TEST_F(SettingsFileTest, ALeadingByteOrderMarkIsPassedOver)
{
    ExecCmdHook = PlayCommands;
    const std::string name = WriteFile("bom.set", "\xEF\xBB\xBF" "fastcalib=2\r\nstart\r\n");
    EXPECT_EQ(LoadSettingsFile(name.c_str(), 0), 0);
    EXPECT_EQ(gIni.fastcalib, 2);
    EXPECT_EQ(Commands(), std::vector<std::string>{"start 0"}) << "the first line is no command";

    // Only a whole mark at the very start is one.
    gIni.fastcalib = 0;
    EXPECT_EQ(LoadSettingsFile(WriteFile("half.set", "\xEF\xBB" "fastcalib=2\r\n").c_str(), 0), 0);
    EXPECT_EQ(gIni.fastcalib, 0);
}

TEST_F(SettingsFileTest, FindSettingsModule)
{
    UseModules(2);
    struct Case {
        const char* text;
        int module;
    } cases[] = {
        {"autoinc=0\n[KORV B] 3 FW 3.54 SV 1.235 \n", 1},
        {"[DUZIR1 B] 3 FW 1.2 SV 1.235 \n", 1},
        {"[VEROR B] 3 FW 1.2 SV 1.235 \n", 1},
        {"[KORVb]\n", 1},
        {"[KORV C] 3 FW 1.2 SV 1.235 \n", 0},
        {"[KORV X]\n[KORV B]\n", 0},
        {"range=8\n", 0},
        {"\xEF\xBB\xBF[KORV B] 3 FW 1.2 SV 1.235 \n", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(FindSettingsModule(WriteFile("lum.lum", c.text).c_str()), c.module) << c.text;
    EXPECT_EQ(FindSettingsModule("no such file.lum"), 0);
}

TEST_F(SettingsFileTest, LumFileOfTwoSystemsLosesTheModuleLetter)
{
    UseModules(2);
    const std::string name = WriteFile("TESTA.lum", "[CHNA1]\n[CHNA2]\n");
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::strcpy(gDat.lumname, upper.c_str());

    gDef.sysdef = 0x4; // A in system 1, B in system 2
    LoadSettingsFile(name.c_str(), 0);
    const std::string base = upper.substr(0, upper.size() - std::string("TESTA.LUM").size());
    EXPECT_EQ(std::string(gDat.lumname), base + "TEST.LUM");

    std::strcpy(gDat.lumname, upper.c_str());
    gDef.sysdef = 0; // one system
    LoadSettingsFile(name.c_str(), 0);
    EXPECT_EQ(std::string(gDat.lumname), upper);
}

int RecordScSetting(const ScSetting*, int module)
{
    Log("SetScSetting", module);
    return 0;
}

TEST_F(SettingsFileTest, AtTheEndTheModuleIsProgrammedAndTheRatemeterTold)
{
    UseModules(2);
    const std::string name = WriteFile("b.set", "[KORV B]\n");
    gShell.ScalerModuleCount = 2;
    gRovud.SetScSetting = RecordScSetting;

    EXPECT_EQ(LoadSettingsFile(name.c_str(), 0), 0);
    EXPECT_EQ(ThresholdWrites(1), 1);
    EXPECT_TRUE(Logged("SetScSetting 0"));
    EXPECT_TRUE(Logged("SetScSetting 1"));
    EXPECT_TRUE(Logged("StartRatemeter"));
    EXPECT_EQ(gShell.ScalerWindow, nullptr);

    DoubleLog().clear();
    gFakeRatemeterShown = true;
    gModuleRecord[1].Absent = 1;
    EXPECT_EQ(LoadSettingsFile(name.c_str(), 0), 0);
    EXPECT_EQ(ThresholdWrites(1), 0) << "an absent module is not programmed";
    EXPECT_TRUE(Logged("SendRatemeterCommand 1"));
    EXPECT_NE(gShell.ScalerWindow, nullptr);
}

TEST_F(SettingsFileTest, AFileThatCannotBeOpenedChangesNothing)
{
    gReader.SectionSkip = 1;
    EXPECT_EQ(LoadSettingsFile("no such file.set", 0), 1);
    EXPECT_EQ(gReader.SectionSkip, 1);
    EXPECT_TRUE(DoubleLog().empty());
    EXPECT_EQ(LoadSettingsFile(nullptr, 0), 1);
}

} // namespace
