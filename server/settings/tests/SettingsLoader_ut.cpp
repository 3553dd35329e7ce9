// The settings files of the modules: their names, saving them all, the file dialogs' filter
// table, loading them at start-up, and loading them again on request.
#include <cstdio>
#include <fstream>
#include <string>

#include "Defaults.h"
#include "FakeRovud.h"
#include "FileDialogs.h"
#include "MemorySections.h"
#include "ServerState.h"
#include "SettingsFileNames.h"
#include "SettingsLoader.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "TimeBase.h"
#include "WriterFixture.h"

namespace {

class SettingsLoaderTest : public WorkFolderTest {
protected:
    // A server of `devices` modules with the built-in defaults.
    void Start(int devices)
    {
        UseModules(devices);
        InitDefaults();
        DoubleLog().clear();
    }

    // A settings file in the working folder.
    void PutFile(const std::string& name, const std::string& text)
    {
        std::ofstream(name, std::ios::binary) << text;
    }

    std::filesystem::path home_;
};

TEST_F(SettingsLoaderTest, NamesOfTheModulesFiles)
{
    struct Case {
        const char* given;
        const char* names[4];
    };
    const Case cases[] = {
        {"runs\\testA.set", {"runs\\testA.SET", "runs\\testB.SET", "runs\\testC.SET", "runs\\testD.SET"}},
        {"run7A.set", {"run7A.SET", "run7B.SET", "run7C.SET", "run7D.SET"}},
        {"VEROR.set", {"VEROR.SET", "KORVB.SET", "KORVC.SET", "KORVD.SET"}},
        {"plain", {"plainA.SET", "plainB.SET", "plainC.SET", "plainD.SET"}},
        {"a.b.cfg", {"a.A.SET", "a.B.SET", "a.C.SET", "a.D.SET"}},
    };
    for (const Case& c : cases) {
        SetSettingsFileName(c.given);
        for (int m = 0; m < 4; ++m) EXPECT_STREQ(SettingsFileName[m], c.names[m]) << c.given;
    }
    const std::string longName(120, 'x');
    SetSettingsFileName((longName + ".set").c_str());
    EXPECT_EQ(std::string(SettingsFileName[3]), std::string(kSettingsNameTaken, 'x') + "D.SET");
}

TEST_F(SettingsLoaderTest, SaveAllSettingsWritesTheModulesOfSystems)
{
    Start(1);
    SetSettingsFileName("korv_save_A.set");
    gTav[0].sysnum = 0;
    EXPECT_EQ(SaveAllSettings(), 0);
    EXPECT_FALSE(Exists("korv_save_A.SET")) << "module A in no system";

    Start(2);
    gTav[0].sysnum = 1;
    gTav[1].sysnum = 2;
    EXPECT_EQ(SaveAllSettings(), 0);
    EXPECT_EQ(Lines(ReadAll("korv_save_A.SET")).front(), "[KORV A] 0 FW 0.00 SV 1.235 ");
    EXPECT_EQ(Lines(ReadAll("korv_save_B.SET")).front(), "[KORV B] 0 FW 0.00 SV 1.235 ");
}

TEST(FileDialogFilters, OneTableServesEveryCode)
{
    const int counts[kFileFilterGroups] = {1, 1, 3, 4, 2, 5, 1, 1, 1};
    for (int g = 0; g < kFileFilterGroups; ++g) {
        const FileFilterGroup* group = FileFilterGroupOf(g * 10 + 9);
        ASSERT_NE(group, nullptr) << g;
        EXPECT_EQ(group->count, counts[g]) << g;
    }
    EXPECT_EQ(FileFilterList(*FileFilterGroupOf(10)), std::string("Control Files (*.CTL)\0*.CTL\0\0", 29));
    EXPECT_STREQ(FileFilterGroupOf(33)->filters[2].description, "CSV Files (*.SPE)");
    EXPECT_STREQ(FileFilterGroupOf(52)->filters[2].pattern, "*.LUM");
    EXPECT_STREQ(FileFilterGroupOf(80)->filters[0].pattern, "*.IMG");
    EXPECT_EQ(FileFilterGroupOf(90), nullptr);
    EXPECT_EQ(FileFilterGroupOf(-1), nullptr);
}

TEST_F(SettingsLoaderTest, StartupLoadsEveryModulesFileAndTellsTheClients)
{
    Start(4);
    InstallFakeRovud();
    SetSettingsFileName("korv_start_A.set");
    // Each module's file gives its module a sweep mode of its own and the "tagbits=" of its
    // number; module A's also its cycles.
    for (int m = 0; m < 4; ++m)
        PutFile(SettingsFileName[m], std::string("[KORV ") + char('A' + m) + "]\nsweepmode=" +
                                         std::to_string(8080 + m) + "\ntagbits=" + std::to_string(m + 1) + "\n");

    LoadStartupSettings();

    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(gTav[m].sweepmode, 0x8080u + m) << m;
        EXPECT_EQ(gTav[m].tagbits, m + 1) << m;
    }
    EXPECT_EQ(SettingsLoadResult, 0);
    EXPECT_EQ(CountLogged("ExecCmd"), 0);
    EXPECT_EQ(ProgramWrites(3), 1);
    EXPECT_EQ(LogCount("PostStatusToAll 162 0"), 1);
    EXPECT_NE(gSections.MappedChannels[0], 0u);
    EXPECT_EQ(CountLogged("PlaceMainWindow"), 0);

    // The same files again: no counts section goes away, so only 162.
    DoubleLog().clear();
    LoadStartupSettings();
    EXPECT_EQ(LogCount("PostStatusToAll 139 0"), 0);
    EXPECT_EQ(LogCount("PostStatusToAll 162 0"), 1);

    // Module A's file now asks for smaller spectra: their sections are freed and made anew, so
    // 139 comes before 162.
    PutFile(SettingsFileName[0], "[KORV A]\nrange=1024\n");
    gShell.wndposx = 30;
    gShell.wndposy = 40;
    DoubleLog().clear();
    LoadStartupSettings();
    EXPECT_EQ(gSetting[0].range, 1024u);
    ASSERT_GE(LogIndex("PostStatusToAll 139 0"), 0);
    EXPECT_LT(LogIndex("PostStatusToAll 139 0"), LogIndex("PostStatusToAll 162 0"));
    EXPECT_TRUE(Logged("PlaceMainWindow 30 40"));
    RemoveFakeRovud();
}

// Every module's settings file holds the derived spectra, their shaped ROIs and the conditions:
// read together they give each of them once.
TEST_F(SettingsLoaderTest, FilesOfSeveralModulesGiveTheSharedPartsOnce)
{
    Start(2);
    UseFakeProi();
    gTav[1].sysnum = 1;
    gSetting[16].active = KindMap;
    gSetting[16].range = 1024;
    gSetting[16].xdim = 32;
    gSetting[16].param = 0x80018000;
    gDef.nused = 17;
    std::snprintf(sections_->texts[16].cmline[kCmlineName], 60, "x]y map");
    gFakeProis.push_back({16, 1700, 4, {3, 3, 6, 3}, {2}});
    ConditionTable[0] = ConditionDef{CondProi, 0x06A40010, -1, "in blob", "blob", {}};
    ConditionTable[1] = ConditionDef{CondAnd, 0x00000000, -1, "both", "", {}};
    ConditionCount = 2;
    SetSettingsFileName("korv_shared_A.set");
    ASSERT_EQ(SaveAllSettings(), 0);

    ConditionCount = 0;
    const char* names[] = {SettingsFileName[0], SettingsFileName[1]};
    const int modules[] = {0, 1};
    ASSERT_EQ(LoadSettingsOnRequest(2, names, modules), 0);
    EXPECT_EQ(ConditionCount, 2);
    EXPECT_STREQ(ConditionTable[1].name, "both");
    ASSERT_EQ(gFakeProis.size(), 1u);
    EXPECT_EQ(gFakeProis[0].id, 1700);
    EXPECT_EQ(gFakeProis[0].points, (std::vector<int32_t>{3, 3, 6, 3}));
    EXPECT_STREQ(sections_->texts[16].cmline[kCmlineName], "x]y map");
}

TEST_F(SettingsLoaderTest, AMissingFileAtStartUpKeepsTheDefaults)
{
    Start(1);
    SetSettingsFileName("korv_absent_A.set");
    const SettingData before = gSetting[0];
    LoadStartupSettings();
    EXPECT_EQ(SettingsLoadResult, 1);
    EXPECT_EQ(gSetting[0].range, before.range);
    EXPECT_EQ(gTav[0].sweepmode, 0xB080u);
}

// Module B's time calibrations at start-up: its settings file gives the use of its first
// spectrum's (here off) and a user's calibration of B2, which stay; every other input takes the
// file's first channel as offset. Without a file B1's time calibration is in use, as built in.
TEST_F(SettingsLoaderTest, AtStartUpModuleBsFileKeepsItsCalibrationsAndTheirUse)
{
    for (const bool file : {true, false}) {
        SCOPED_TRACE(file);
        Start(2);
        SetSettingsFileName("korv_use_A.set");
        std::remove(SettingsFileName[1]);
        if (file)
            PutFile(SettingsFileName[1], "[KORV B]\nfstchan=3\n[CHNB1]\ncaluse=0\n"
                                         "[CHNB2]\ncaloff=50\ncalfact=0.5\ncaluse=1\ncalunit=keV\n");
        LoadStartupSettings();
        EXPECT_EQ(gSetting[1].caluse, file ? 0 : 1);
        EXPECT_EQ(gSetting[5].caluse, 0) << "B3: only the first spectrum's time calibration is put in use";
        EXPECT_DOUBLE_EQ(sections_->values[5][SpectrumValue::caloff], AcquisitionDelayNs(1, file ? 3.0 : 0.0));
        EXPECT_DOUBLE_EQ(sections_->values[5][SpectrumValue::calfact], 0.08);
        if (file) {
            EXPECT_EQ(sections_->values[3][SpectrumValue::caloff], 50.0);
            EXPECT_EQ(sections_->values[3][SpectrumValue::calfact], 0.5);
            EXPECT_EQ(gSetting[3].caluse, 1);
        }
    }
}

class LoadOnRequestTest : public SettingsLoaderTest {
protected:
    void SetUp() override
    {
        SettingsLoaderTest::SetUp();
        Start(2);
        // What must survive a refused load: a derived spectrum, a comment, a ROI name.
        gSetting[16].active = KindSum;
        gSetting[16].range = 512;
        gDef.nused = 17;
        std::snprintf(sections_->texts[1].cmline[3], 60, "keep me");
        std::snprintf(sections_->names[1].name[0], kRoiNameLen, "peakB");
        gSetting[1].roicount = 1;
        PutFile("korv_req_B.SET", "marker B\n");
        DoubleLog().clear();
    }
    void ExpectUnchanged()
    {
        EXPECT_EQ(gSetting[16].active, static_cast<uint32_t>(KindSum));
        EXPECT_STREQ(sections_->texts[1].cmline[3], "keep me");
        EXPECT_STREQ(sections_->names[1].name[0], "peakB");
        EXPECT_EQ(CountLogged("ExecCmd"), 0);
    }
};

TEST_F(LoadOnRequestTest, AMissingFileChangesNothing)
{
    const char* names[] = {"korv_req_B.SET", "korv_req_missing.SET"};
    const int modules[] = {1, 0};
    EXPECT_EQ(LoadSettingsOnRequest(2, names, modules), -1);
    EXPECT_TRUE(Logged("ShowWaitInfo File korv_req_missing.SET not found! 3000"));
    ExpectUnchanged();
}

TEST_F(LoadOnRequestTest, RefusedWhileAModuleAcquires)
{
    gStatus[1].state = StatusState::Running;
    const char* names[] = {"korv_req_B.SET"};
    const int modules[] = {1};
    EXPECT_EQ(LoadSettingsOnRequest(1, names, modules), -1);
    EXPECT_TRUE(Logged("ShowWaitInfo Measurement is running! Please stop first! 3000"));
    ExpectUnchanged();
}

// A file is loaded whole or not at all: a line whose value its key does not take refuses it,
// with the message that names the line, before anything is cleared or read. A file edited by
// hand (blanks behind a value, CR LF, more digits than the writer writes) loads as it stands.
TEST_F(LoadOnRequestTest, AFileWithAValueItsKeyDoesNotTakeChangesNothing)
{
    const uint32_t range = gSetting[1].range;
    const double swpreset = gTav[1].swpreset;
    PutFile("korv_req_slip.SET", "range=1024\r\nswpreset=2O48\r\nmarker B\r\n");
    const char* names[] = {"korv_req_B.SET", "korv_req_slip.SET"};
    const int modules[] = {0, 1};
    EXPECT_EQ(LoadSettingsOnRequest(2, names, modules), -1);
    EXPECT_TRUE(Logged("ShowWaitInfo File korv_req_slip.SET: \"swpreset=2O48\" holds no value that its key takes! "
                       "Nothing of the file was loaded. 3000"));
    ExpectUnchanged();
    EXPECT_EQ(gSetting[1].range, range);
    EXPECT_EQ(gTav[1].swpreset, swpreset);

    PutFile("korv_req_hand.SET", "range=1024  \r\nswpreset=2048.00000000000000000001\t\r\nmarker B\r\n");
    const char* hand[] = {"korv_req_hand.SET"};
    EXPECT_EQ(LoadSettingsOnRequest(1, hand, modules + 1), 0);
    EXPECT_EQ(gSetting[1].range, 1024u);
    EXPECT_EQ(gTav[1].swpreset, 2048.0);
    EXPECT_TRUE(Logged("ExecCmd marker B 1"));
}

TEST_F(LoadOnRequestTest, ClearsTheModuleAndTheCalculatedSpectraThenLoads)
{
    DoubleFrameExists = true;
    std::snprintf(sections_->texts[15].cmline[4], 60, "eighth input of B");
    const char* names[] = {"korv_req_B.SET"};
    const int modules[] = {1};
    EXPECT_EQ(LoadSettingsOnRequest(1, names, modules), 0);
    EXPECT_TRUE(Logged("SendFrameCommand 177 0"));
    EXPECT_STREQ(sections_->texts[1].cmline[3], "");
    EXPECT_STREQ(sections_->texts[15].cmline[4], "") << "every input of the module is cleared";
    EXPECT_STREQ(sections_->names[1].name[0], "");
    EXPECT_EQ(gSetting[16].active, 0u) << "the calculated spectra are removed";
    EXPECT_TRUE(Logged("ExecCmd marker B 1"));
    EXPECT_NE(gSections.MappedChannels[1], 0u);
}

// A settings file saved under another clock (bins of 0.1 ns, 6.4 ns a first channel) loaded on
// request by a server at 80 ps: the inputs that hold the clock's time calibration are
// calibrated for the clock in force; B2's calibration in keV is the user's and stays.
TEST_F(LoadOnRequestTest, TheTimeCalibrationsOfAFileSavedUnderAnotherClockFollowTheClockInForce)
{
    std::string file = "[KORV B]\nfstchan=1\n";
    for (int k = 1; k <= 8; ++k) {
        file += "[CHNB" + std::to_string(k) + "]\ncaloff=6.4\ncalfact=0.1\ncaluse=1\n";
        file += k == 2 ? "calunit=keV\n" : "calunit=nsec\n";
    }
    PutFile("korv_req_B.SET", file);
    const char* names[] = {"korv_req_B.SET"};
    const int modules[] = {1};
    ASSERT_EQ(LoadSettingsOnRequest(1, names, modules), 0);
    ASSERT_EQ(gModule[1].PllValue, FreqToPllValue(1.25e10));
    for (int k = 0; k < 8; ++k) {
        const int s = InputSpectrum(1, k);
        SCOPED_TRACE(s);
        const double* v = sections_->values[s];
        if (k == 1) {
            EXPECT_EQ(v[SpectrumValue::caloff], 6.4);
            EXPECT_EQ(v[SpectrumValue::calfact], 0.1);
        } else {
            EXPECT_DOUBLE_EQ(v[SpectrumValue::caloff], 5.12);
            EXPECT_DOUBLE_EQ(v[SpectrumValue::calfact], 0.08);
        }
        EXPECT_EQ(gSetting[s].caluse, 1);
    }
}

} // namespace
