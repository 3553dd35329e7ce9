// Loading, adding and subtracting data files written by hand, as they come from elsewhere.
#include "DataFileFixture.h"

#include <cstring>

#include "Calibration.h"
#include "Conditions.h"
#include "FileNames.h"
#include "SettingsLoader.h"
#include "SettingsReader.h"
#include "ShellState.h"
#include "SpectrumMemory.h"

namespace {

// The header of a data file of module A with one module: data options, then sections.
std::string Header(const std::string& options, const std::string& sections)
{
    return "[KORV A] 7 FW 3.54 SV 1.235 \r\nrange=64\r\nsweepmode=b080\r\n" + options + sections;
}

const std::string kAsciiLum = "autoinc=0 \r\nsavedata=0 \r\nlumfmt=asc\r\nsephead=0 \r\nfmt=asc\r\n";

class LoaderTest : public DataFileTest {};

TEST_F(LoaderTest, LumFileFillsTheSpectraItsBlockHeadsName)
{
    AddCopySpectrum(10, 0);
    const std::string sections =
        "[CHN1]\r\nREPORT-FILE from x written y\r\nREALTIME: 2.5\r\nSWEEPS: 10\r\nrange=64\r\nactive=1\r\n"
        "[CHN2]\r\nrange=64\r\nactive=1\r\n"
        "[COP2] copy\r\nrange=64\r\nactive=8\r\nparam=8000\r\n";
    const std::string file = Header(kAsciiLum, sections) + "[TDAT0,1024 ]\r\n" + AsciiLines(Ramp(64, 1, 1)) +
                             "[TDAT1,1024 ]\r\n" + AsciiLines(Ramp(64, 2, 2)) + "[CDAT2,512 ]\r\n" +
                             AsciiLines(Ramp(64, 3, 3));
    CopyText(gDat.lumname, sizeof gDat.lumname, WriteFile("run7.lum", file).c_str());
    LoadSpectrumData(0, 0, 0, 1);

    EXPECT_EQ(Counts(0), Ramp(64, 1, 1));
    EXPECT_EQ(Counts(1), Ramp(64, 2, 2));
    EXPECT_EQ(Counts(10), Ramp(64, 3, 3)) << "[CDAT2] is spectrum nbase + 2";
    EXPECT_EQ(gStatus[0].realtime, 2.5);
    EXPECT_EQ(gStatus[0].sweeps, 10);
    EXPECT_EQ(gReader.LoadKind, 1);
    EXPECT_EQ(LogCount("PostStatusToAll 162 0"), 1);
    EXPECT_EQ(LogCount("ExecCmd REPORT-FILE from x written y"), 0);
}

TEST_F(LoaderTest, AHeaderIsDataItsOtherLinesAreNeverRun)
{
    ExecCmdHook = [](const char*, int) { return -1; };
    const std::string file = Header(kAsciiLum, "[CHN1]\r\nstart\r\nrun evil.ctl\r\nexec calc.exe\r\nrange=64\r\n") +
                             "[TDAT0,64 ]\r\n" + AsciiLines(Ramp(64, 5, 0));
    SetDatfile(0, WriteFile("foreign.qd", file));
    LoadSpectrumData(0, 0, 0, 0);
    EXPECT_EQ(CountLogged("ExecCmd"), 0);
    EXPECT_EQ(gReader.SuspendCode, 0);
    EXPECT_EQ(Counts(0), Ramp(64, 5, 0)) << "the data still load";

    // The same text run as a control file: its commands run, and the first that starts a run
    // suspends it with the loading flag kept until the file is resumed and done.
    SetDatfile(0, WriteFile("setup.ctl", "range=64\r\nstart\r\nsweepmode=b081\r\n"));
    LoadSpectrumData(0, 1, 0, 0);
    EXPECT_TRUE(Logged("ExecCmd start 0"));
    EXPECT_EQ(gReader.SuspendCode, 1);
    EXPECT_EQ(gShell.AutomationState & 1u, 1u);
    EXPECT_EQ(gTav[0].sweepmode, 0xB080u);
    ExecCmdHook = nullptr;
    LoadSpectrumData(0, 1, 0, 0);
    EXPECT_EQ(gTav[0].sweepmode, 0xB081u) << "resumed after the command";
    EXPECT_EQ(gShell.AutomationState & 1u, 0u);
}

TEST_F(LoaderTest, BlockHeadsOutsideTheSpectraEndTheLoad)
{
    struct Case { const char* head; } cases[] = {{"[TDAT99,64 ]"}, {"[CDAT60,64 ]"}, {"[TDAT-3,64 ]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        DoubleLog().clear();
        SetCounts(0, Ramp(64, 0, 0));
        SetCounts(1, Ramp(64, 0, 0));
        const std::string file = Header(kAsciiLum, "") + "[TDAT0,64 ]\r\n" + AsciiLines(Ramp(64, 9, 0)) + c.head +
                                 "\r\n" + AsciiLines(Ramp(64, 1, 0)) + "[TDAT1,64 ]\r\n" + AsciiLines(Ramp(64, 4, 0));
        CopyText(gDat.lumname, sizeof gDat.lumname, WriteFile("bad.lum", file).c_str());
        LoadSpectrumData(0, 0, 1, 1);
        EXPECT_EQ(Counts(0)[0], 9u);
        EXPECT_EQ(Counts(1)[0], 0u) << "nothing after the bad head";
        EXPECT_EQ(CountLogged("ShowWaitInfo "), 1);
        EXPECT_NE(DoubleLog().back().find("PostStatusToAll 162"), std::string::npos);
    }
    // A LUM file whose first head names no spectrum loads nothing.
    SetCounts(0, Ramp(64, 0, 0));
    CopyText(gDat.lumname, sizeof gDat.lumname,
             WriteFile("first.lum", Header(kAsciiLum, "") + "[TDAT64,64 ]\r\n" + AsciiLines(Ramp(64, 9, 0))).c_str());
    LoadSpectrumData(0, 0, 1, 1);
    EXPECT_EQ(Counts(0)[0], 0u);
}

TEST_F(LoaderTest, DataInASeparateFileOrWithoutHeader)
{
    const std::string options = "autoinc=0 \r\nlumfmt=asc\r\nsephead=1 \r\nfmt=asc\r\n";
    WriteFile("run5.qd", Header(options, "[CHN1]\r\nrange=64\r\n"));
    WriteFile("run5.asc", AsciiLines(Ramp(64, 100, 1)));
    SetDatfile(0, Path("run5.asc"));
    LoadSpectrumData(0, 0, 0, 0);
    EXPECT_EQ(Counts(0), Ramp(64, 100, 1));
    EXPECT_EQ(gDat.sephead, 1) << "the header's option stays";

    // No header: the data file of the format's extension alone; no setting is read.
    gDat.sephead = 0;
    gDat.fmt = FormatCsv;
    std::string csv;
    for (uint32_t i = 0; i < 64; ++i) csv += std::to_string(i * 0.5) + "\t" + std::to_string(7 * i) + "\n";
    WriteFile("bare.csv", csv);
    SetDatfile(0, Path("bare.csv"));
    LoadSpectrumData(0, 0, 0, 0);
    EXPECT_EQ(Counts(0), Ramp(64, 0, 7));
    EXPECT_EQ(gDat.sephead, 0);

    // Neither file: "File ... not found!", the counts stay.
    SetDatfile(0, Path("none.asc"));
    LoadSpectrumData(0, 0, 0, 0);
    EXPECT_EQ(CountLogged("ServerMessageBox File "), 1);
    EXPECT_EQ(Counts(0), Ramp(64, 0, 7));
}

// A load, add or subtract of a file that is not there (neither its header nor its data file):
// the message names it, and nothing else changes: counts, settings of every spectrum and module,
// run values, comments, names, conditions and shaped ROIs stay as they were.
TEST_F(LoaderTest, AFileThatIsNotThereChangesNothingButTheMessage)
{
    struct Case { const char* what; int op; int kind; const char* message; } cases[] = {
        {"LUM load", 0, 1, "nosuch.lum"},         {"LUM add", 1, 1, "nosuch.lum"},
        {"LUM subtract", -1, 1, "nosuch.lum"},    {"LUM calibrated add", 2, 1, "nosuch.lum"},
        {"LUM calibrated subtract", -2, 1, "nosuch.lum"}, {"spectrum load", 0, 0, "nosuch.asc"},
        {"spectrum add", 1, 0, "nosuch.asc"},     {"spectrum calibrated subtract", -2, 0, "nosuch.asc"},
    };
    AddCopySpectrum(10, 0);
    gDat.fmt = FormatAscii;
    gDat.sephead = 0;
    gSetting[2].caluse = 1;
    SpecValues(2)[SpectrumValue::calfact] = 0.5;
    ConditionCount = 2;
    CopyText(CommentHistory, sizeof CommentHistory, "run1+run2");
    CopyText(SettingsShortName, sizeof SettingsShortName, "run1.lum");
    CopyText(DataShortName, sizeof DataShortName, "run1");
    CopyText(gDat.lumname, sizeof gDat.lumname, Path("nosuch.lum").c_str());
    SetDatfile(0, Path("nosuch.asc"));
    const int spectra[] = {0, 1, 2, 3, 4, 5, 6, 7, 10};
    for (int s : spectra) SetCounts(s, Ramp(64, 10 + s, 1));
    gStatus[0].realtime = 7.5;
    RunNumber = 12;
    const std::vector<SettingData> settings(std::begin(gSetting), std::end(gSetting));
    const std::vector<TAVSetting> modules(std::begin(gTav), std::end(gTav));
    const DatSetting data = gDat;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DoubleLog().clear();
        EXPECT_FALSE(LoadSpectrumData(0, 0, c.op, c.kind));
        EXPECT_EQ(DoubleLog(), (std::vector<std::string>{"MainWindowToFront",
                                                          "ServerMessageBox File " + Path(c.message) + " not found! 0"}));
        for (int s : spectra) EXPECT_EQ(Counts(s), Ramp(64, 10 + s, 1)) << "spectrum " << s;
        EXPECT_EQ(gDef.nused, 11);
        EXPECT_EQ(std::memcmp(settings.data(), gSetting, sizeof gSetting), 0) << "range " << gSetting[0].range;
        EXPECT_EQ(std::memcmp(modules.data(), gTav, sizeof gTav), 0);
        EXPECT_EQ(std::memcmp(&data, &gDat, sizeof gDat), 0);
        EXPECT_EQ(gStatus[0].realtime, 7.5);
        EXPECT_EQ(SpecValues(2)[SpectrumValue::calfact], 0.5);
        EXPECT_EQ(ConditionCount, 2);
        EXPECT_STREQ(CommentHistory, "run1+run2");
        EXPECT_STREQ(SettingsShortName, "run1.lum");
        EXPECT_STREQ(DataShortName, "run1");
        EXPECT_EQ(RunNumber, 12);
        EXPECT_EQ(gSections.MappedChannels[0], 64u);
    }
}

TEST_F(LoaderTest, ALeadingByteOrderMarkKeepsTheFirstLine)
{
    const std::string bom = "\xEF\xBB\xBF";
    // The header's first setting, and the first value of a separate text data file.
    SetDatfile(0, WriteFile("bom.qd", bom + "fastcalib=2\r\n" + Header(kAsciiLum, "[CHN1]\r\nrange=64\r\n") +
                                          "[TDAT0,64 ]\r\n" + AsciiLines(Ramp(64, 1, 1))));
    LoadSpectrumData(0, 0, 0, 0);
    EXPECT_EQ(gIni.fastcalib, 2);
    EXPECT_EQ(Counts(0), Ramp(64, 1, 1));

    const std::string options = "autoinc=0 \r\nlumfmt=asc\r\nsephead=1 \r\nfmt=asc\r\n";
    WriteFile("sep.qd", Header(options, "[CHN1]\r\nrange=64\r\n"));
    WriteFile("sep.asc", bom + AsciiLines(Ramp(64, 100, 1)));
    SetDatfile(0, Path("sep.asc"));
    LoadSpectrumData(0, 0, 0, 0);
    EXPECT_EQ(Counts(0), Ramp(64, 100, 1));
}

TEST_F(LoaderTest, AddAndSubtractCombineCountsAndRunValues)
{
    const std::string options = "autoinc=0 \r\nlumfmt=asc\r\nsephead=0 \r\nfmt=asc\r\n";
    const std::string file = Header(options, "[CHN1]\r\nREALTIME: 2.5\r\nSWEEPS: 100\r\nSTARTS: 40\r\nrange=64\r\n") +
                             "[TDAT0,64 ]\r\n" + AsciiLines(Ramp(64, 1, 1));
    SetDatfile(0, WriteFile("run8.qd", file));
    SetCounts(0, Ramp(64, 10, 0));
    gStatus[0].realtime = 3.0;
    gStatus[0].sweeps = 50;
    gStatus[0].starts = 60;
    gStatus[0].fifofull = 2;
    LoadSpectrumData(0, 0, 1, 0);
    EXPECT_EQ(Counts(0), Ramp(64, 11, 1));
    EXPECT_EQ(gStatus[0].realtime, 5.5);
    EXPECT_EQ(gStatus[0].sweeps, 150);
    EXPECT_EQ(gStatus[0].starts, 100);
    EXPECT_EQ(gStatus[0].fifofull, 4) << "a value the header did not set is doubled by the add";

    SetCounts(0, Ramp(64, 10, 0));
    gStatus[0].realtime = 3.0;
    gStatus[0].sweeps = 50;
    LoadSpectrumData(0, 0, -1, 0);
    std::vector<uint32_t> expected = Ramp(64, 9, static_cast<uint32_t>(-1));
    for (uint32_t& v : expected) v = v > 10 ? 0 : v;
    EXPECT_EQ(Counts(0), expected);
    EXPECT_EQ(Counts(0)[20], 0u) << "a channel never goes below 0";
    EXPECT_EQ(gStatus[0].realtime, 0.5) << "the real time before less the file's";
    EXPECT_EQ(gStatus[0].sweeps, -50);
}

TEST_F(LoaderTest, AcquiringModulesRefuseLoads)
{
    SetDatfile(0, WriteFile("run9.qd", Header(kAsciiLum, "[CHN1]\r\nroimin=5\r\n") + "[TDAT0,64 ]\r\n" +
                                           AsciiLines(Ramp(64, 1, 1))));
    SetCounts(0, Ramp(64, 3, 0));
    gStatus[0].state = StatusState::Running;
    LoadSpectrumData(0, 0, 1, 0);
    EXPECT_TRUE(Logged("ShowWaitInfo Measurement is running! Please stop first! 3000"));
    EXPECT_EQ(Counts(0), Ramp(64, 3, 0));
    EXPECT_EQ(gSetting[0].roimin, 0) << "not even the header is applied";
    gStatus[0].state = 0;
    LoadSpectrumData(0, 0, 1, 0);
    EXPECT_EQ(Counts(0)[0], 4u);
    EXPECT_EQ(gSetting[0].roimin, 5);
}

TEST_F(LoaderTest, AddingAFileOfAnotherRangeKeepsTheLiveCounts)
{
    SetCounts(0, Ramp(64, 1000, 1));
    SetCounts(1, Ramp(64, 500, 0));
    SetDatfile(0, WriteFile("wide.qd", Header(kAsciiLum, "[CHN1]\r\nrange=128\r\n") + "[TDAT0,128 ]\r\n" +
                                          AsciiLines(Ramp(128, 1, 0))));
    LoadSpectrumData(0, 0, 1, 0);
    ASSERT_EQ(gSections.MappedChannels[0], 128u) << "the file's range, as its header says";
    std::vector<uint32_t> expected = Ramp(128, 1, 0);
    for (int i = 0; i < 64; ++i) expected[i] += 1000 + i;
    EXPECT_EQ(Counts(0), expected);
    EXPECT_EQ(Counts(1), [] {
        std::vector<uint32_t> v(128, 0);
        std::fill_n(v.begin(), 64, 500u);
        return v;
    }()) << "the other inputs of the module keep theirs too";

    // Through the calibrations: a file of 128 channels half as wide as the live 64.
    UseModules(1, 64);
    double* v = SpecValues(0);
    gSetting[0].caluse = 1;
    v[SpectrumValue::calfact] = 1;
    SetCounts(0, Ramp(64, 1000, 0));
    const std::string file = Header(kAsciiLum, "[CHN1]\r\nrange=128\r\ncaloff=0\r\ncalfact=0.5\r\ncaluse=1\r\n");
    SetDatfile(0, WriteFile("fine.qd", file + "[TDAT0,128 ]\r\n" + AsciiLines(Ramp(128, 3, 0))));
    LoadSpectrumData(0, 0, 2, 0);
    EXPECT_EQ(gSetting[0].range, 64u);
    EXPECT_EQ(gSections.MappedChannels[0], 64u) << "the section follows the live range again";
    // Each live channel takes two loaded channels (6 counts); channel 0 one and a half, 4.5
    // rounded up.
    std::vector<uint32_t> sums = Ramp(64, 1006, 0);
    sums[0] = 1005;
    EXPECT_EQ(Counts(0), sums);
    EXPECT_EQ(v[SpectrumValue::calfact], 1.0);
}

// A header asking for 2^31 channels or more (range x sequential cycles) cannot be laid out: the
// load is refused with its message before any section is freed, and everything stays.
TEST_F(LoaderTest, AHeaderAskingForAnImpossibleLayoutChangesNothing)
{
    for (const char* cycles : {"33554432", "2147483647", "0"}) {
        SCOPED_TRACE(cycles);
        UseModules(1, 64);
        SetCounts(0, Ramp(64, 1000, 1));
        const int32_t liveCycles = gTav[0].cycles;
        const std::string header = "[KORV A] 7 FW 3.54 SV 1.235 \r\nrange=64\r\nsweepmode=b084\r\ncycles=" +
                                   std::string(cycles) + "\r\n" + kAsciiLum + "[CHN1]\r\nrange=64\r\n";
        SetDatfile(0, WriteFile("huge.qd", header + "[TDAT0,64 ]\r\n" + AsciiLines(Ramp(64, 1, 0))));
        LoadSpectrumData(0, 0, 1, 0);
        EXPECT_EQ(CountLogged("ServerMessageBox Not enough memory!"), 1);
        ASSERT_NE(SpecCounts(0), nullptr);
        EXPECT_EQ(Counts(0), Ramp(64, 1000, 1)) << "the live counts of the add survive";
        EXPECT_EQ(gSetting[0].range, 64u);
        EXPECT_EQ(gTav[0].cycles, liveCycles);
        EXPECT_EQ(gTav[0].sweepmode & 0xEu, 0u);
        EXPECT_EQ(AllocSpectra(), 0) << "later layouts are made again";
    }

    // A settings file with the same lines, loaded on request, changes nothing either.
    UseModules(1, 64);
    SetCounts(0, Ramp(64, 7, 0));
    const std::string settings = WriteFile("huge.set", "[KORV A]\r\nrange=64\r\nsweepmode=b084\r\ncycles=33554432\r\n");
    const char* names[] = {settings.c_str()};
    const int modules[] = {0};
    EXPECT_EQ(LoadSettingsOnRequest(1, names, modules), -1);
    EXPECT_EQ(Counts(0), Ramp(64, 7, 0));
    EXPECT_EQ(gTav[0].sweepmode & 0xEu, 0u);
    EXPECT_EQ(AllocSpectra(), 0);
}

TEST_F(LoaderTest, CalibratedAddUsesTheCalibrationsOfBothOrAddsPlainly)
{
    double* v = SpecValues(0);
    auto liveCalibration = [&] {
        gSetting[0].caluse = 1;
        v[SpectrumValue::caloff] = 0;
        v[SpectrumValue::calfact] = 1;
    };
    const std::string options = "autoinc=0 \r\nlumfmt=asc\r\nsephead=0 \r\nfmt=asc\r\n";
    std::vector<uint32_t> data(64, 0);
    data[0] = 40;
    data[1] = 80;
    // The file's channels are twice as wide as the live ones.
    const std::string calibrated =
        Header(options, "[CHN1]\r\nrange=64\r\ncaloff=0\r\ncalfact=2\r\ncaluse=1\r\n") + "[TDAT0,64 ]\r\n";
    SetDatfile(0, WriteFile("cal.qd", calibrated + AsciiLines(data)));
    liveCalibration();
    LoadSpectrumData(0, 0, 2, 0);
    EXPECT_EQ(Counts(0)[0], 20u);
    EXPECT_EQ(Counts(0)[1], 30u);
    EXPECT_EQ(Counts(0)[2], 40u);
    EXPECT_EQ(Counts(0)[3], 20u);
    EXPECT_EQ(v[SpectrumValue::calfact], 1.0) << "the live calibration is back";
    EXPECT_EQ(gSetting[0].caluse, 1);

    // Binary data through the calibrations, subtracted.
    const std::string binary = Header("autoinc=0 \r\nlumfmt=asc\r\nsephead=0 \r\nfmt=dat\r\n",
                                      "[CHN1]\r\nrange=64\r\ncaloff=0\r\ncalfact=2\r\ncaluse=1\r\n") +
                               "[TDAT0,64 ]\r\n" + BinaryWords(data);
    SetDatfile(0, WriteFile("cal2.qd", binary));
    LoadSpectrumData(0, 0, -2, 0);
    EXPECT_EQ(Counts(0), std::vector<uint32_t>(64, 0));

    // A file without calibration in use: a plain add, which leaves the live calibration.
    SetDatfile(0, WriteFile("plain.qd", Header(options, "[CHN1]\r\nrange=64\r\ncaluse=0\r\n") + "[TDAT0,64 ]\r\n" +
                                            AsciiLines(data)));
    LoadSpectrumData(0, 0, 2, 0);
    EXPECT_EQ(Counts(0)[0], 40u);
    EXPECT_EQ(Counts(0)[1], 80u);
    EXPECT_EQ(gSetting[0].caluse, 1);
}

TEST_F(LoaderTest, PlainAddOfTextDataEndsTheCalibrationButBinaryKeepsIt)
{
    const std::string sections = "[CHN1]\r\nrange=64\r\ncaluse=1\r\n";
    SetDatfile(0, WriteFile("a.qd", Header(kAsciiLum, sections) + "[TDAT0,64 ]\r\n" + AsciiLines(Ramp(64, 1, 0))));
    LoadSpectrumData(0, 0, 1, 0);
    EXPECT_EQ(gSetting[0].caluse, 0);
    const std::string binary = "autoinc=0 \r\nlumfmt=asc\r\nsephead=0 \r\nfmt=dat\r\n";
    SetDatfile(0, WriteFile("b.qd", Header(binary, sections) + "[TDAT0,64 ]\r\n" + BinaryWords(Ramp(64, 1, 0))));
    LoadSpectrumData(0, 0, 1, 0);
    EXPECT_EQ(gSetting[0].caluse, 1);
    EXPECT_EQ(Counts(0)[5], 2u);
}

TEST_F(LoaderTest, SingleFileGoesIntoTheSpectrumTheCallerNames)
{
    SetDatfile(3, WriteFile("other.qd", Header(kAsciiLum, "") + "[TDAT5,64 ]\r\n" + AsciiLines(Ramp(64, 2, 3))));
    LoadSpectrumData(3, 0, 0, 0);
    EXPECT_EQ(Counts(3), Ramp(64, 2, 3));
    EXPECT_EQ(Counts(5), std::vector<uint32_t>(64, 0));
}

TEST_F(LoaderTest, ShortNamesAndTheHistoryOfAddedFiles)
{
    SetDatfile(2, "C:\\data\\run7.qd");
    MakeDataShortName(2);
    EXPECT_STREQ(DataShortName, "run7");
    SetDatfile(2, "abcdefghijklmnopqrstuvwxy");
    MakeDataShortName(2);
    EXPECT_STREQ(DataShortName, "abcdefghijklmnopqrs") << "19 characters";
    CopyText(gDat.lumname, sizeof gDat.lumname, "D:\\runs\\a.b\\longer-than-nineteen-chars.lum");
    MakeDataShortName(-1);
    EXPECT_STREQ(DataShortName, "longer-than-nineteen-chars");

    // Loading run7, adding run8, subtracting bkg.
    CommentHistory[0] = '\0';
    std::strcpy(SpecTexts(2)->cmlin11, "kept");
    SetDatfile(2, "C:\\data\\run7.qd");
    MakeDataShortName(2);
    SetSettingsShortName("C:\\data\\run8");
    SplitComment(2, 1);
    SetSettingsShortName("bkg");
    SplitComment(2, -1);
    EXPECT_STREQ(SpecTexts(2)->cmline[9], "run7+run8-bkg");
    EXPECT_STREQ(CommentHistory, "run7+run8-bkg");
    EXPECT_STREQ(SpecTexts(2)->cmlin11, "kept") << "a line the history does not reach keeps its text";

    // A long history is cut and spread over three comment lines.
    SetSettingsShortName(std::string(50, 'f').c_str());
    for (int k = 0; k < 4; ++k) SplitComment(2, 1);
    const std::string t = CommentHistory;
    EXPECT_EQ(t.size(), 123u + 3 + 1 + 50) << t;
    EXPECT_EQ(t.substr(123, 4), "...+");
    EXPECT_EQ(std::string(SpecTexts(2)->cmline[9]), t.substr(0, 59));
    EXPECT_EQ(std::string(SpecTexts(2)->cmline[10]), t.substr(59, 59));
    EXPECT_EQ(std::string(SpecTexts(2)->cmlin11), t.substr(118));
}

TEST_F(LoaderTest, BinaryLumBlocksFollowEachOtherDirectly)
{
    const std::string options = "autoinc=0 \r\nlumfmt=dat\r\nsephead=0 \r\nfmt=asc\r\n";
    const std::string file = Header(options, "") + "[TDAT0,64 ]\r\n" + BinaryWords(Ramp(64, 7, 7)) +
                             "[TDAT2,64 ]\r\n" + BinaryWords(Ramp(64, 1, 0xA0A)) + "[TDAT3,64 ]\n" +
                             BinaryWords(Ramp(60, 5, 0));
    CopyText(gDat.lumname, sizeof gDat.lumname, WriteFile("bin.lum", file).c_str());
    LoadSpectrumData(0, 0, 0, 1);
    EXPECT_EQ(Counts(0), Ramp(64, 7, 7));
    EXPECT_EQ(Counts(2), Ramp(64, 1, 0xA0A));
    std::vector<uint32_t> third = Ramp(64, 5, 0);
    for (int i = 60; i < 64; ++i) third[i] = 0;
    EXPECT_EQ(Counts(3), third) << "a short last block: the rest keeps its counts";
}

TEST_F(LoaderTest, TwoDimensionalLumBlocksTakeTheirRowLength)
{
    const std::string options = "autoinc=0 \r\nlumfmt=3\r\nsephead=0 \r\nfmt=asc\r\n";
    const std::string file = Header(options, "") + "[TDAT0,64 ]\r\n[DISPLAY]\r\nXRANGE=7\r\n[DATA]\r\n3 2 17\r\n" +
                             "[TDAT1,64 ]\r\n[DISPLAY]\r\nXRANGE=15\r\n[DATA]\r\n1 1 5\r\n63 0 9\r\n";
    CopyText(gDat.lumname, sizeof gDat.lumname, WriteFile("map.lum", file).c_str());
    SetCounts(0, Ramp(64, 1, 0));
    LoadSpectrumData(0, 0, 0, 1);
    EXPECT_EQ(Counts(0)[19], 17u);
    EXPECT_EQ(Counts(0)[0], 0u) << "unlisted cells are 0";
    EXPECT_EQ(Counts(1)[17], 5u);
    EXPECT_EQ(Counts(1)[63], 9u) << "a column beyond the row's end still counts on";
}

TEST_F(LoaderTest, ASpectrumLaidOutAnewWithoutDataShowsNoOldSums)
{
    // Two modules in two systems: a LUM file of module A changes A's range and carries data
    // for its first input only; the second input's section is made anew and holds nothing.
    UseModules(2, 64);
    gDef.sysdef = 0x4;
    ApplySystemDefinition(gDef.sysdef);
    ASSERT_EQ(gDef.nsystems, 2);
    SetCounts(2, Ramp(64, 1, 1));
    UpdateSpectrumStatus(2);
    ASSERT_EQ(gStatus[2].totalsum, 2080);

    const std::string sections = "[CHN1]\r\nrange=128\r\nactive=1\r\n[CHN2]\r\nrange=128\r\nactive=1\r\n";
    const std::string file = "[KORV A] 7 FW 3.54 SV 1.235 \r\nrange=128\r\nsweepmode=b080\r\n" + kAsciiLum + sections +
                             "[TDAT0,128 ]\r\n" + AsciiLines(Ramp(128, 1, 0));
    CopyText(gDat.lumname, sizeof gDat.lumname, WriteFile("runA.lum", file).c_str());
    LoadSpectrumData(0, 0, 0, 1);

    ASSERT_EQ(gSections.MappedChannels[2], 128u);
    EXPECT_EQ(Counts(2), std::vector<uint32_t>(128, 0));
    EXPECT_EQ(gStatus[2].totalsum, 0);
    EXPECT_EQ(SpecValues(2)[SpectrumValue::totalsum], 0);
    EXPECT_EQ(gStatus[0].totalsum, 128) << "the loaded spectrum";
}

TEST_F(LoaderTest, StatusValuesAndCommentHistory)
{
    gStatus[4] = StatusData{};
    gStatus[4].realtime = 1;
    gStatus[4].fifofull = 2;
    gStatus[4].sweeps = 3;
    gStatus[4].starts = 4;
    gStatus[4].totalsum = 99;
    SaveStatusTable();
    gStatus[4].realtime = 10;
    AddStatusValues(4, 1);
    EXPECT_EQ(gStatus[4].realtime, 11);
    EXPECT_EQ(gStatus[4].starts, 8);
    EXPECT_EQ(gStatus[4].totalsum, 99) << "only the four run values";
    AddStatusValues(4, -1);
    EXPECT_EQ(gStatus[4].realtime, -10);
    AddStatusValues(4, 0);
    EXPECT_EQ(gStatus[4].realtime, -10);
}

} // namespace
