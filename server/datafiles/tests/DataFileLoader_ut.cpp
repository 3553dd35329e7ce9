// Loading, adding and subtracting data files written by hand, as they come from elsewhere.
#include "DataFileFixture.h"

#include <cstring>

#include "Calibration.h"
#include "Conditions.h"
#include "FileNames.h"
#include "ProiLib.h"
#include "RunControl.h"
#include "SettingsLoader.h"
#include "SettingsReader.h"
#include "ShellState.h"
#include "SpectrumMemory.h"

namespace {

// The header of a data file of module A with one module: data options, then sections.
std::string Header(const std::string& options, const std::string& sections)
{
    // The module line, range=64 and sweepmode=b080 are fixed, so a test that needs another module
    // range or sweep mode writes its own header text. Each line ends with CR LF, and options must
    // end that way too, or the first section head would run on into the last option.
    return "[KORV A] 7 FW 3.54 SV 1.235 \r\nrange=64\r\nsweepmode=b080\r\n" + options + sections;
}

// Sets both lumfmt and fmt to ASCII, so the same options serve a LUM file and the file of a single
// spectrum. With sephead=0 the data blocks follow the header in the same file.
const std::string kAsciiLum = "autoinc=0 \r\nsavedata=0 \r\nlumfmt=asc\r\nsephead=0 \r\nfmt=asc\r\n";

class LoaderTest : public DataFileTest {};

// The three blocks carry different ramps, so a block put into the wrong spectrum fails its
// comparison. The run values stand under [CHN1] and therefore have to arrive in gStatus[0].
TEST_F(LoaderTest, LumFileFillsTheSpectraItsBlockHeadsName)
{
    // The copy has to exist before the load, because [CDAT2] addresses it: the module's 8 inputs
    // are spectra 0 to 7, and 8 + 2 = 10.
    AddCopySpectrum(10, 0);
    const std::string sections =
        "[CHN1]\r\nREPORT-FILE from x written y\r\nREALTIME: 2.5\r\nSWEEPS: 10\r\nrange=64\r\nactive=1\r\n"
        "[CHN2]\r\nrange=64\r\nactive=1\r\n"
        "[COP2] copy\r\nrange=64\r\nactive=8\r\nparam=8000\r\n";
    // Ramp(n, first, step) gives n values, so Ramp(64, 1, 1) is 1, 2, ... 64. Each block head
    // states the number of values that follow it.
    const std::string file = Header(kAsciiLum, sections) + "[TDAT0,64 ]\r\n" + AsciiLines(Ramp(64, 1, 1)) +
                             "[TDAT1,64 ]\r\n" + AsciiLines(Ramp(64, 2, 2)) + "[CDAT2,64 ]\r\n" +
                             AsciiLines(Ramp(64, 3, 3));
    CopyText(gDat.lumname, sizeof gDat.lumname, WriteFile("run7.lum", file).c_str());
    // The arguments are the spectrum, whether the text is run as a control file, the operation and
    // the kind of file. Operation 0 replaces, 1 and -1 add and subtract, 2 and -2 do so through
    // the calibrations. Kind 1 takes the path from gDat.lumname, kind 0 from the data file name of
    // the spectrum.
    LoadSpectrumData(0, 0, 0, 1);

    EXPECT_EQ(Counts(0), Ramp(64, 1, 1));
    EXPECT_EQ(Counts(1), Ramp(64, 2, 2));
    EXPECT_EQ(Counts(10), Ramp(64, 3, 3)) << "[CDAT2] is spectrum nbase + 2";
    EXPECT_EQ(gStatus[0].realtime, 2.5);
    EXPECT_EQ(gStatus[0].sweeps, 10);
    EXPECT_EQ(gReader.LoadKind, 1);
    EXPECT_EQ(LogCount("PostStatusToAll 162 0"), 1);
    // The header contains this text as a line of [CHN1]; as a control file line it would have been
    // handed to ExecCmd.
    EXPECT_EQ(LogCount("ExecCmd REPORT-FILE from x written y"), 0);
}

TEST_F(LoaderTest, AHeaderIsDataItsOtherLinesAreNeverRun)
{
    // Makes each command answer -1, as one that starts a run does. It is in place for the header
    // load as well, so a header line that was executed would show both in the log and in
    // SuspendCode.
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
    // The same spectrum and name, now with the control file argument set. range=64 is read, start
    // answers -1 and reading stops there, so the third line has not been reached and sweepmode
    // still holds the b080 of the data file loaded before.
    LoadSpectrumData(0, 1, 0, 0);
    EXPECT_TRUE(Logged("ExecCmd start 0"));
    EXPECT_EQ(gReader.SuspendCode, 1);
    // Bit 0 of AutomationState is the loading flag. It stays set across the suspension and is
    // cleared when the resumed file reaches its end.
    EXPECT_EQ(gShell.AutomationState & 1u, 1u);
    EXPECT_EQ(gTav[0].sweepmode, 0xB080u);
    ExecCmdHook = nullptr;
    // The call with the same arguments goes on behind the start line instead of opening the file
    // anew, and now reaches sweepmode=b081.
    LoadSpectrumData(0, 1, 0, 0);
    EXPECT_EQ(gTav[0].sweepmode, 0xB081u) << "resumed after the command";
    EXPECT_EQ(gShell.AutomationState & 1u, 0u);
}

// A settings file run through a load with a line whose value its key does not take: nothing of
// it is read or run, the spectra are not laid out for it, and the loading flag is down again.
TEST_F(LoaderTest, ASettingsFileWithARefusedValueChangesNothing)
{
    gSetting[0].active = 0;
    const uint32_t range = gSetting[0].range;
    // The value b08l ends in the letter l, which is no hexadecimal digit. A valid line stands
    // before it and a command after it, so the test covers both sides of the refused line.
    SetDatfile(0, WriteFile("slip.ctl", "range=64\r\nsweepmode=b08l\r\nstart\r\n"));
    EXPECT_FALSE(LoadSpectrumData(0, 1, 0, 0));
    EXPECT_EQ(CountLogged("ExecCmd"), 0);
    EXPECT_EQ(gSetting[0].range, range);
    EXPECT_EQ(gSetting[0].active, 0u);
    EXPECT_EQ(gShell.AutomationState & 1u, 0u);
}

// A block head that names no spectrum of this server, first or after others: the file is
// refused whole, the blocks before it are not loaded either.
TEST_F(LoaderTest, ABlockHeadNamingNoSpectrumRefusesTheWholeFile)
{
    // This block is valid by itself and would put 9 into each channel of spectrum 0. Zeros there
    // after the load prove that it was held back because of its neighbour.
    const std::string good = "[TDAT0,64 ]\r\n" + AsciiLines(Ramp(64, 9, 0));
    // With one module the inputs are 0 to 7, so TDAT8 is the first number past the end. The others
    // are far too large, negative or, for [CDAT], have no number at all. `first` puts the bad
    // block ahead of the good one.
    struct Case { const char* head; bool first; } cases[] = {
        {"[TDAT99,64 ]", false}, {"[CDAT60,64 ]", false}, {"[TDAT-3,64 ]", false},
        {"[TDAT8,64 ]", false},  {"[TDAT64,64 ]", true},  {"[CDAT]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        DoubleLog().clear();
        // The load below is an add, so the counts start from zero: whatever a block had
        // contributed would remain visible as a value other than 0.
        SetCounts(0, Ramp(64, 0, 0));
        SetCounts(1, Ramp(64, 0, 0));
        const std::string bad = std::string(c.head) + "\r\n" + AsciiLines(Ramp(64, 1, 0));
        // The bad block stands first or second, and a valid block for spectrum 1 follows in both
        // orders. Skipping only the bad block would therefore leave 4 in spectrum 1.
        const std::string file = Header(kAsciiLum, "") + (c.first ? bad + good : good + bad) + "[TDAT1,64 ]\r\n" +
                                 AsciiLines(Ramp(64, 4, 0));
        CopyText(gDat.lumname, sizeof gDat.lumname, WriteFile("bad.lum", file).c_str());
        EXPECT_FALSE(LoadSpectrumData(0, 0, 1, 1));
        EXPECT_EQ(Counts(0)[0], 0u);
        EXPECT_EQ(Counts(1)[0], 0u);
        EXPECT_EQ(LogCount("ServerMessageBox File " + Path("bad.lum") + ": the data block " + c.head +
                           " names no spectrum of this server! 0"),
                  1);
    }
}

TEST_F(LoaderTest, DataInASeparateFileOrWithoutHeader)
{
    // With sephead=1 the header file holds settings only and the values are in a file of the same
    // base name, whose extension follows fmt: run5.qd goes with run5.asc.
    const std::string options = "autoinc=0 \r\nlumfmt=asc\r\nsephead=1 \r\nfmt=asc\r\n";
    WriteFile("run5.qd", Header(options, "[CHN1]\r\nrange=64\r\n"));
    WriteFile("run5.asc", AsciiLines(Ramp(64, 100, 1)));
    // The name set is that of the data file; the loader finds the header run5.qd beside it.
    SetDatfile(0, Path("run5.asc"));
    LoadSpectrumData(0, 0, 0, 0);
    EXPECT_EQ(Counts(0), Ramp(64, 100, 1));
    EXPECT_EQ(gDat.sephead, 1) << "the header's option stays";

    // No header: the data file of the format's extension alone; no setting is read.
    gDat.sephead = 0;
    // Without a header nothing in the files tells the format, so the value in gDat decides which
    // extension and which text layout are read.
    gDat.fmt = FormatCsv;
    std::string csv;
    // The first column is the x value and the second the count: for i = 10 the line is 5.000000, a
    // tab and 70. Expecting Ramp(64, 0, 7) proves that the second column is the one taken.
    for (uint32_t i = 0; i < 64; ++i) csv += std::to_string(i * 0.5) + "\t" + std::to_string(7 * i) + "\n";
    WriteFile("bare.csv", csv);
    SetDatfile(0, Path("bare.csv"));
    LoadSpectrumData(0, 0, 0, 0);
    EXPECT_EQ(Counts(0), Ramp(64, 0, 7));
    EXPECT_EQ(gDat.sephead, 0);

    // Neither file: "File ... not found!", the counts stay.
    SetDatfile(0, Path("none.asc"));
    // The counts of the bare.csv load must survive, so the comparison below repeats the ramp from
    // there.
    LoadSpectrumData(0, 0, 0, 0);
    EXPECT_EQ(CountLogged("ServerMessageBox File "), 1);
    EXPECT_EQ(Counts(0), Ramp(64, 0, 7));
}

// A LUM file of the one module: every input's section and its block of 64 values, ASCII or
// binary. `block` replaces the block of A5 (spectrum 4), head included; `tail` follows the last.
std::string LumFile(bool binary, const std::string& block = "", const std::string& tail = "")
{
    // Value i of input s is 100 * s + 1 + i, so A1 holds 1 to 64 and A5 holds 401 to 464. No two
    // inputs share a value, which makes a mixed-up block visible.
    std::string sections, blocks;
    for (int s = 0; s < 8; ++s) {
        sections += "[CHN" + std::to_string(s + 1) + "]\r\nREALTIME: 4.5\r\nrange=64\r\nactive=1\r\n";
        std::vector<uint32_t> v(64);
        for (uint32_t i = 0; i < 64; ++i) v[i] = 100 * s + 1 + i;
        const std::string values = binary ? BinaryWords(v) : AsciiLines(v);
        // The conditional spans the whole right side: for s == 4 a given block stands in place of
        // both the head and the values. An empty string means no replacement.
        blocks += s == 4 && !block.empty() ? block : "[TDAT" + std::to_string(s) + ",64 ]\r\n" + values;
    }
    // Only lumfmt follows `binary`; fmt stays asc, since the blocks of a LUM file are read by
    // lumfmt and fmt concerns a single spectrum's file.
    const std::string options = std::string("autoinc=0 \r\nlumfmt=") + (binary ? "dat" : "asc") + "\r\nsephead=0 \r\nfmt=asc\r\n";
    return Header(options, sections) + blocks + tail;
}

// A load, add or subtract of a file that is not there, or that cannot be read as a whole:
// the message names the file and what is wrong with it, and nothing else changes: counts,
// layout, settings of every spectrum and module, calibrations, run values, comments, names,
// conditions and shaped ROIs stay as they were.
TEST_F(LoaderTest, AFileThatCannotBeReadWholeChangesNothingButTheMessage)
{
    // A5's block cut, too long or naming another spectrum; binary ones when `binary`.
    const std::string asciiCut = "[TDAT4,64 ]\r\n" + AsciiLines(Ramp(25, 401, 1)) + "4";
    // 4 * 30 + 2 = 122 bytes are 30 whole values and half of the next, and the message counts 30.
    // The ASCII cut above differs: after 25 full lines the lone "4" still reads as a number, so 26
    // values are reported.
    const std::string binaryCut = "[TDAT4,64 ]\r\n" + BinaryWords(Ramp(64, 401, 1)).substr(0, 4 * 30 + 2);
    const std::string lum = LumFile(false);
    // The last two members have defaults, so a row that ends with its message is written to disk
    // and is itself the file the message names. A row for a separate header names the data file
    // instead.
    struct Case {
        const char* what;
        const char* file;      // written under this name, unless `missing`
        std::string bytes;
        int kind;              // 1 LUM file, 0 spectrum A1's file
        std::string message;   // the message after "File <path>"; <path> is the file's own
        const char* named = nullptr; // the file the message names, when another
        bool missing = false;
    };
    // Each row breaks one thing. HEADCUT ends within "[CHN", LONG has 70 values under a head of
    // 64, and WIDE agrees with its own head of 128 but exceeds the 64 channels of A5. In SLIP the
    // range is 6, the letter O, 4. The messages are compared word for word, so a changed wording
    // in the loader has to be changed here too.
    const Case cases[] = {
        {"missing", "nosuch.lum", "", 1, " not found!", nullptr, true},
        {"a spectrum's file missing", "nosuch.qd", "", 0, " not found!", "nosuch.asc", true},
        {"empty", "EMPTY.lum", "", 1, " is empty!"},
        {"one text line", "TEXT.lum", "This is a report, not a LUM file.\r\n", 1,
         " is no data file, or its header is cut: no data block follows its settings!"},
        {"header cut", "HEADCUT.lum", lum.substr(0, lum.find("[CHN6]") + 4), 1,
         " is no data file, or its header is cut: no data block follows its settings!"},
        {"ASCII data cut in A5", "CUT.lum", LumFile(false).substr(0, LumFile(false).find("[TDAT4")) + asciiCut, 1,
         " is cut: the data block [TDAT4,64 ] ends after 26 of its 64 values!"},
        {"binary data cut in A5", "BINCUT.lum", LumFile(true).substr(0, LumFile(true).find("[TDAT4")) + binaryCut, 1,
         " is cut: the data block [TDAT4,64 ] ends after 30 of its 64 values!"},
        {"a block with more values than its head", "LONG.lum",
         LumFile(false, "[TDAT4,64 ]\r\n" + AsciiLines(Ramp(70, 401, 1))), 1,
         ": the data block [TDAT4,64 ] holds more than its 64 values!"},
        {"a block longer than its spectrum", "WIDE.lum",
         LumFile(true, "[TDAT4,128 ]\r\n" + BinaryWords(Ramp(128, 401, 1))), 1,
         ": the data block [TDAT4,128 ] holds 128 values, more than the 64 channels of spectrum A5!"},
        {"a block head naming no spectrum", "NOSPEC.lum", LumFile(false, "[TDAT99,64 ]\r\n" + AsciiLines(Ramp(64, 1, 1))),
         1, ": the data block [TDAT99,64 ] names no spectrum of this server!"},
        {"a 2-D block without its data line", "MAP.lum",
         Header("autoinc=0 \r\nlumfmt=3\r\nsephead=0 \r\n", "") + "[TDAT0,64 ]\r\n[DISPLAY]\r\nXRANGE=7\r\n" +
             "[TDAT1,64 ]\r\n[DISPLAY]\r\n[DATA]\r\n1 1 5\r\n",
         1, " is cut: the data block [TDAT0,64 ] ends before its [DATA] line!"},
        {"text after the last block", "TAIL.lum", LumFile(false, "", "\r\nsaved by hand\r\n42 more\r\n"), 1,
         ": after the data block [TDAT7,64 ] follows text that is no data!"},
        {"a separate header without its data file", "SEP.qd",
         Header("autoinc=0 \r\nsephead=1 \r\nfmt=asc\r\n", "[CHN1]\r\nrange=64\r\n"), 0, " not found!", "SEP.asc"},
        {"a spectrum's file cut in its data", "SPEC.qd",
         Header("autoinc=0 \r\nsephead=0 \r\nfmt=asc\r\n", "[CHN1]\r\nrange=64\r\n") + "[TDAT0,64 ]\r\n" +
             AsciiLines(Ramp(40, 1, 1)),
         0, " is cut: the data block [TDAT0,64 ] ends after 40 of its 64 values!"},
        {"a separate binary data file cut inside a value", "SEPBIN.qd",
         Header("autoinc=0 \r\nsephead=1 \r\nfmt=dat\r\n", "[CHN1]\r\nrange=64\r\n"), 0, " is cut inside a value!",
         "SEPBIN.dat"},
        {"a header value that is not its key's", "SLIP.qd",
         Header("autoinc=0 \r\nsephead=0 \r\nfmt=asc\r\n", "[CHN1]\r\nrange=6O4\r\n") + "[TDAT0,64 ]\r\n" +
             AsciiLines(Ramp(64, 1, 1)),
         0, ": \"range=6O4\" holds no value that its key takes! Nothing of the file was loaded."},
        {"a separate data file longer than its spectrum", "SEPLONG.qd",
         Header("autoinc=0 \r\nsephead=1 \r\nfmt=asc\r\n", "[CHN1]\r\nrange=64\r\n"), 0,
         " holds 65 values, more than the 64 channels of spectrum A1!", "SEPLONG.asc"},
    };
    // 255 bytes are 63 values of 4 bytes and 3 bytes of another. The data files for SEPBIN and
    // SEPLONG are written here because the rows hold only their headers.
    WriteFile("SEPBIN.dat", BinaryWords(Ramp(64, 1, 1)).substr(0, 255));
    WriteFile("SEPLONG.asc", AsciiLines(Ramp(65, 1, 1)));

    AddCopySpectrum(10, 0);
    // The baseline for rows without a readable header: with the ASCII format the missing nosuch.qd
    // is reported under the data file name nosuch.asc.
    gDat.fmt = FormatAscii;
    gDat.sephead = 0;
    // From here on the state is filled with values that differ from a fresh start. A load that
    // cleared or reset something before noticing the damage would otherwise leave no difference to
    // find.
    gSetting[2].caluse = 1;
    SpecValues(2)[SpectrumValue::calfact] = 0.5;
    ConditionCount = 2;
    CopyText(ConditionTable[1].name, sizeof ConditionTable[1].name, "gate");
    CopyText(CommentHistory, sizeof CommentHistory, "run1+run2");
    CopyText(SettingsShortName, sizeof SettingsShortName, "run1.lum");
    CopyText(DataShortName, sizeof DataShortName, "run1");
    CopyText(SpecTexts(3)->cmline[9], sizeof SpecTexts(3)->cmline[9], "kept comment");
    // The eight inputs and the copy each get a ramp with its own start, 10 for A1 up to 17 for A8
    // and 20 for the copy, so exchanged or cleared counts are noticed.
    for (int s : {0, 1, 2, 3, 4, 5, 6, 7, 10}) SetCounts(s, Ramp(64, 10 + s, 1));
    gStatus[0].realtime = 7.5;
    gRun.AccumRealTime[0] = 7.5;
    RunNumber = 12;
    // A static variable can be used in lambdas without captures, as the hooks below are. It is set
    // to 0 separately, since its initialisation happens only once when the test is repeated in one
    // process.
    static int roiDeletions;
    roiDeletions = 0;
    gProi.DeleteAllProis = [] { ++roiDeletions; };
    gProi.DeleteDspProis = [](int) { ++roiDeletions; };

    // The file has to be checked before the operation makes any difference, so all five must give
    // the same message and the same untouched state.
    const int ops[] = {0, 1, -1, 2, -2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = c.missing ? Path(c.file) : WriteFile(c.file, c.bytes);
        const std::string named = Path(c.named ? c.named : c.file);
        // A LUM file is named in gDat.lumname with its own extension. For a spectrum's file the
        // data name ending in .asc is set, and the loader has to find the .qd header from it.
        if (c.kind == 1) CopyText(gDat.lumname, sizeof gDat.lumname, path.c_str());
        else SetDatfile(0, path.substr(0, path.rfind('.')) + ".asc");
        // Taken once per file and not per operation, so a change made by one operation also shows
        // in the comparisons after the later ones.
        const LoadState before;
        for (int op : ops) {
            SCOPED_TRACE(op);
            DoubleLog().clear();
            EXPECT_FALSE(LoadSpectrumData(0, 0, op, c.kind));
            // The whole log is compared, not just searched: a command run or a status posted
            // besides the message would fail here.
            EXPECT_EQ(DoubleLog(), (std::vector<std::string>{"MainWindowToFront",
                                                              "ServerMessageBox File " + named + c.message + " 0"}));
            EXPECT_EQ(before.Differences(LoadState{}), std::vector<std::string>{});
            EXPECT_EQ(roiDeletions, 0);
        }
    }
    // gProi is global and outlives the test, so the counting hooks are taken out again.
    gProi.DeleteAllProis = nullptr;
    gProi.DeleteDspProis = nullptr;
}

// The file that the damaged ones above are made of loads whole, into every spectrum.
TEST_F(LoaderTest, TheWholeLumFileOfTheDamagedOnesLoads)
{
    // Counterpart of the refusals above: it shows that they come from the damage and not from the
    // common text of LumFile. The second round writes the binary form over the same name.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        CopyText(gDat.lumname, sizeof gDat.lumname, WriteFile("whole.lum", LumFile(binary)).c_str());
        DoubleLog().clear();
        EXPECT_TRUE(LoadSpectrumData(0, 0, 0, 1));
        EXPECT_EQ(CountLogged("ServerMessageBox"), 0);
        for (int s = 0; s < 8; ++s) EXPECT_EQ(Counts(s), Ramp(64, 100 * s + 1, 1)) << s;
        EXPECT_EQ(gStatus[4].realtime, 4.5);
    }
}

TEST_F(LoaderTest, ALeadingByteOrderMarkKeepsTheFirstLine)
{
    // The three bytes of the UTF-8 byte order mark. If they were kept, they would become part of
    // the key fastcalib, or stand before the digits of the first value.
    const std::string bom = "\xEF\xBB\xBF";
    // The header's first setting, and the first value of a separate text data file.
    SetDatfile(0, WriteFile("bom.qd", bom + "fastcalib=2\r\n" + Header(kAsciiLum, "[CHN1]\r\nrange=64\r\n") +
                                          "[TDAT0,64 ]\r\n" + AsciiLines(Ramp(64, 1, 1))));
    LoadSpectrumData(0, 0, 0, 0);
    EXPECT_EQ(gIni.fastcalib, 2);
    EXPECT_EQ(Counts(0), Ramp(64, 1, 1));

    // In the second half the mark is at the start of the data file, and the header has none.
    // Channel 0 must come out as 100 and the rest must not be shifted.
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
    // The header sets real time, sweeps and starts but not fifofull, to show what happens to a run
    // value that the file leaves out.
    const std::string file = Header(options, "[CHN1]\r\nREALTIME: 2.5\r\nSWEEPS: 100\r\nSTARTS: 40\r\nrange=64\r\n") +
                             "[TDAT0,64 ]\r\n" + AsciiLines(Ramp(64, 1, 1));
    SetDatfile(0, WriteFile("run8.qd", file));
    SetCounts(0, Ramp(64, 10, 0));
    gStatus[0].realtime = 3.0;
    gStatus[0].sweeps = 50;
    gStatus[0].starts = 60;
    gStatus[0].fifofull = 2;
    // The live run values are set aside before the header overwrites them and are then combined
    // with what the header left: 3.0 + 2.5 = 5.5 and 50 + 100 = 150. For fifofull the header left
    // the live 2 in place, hence 2 + 2 = 4.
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
    // The step is -1 in unsigned arithmetic: 10 - (1 + i) gives 9, 8, ... 0 and then wraps to
    // 4294967295. The loop below turns the wrapped values into 0, which is where the loader stops
    // a channel.
    std::vector<uint32_t> expected = Ramp(64, 9, static_cast<uint32_t>(-1));
    for (uint32_t& v : expected) v = v > 10 ? 0 : v;
    EXPECT_EQ(Counts(0), expected);
    EXPECT_EQ(Counts(0)[20], 0u) << "a channel never goes below 0";
    EXPECT_EQ(gStatus[0].realtime, 0.5) << "the real time before less the file's";
    // Unlike the counts, the run values are signed and not held at 0: 50 - 100 = -50.
    EXPECT_EQ(gStatus[0].sweeps, -50);
}

TEST_F(LoaderTest, AcquiringModulesRefuseLoads)
{
    SetDatfile(0, WriteFile("run9.qd", Header(kAsciiLum, "[CHN1]\r\nroimin=5\r\n") + "[TDAT0,64 ]\r\n" +
                                           AsciiLines(Ramp(64, 1, 1))));
    SetCounts(0, Ramp(64, 3, 0));
    // One acquiring input is enough to refuse the add. The header carries roimin=5 so that a
    // header applied before this check would be noticed.
    gStatus[0].state = StatusState::Running;
    LoadSpectrumData(0, 0, 1, 0);
    EXPECT_TRUE(Logged("ShowWaitInfo Measurement is running! Please stop first! 3000"));
    EXPECT_EQ(Counts(0), Ramp(64, 3, 0));
    EXPECT_EQ(gSetting[0].roimin, 0) << "not even the header is applied";
    // The same call with the same file now succeeds, 3 + 1 = 4, so the state alone was the reason
    // for the refusal.
    gStatus[0].state = 0;
    LoadSpectrumData(0, 0, 1, 0);
    EXPECT_EQ(Counts(0)[0], 4u);
    EXPECT_EQ(gSetting[0].roimin, 5);
}

TEST_F(LoaderTest, AddingAFileOfAnotherRangeKeepsTheLiveCounts)
{
    // The file's range makes the sections of the module anew with 128 channels, so the live counts
    // must be set aside first and put back afterwards, also for input 1, which the file does not
    // mention.
    SetCounts(0, Ramp(64, 1000, 1));
    SetCounts(1, Ramp(64, 500, 0));
    SetDatfile(0, WriteFile("wide.qd", Header(kAsciiLum, "[CHN1]\r\nrange=128\r\n") + "[TDAT0,128 ]\r\n" +
                                          AsciiLines(Ramp(128, 1, 0))));
    LoadSpectrumData(0, 0, 1, 0);
    ASSERT_EQ(gSections.MappedChannels[0], 128u) << "the file's range, as its header says";
    std::vector<uint32_t> expected = Ramp(128, 1, 0);
    // Channels 0 to 63 get 1000 + i on top of the file's 1, and channels 64 to 127 hold the file's
    // 1 alone, because the live spectrum had nothing there.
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
    // Channels are centred on their number. Loaded channel 0 covers -0.25 to 0.25 and channel 1
    // covers 0.25 to 0.75, so live channel 0, from -0.5 to 0.5, takes 3 + 1.5. Live channel 1
    // takes all of loaded channel 2 and half of 1 and 3, that is 6.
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
    // 64 * 33554432 is exactly 2^31, the first count that no longer fits a signed 32-bit integer.
    // A cycle count of 0 is refused with the same message.
    for (const char* cycles : {"33554432", "2147483647", "0"}) {
        SCOPED_TRACE(cycles);
        UseModules(1, 64);
        SetCounts(0, Ramp(64, 1000, 1));
        const int32_t liveCycles = gTav[0].cycles;
        // sweepmode=b084 has a bit within the mask 0xE set, where b080 has none. The check of that
        // mask below therefore tells whether the header's mode was left behind.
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
        // A layout from the restored settings must return 0. If the refused cycles or sweep mode
        // had stayed in place, this and later layouts would fail as well.
        EXPECT_EQ(AllocSpectra(), 0) << "later layouts are made again";
    }

    // A LUM file with the same header, loaded in place of every spectrum or added: nothing
    // changes, neither its spectra, conditions and comments nor their settings.
    UseModules(1, 64);
    SetCounts(0, Ramp(64, 1000, 1));
    ConditionCount = 1;
    CopyText(CommentHistory, sizeof CommentHistory, "run1");
    // The file is whole and its block matches its head, so reading it finds no fault and only the
    // layout can refuse it.
    const std::string lum = "[KORV A] 7 FW 3.54 SV 1.235 \r\nrange=64\r\nsweepmode=b084\r\ncycles=33554432\r\n" +
                            kAsciiLum + "[CHN1]\r\nrange=64\r\nactive=1\r\n[TDAT0,64 ]\r\n" + AsciiLines(Ramp(64, 1, 0));
    CopyText(gDat.lumname, sizeof gDat.lumname, WriteFile("huge.lum", lum).c_str());
    for (int op : {0, 1}) {
        SCOPED_TRACE(op);
        const LoadState before;
        DoubleLog().clear();
        EXPECT_FALSE(LoadSpectrumData(0, 0, op, 1));
        EXPECT_EQ(DoubleLog(), (std::vector<std::string>{
                                   "MainWindowToFront",
                                   "ServerMessageBox Not enough memory!\n cannot allocate 2147483648 channels for spectra 0! 0"}));
        EXPECT_EQ(before.Differences(LoadState{}), std::vector<std::string>{});
    }

    // A settings file with the same lines, loaded on request, changes nothing either.
    UseModules(1, 64);
    SetCounts(0, Ramp(64, 7, 0));
    // Settings files take another entry point, which reports the refusal as -1. The product is
    // again 64 * 33554432 channels.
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
    // One unit per channel starting at 0, so in the sums below a live channel number is also its
    // position.
    auto liveCalibration = [&] {
        gSetting[0].caluse = 1;
        v[SpectrumValue::caloff] = 0;
        v[SpectrumValue::calfact] = 1;
    };
    const std::string options = "autoinc=0 \r\nlumfmt=asc\r\nsephead=0 \r\nfmt=asc\r\n";
    std::vector<uint32_t> data(64, 0);
    // Only two loaded channels are filled: 40 counts over -1 to 1 are 20 per unit, 80 counts over
    // 1 to 3 are 40 per unit. Live channel 1, from 0.5 to 1.5, gets 10 + 20 = 30, and channel 3
    // gets 20 from its lower half. The 10 counts below -0.5 fall outside the live spectrum.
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
    // Reading the header had put the file's factor 2 in place; it is needed for the conversion
    // only and must not remain.
    EXPECT_EQ(v[SpectrumValue::calfact], 1.0) << "the live calibration is back";
    EXPECT_EQ(gSetting[0].caluse, 1);

    // Binary data through the calibrations, subtracted.
    const std::string binary = Header("autoinc=0 \r\nlumfmt=asc\r\nsephead=0 \r\nfmt=dat\r\n",
                                      "[CHN1]\r\nrange=64\r\ncaloff=0\r\ncalfact=2\r\ncaluse=1\r\n") +
                               "[TDAT0,64 ]\r\n" + BinaryWords(data);
    SetDatfile(0, WriteFile("cal2.qd", binary));
    // Subtracts the same data that was just added, so 20, 30, 40 and 20 return to 0. This also
    // shows that binary and text values are spread over the channels alike.
    LoadSpectrumData(0, 0, -2, 0);
    EXPECT_EQ(Counts(0), std::vector<uint32_t>(64, 0));

    // A file without calibration in use: a plain add, which leaves the live calibration.
    SetDatfile(0, WriteFile("plain.qd", Header(options, "[CHN1]\r\nrange=64\r\ncaluse=0\r\n") + "[TDAT0,64 ]\r\n" +
                                            AsciiLines(data)));
    // The operation asks for calibrations, but the file has caluse=0, so 40 and 80 arrive unspread
    // in channels 0 and 1.
    LoadSpectrumData(0, 0, 2, 0);
    EXPECT_EQ(Counts(0)[0], 40u);
    EXPECT_EQ(Counts(0)[1], 80u);
    EXPECT_EQ(gSetting[0].caluse, 1);
}

TEST_F(LoaderTest, PlainAddOfTextDataEndsTheCalibrationButBinaryKeepsIt)
{
    // Both files carry the same header line caluse=1; only the format of their data differs.
    const std::string sections = "[CHN1]\r\nrange=64\r\ncaluse=1\r\n";
    SetDatfile(0, WriteFile("a.qd", Header(kAsciiLum, sections) + "[TDAT0,64 ]\r\n" + AsciiLines(Ramp(64, 1, 0))));
    LoadSpectrumData(0, 0, 1, 0);
    EXPECT_EQ(gSetting[0].caluse, 0);
    const std::string binary = "autoinc=0 \r\nlumfmt=asc\r\nsephead=0 \r\nfmt=dat\r\n";
    SetDatfile(0, WriteFile("b.qd", Header(binary, sections) + "[TDAT0,64 ]\r\n" + BinaryWords(Ramp(64, 1, 0))));
    LoadSpectrumData(0, 0, 1, 0);
    // The text add before left caluse at 0, so the 1 found here comes from the header of the
    // binary file.
    EXPECT_EQ(gSetting[0].caluse, 1);
    EXPECT_EQ(Counts(0)[5], 2u);
}

TEST_F(LoaderTest, SingleFileGoesIntoTheSpectrumTheCallerNames)
{
    // The head names spectrum 5, but for a single file the caller's number decides. In a LUM file
    // the same head would choose the target.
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
    // With -1 the name is taken from gDat.lumname. The dot in the folder a.b must not be mistaken
    // for the start of the extension, and the 26 characters are kept, where a data file name ends
    // at 19.
    CopyText(gDat.lumname, sizeof gDat.lumname, "D:\\runs\\a.b\\longer-than-nineteen-chars.lum");
    MakeDataShortName(-1);
    EXPECT_STREQ(DataShortName, "longer-than-nineteen-chars");

    // Loading run7, adding run8, subtracting bkg.
    CommentHistory[0] = '\0';
    // The history is empty at this point, so the first SplitComment starts it with the data short
    // name and appends a sign and the settings short name. The marker text shows whether the third
    // comment line is written needlessly.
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
    // The history has 13 characters and each add brings 51, which makes 166 after three. The
    // fourth keeps the first 123 and appends "...", the sign and the 50 letters, 177 in all.
    for (int k = 0; k < 4; ++k) SplitComment(2, 1);
    const std::string t = CommentHistory;
    EXPECT_EQ(t.size(), 123u + 3 + 1 + 50) << t;
    EXPECT_EQ(t.substr(123, 4), "...+");
    // Each of the three lines takes 59 characters, and 3 * 59 = 177, so the longest history just
    // fills them.
    EXPECT_EQ(std::string(SpecTexts(2)->cmline[9]), t.substr(0, 59));
    EXPECT_EQ(std::string(SpecTexts(2)->cmline[10]), t.substr(59, 59));
    EXPECT_EQ(std::string(SpecTexts(2)->cmlin11), t.substr(118));
}

TEST_F(LoaderTest, BinaryLumBlocksFollowEachOtherDirectly)
{
    const std::string options = "autoinc=0 \r\nlumfmt=dat\r\nsephead=0 \r\nfmt=asc\r\n";
    // The step 0xA0A puts bytes with the value of a line feed into the words, so a reader that
    // looked for line ends within the data would lose its place. The last head ends with a bare
    // LF, and its data begin right after it.
    const std::string file = Header(options, "") + "[TDAT0,48 ]\r\n" + BinaryWords(Ramp(48, 7, 7)) +
                             "[TDAT2,64 ]\r\n" + BinaryWords(Ramp(64, 1, 0xA0A)) + "[TDAT3,64 ]\n" +
                             BinaryWords(Ramp(64, 5, 0));
    CopyText(gDat.lumname, sizeof gDat.lumname, WriteFile("bin.lum", file).c_str());
    // A block of fewer values than its spectrum has channels is none the writer writes.
    const LoadState before;
    EXPECT_FALSE(LoadSpectrumData(0, 0, 0, 1));
    EXPECT_TRUE(Logged("ServerMessageBox File " + Path("bin.lum") +
                       " is cut: the data block [TDAT0,48 ] holds 48 of the 64 channels of spectrum A1! 0"));
    EXPECT_EQ(before.Differences(LoadState{}), std::vector<std::string>{});
    const std::string whole = Header(options, "") + "[TDAT0,64 ]\r\n" + BinaryWords(Ramp(64, 7, 7)) +
                              "[TDAT2,64 ]\r\n" + BinaryWords(Ramp(64, 1, 0xA0A)) + "[TDAT3,64 ]\n" +
                              BinaryWords(Ramp(64, 5, 0));
    // Written over the same name, so gDat.lumname still points to it. Only the first block
    // differs, now with all 64 values.
    WriteFile("bin.lum", whole);
    EXPECT_TRUE(LoadSpectrumData(0, 0, 0, 1));
    EXPECT_EQ(Counts(0), Ramp(64, 7, 7));
    EXPECT_EQ(Counts(2), Ramp(64, 1, 0xA0A)) << "the next block follows the words directly";
    EXPECT_EQ(Counts(3), Ramp(64, 5, 0));
}

TEST_F(LoaderTest, TwoDimensionalLumBlocksTakeTheirRowLength)
{
    const std::string options = "autoinc=0 \r\nlumfmt=3\r\nsephead=0 \r\nfmt=asc\r\n";
    // XRANGE is the last column, so a row has XRANGE + 1 cells and an entry lands at row * (XRANGE
    // + 1) + column. "3 2 17" with XRANGE=7 is 2 * 8 + 3 = 19, and "1 1 5" with XRANGE=15 is 16 +
    // 1 = 17.
    const std::string file = Header(options, "") + "[TDAT0,64 ]\r\n[DISPLAY]\r\nXRANGE=7\r\n[DATA]\r\n3 2 17\r\n" +
                             "[TDAT1,64 ]\r\n[DISPLAY]\r\nXRANGE=15\r\n[DATA]\r\n1 1 5\r\n63 0 9\r\n";
    CopyText(gDat.lumname, sizeof gDat.lumname, WriteFile("map.lum", file).c_str());
    // Gives each cell a count beforehand, so that the 0 expected in an unlisted cell can only come
    // from the load.
    SetCounts(0, Ramp(64, 1, 0));
    LoadSpectrumData(0, 0, 0, 1);
    EXPECT_EQ(Counts(0)[19], 17u);
    EXPECT_EQ(Counts(0)[0], 0u) << "unlisted cells are 0";
    EXPECT_EQ(Counts(1)[17], 5u);
    EXPECT_EQ(Counts(1)[63], 9u) << "a column beyond the row's end still counts on";
}

TEST_F(LoaderTest, ASpectrumLaidOutAnewWithoutDataShowsNoOldSums)
{
    // Two modules in two systems: a LUM file of module A changes A's range and describes and
    // carries its first input only; the second input's section is made anew and holds nothing.
    UseModules(2, 64);
    gDef.sysdef = 0x4;
    ApplySystemDefinition(gDef.sysdef);
    ASSERT_EQ(gDef.nsystems, 2);
    // Spectrum 2 is the second input of module A here. Its ramp 1 to 64 sums to 64 * 65 / 2 =
    // 2080, the old sum that must be gone after the load.
    SetCounts(2, Ramp(64, 1, 1));
    UpdateSpectrumStatus(2);
    ASSERT_EQ(gStatus[2].totalsum, 2080);

    const std::string sections = "[CHNA1]\r\nrange=128\r\nactive=1\r\n";
    // Header() fixes the module's range at 64, so this header is written out with 128.
    const std::string file = "[KORV A] 7 FW 3.54 SV 1.235 \r\nrange=128\r\nsweepmode=b080\r\n" + kAsciiLum + sections +
                             "[TDAT0,128 ]\r\n" + AsciiLines(Ramp(128, 1, 0));
    CopyText(gDat.lumname, sizeof gDat.lumname, WriteFile("runA.lum", file).c_str());
    LoadSpectrumData(0, 0, 0, 1);

    ASSERT_EQ(gSections.MappedChannels[2], 128u);
    EXPECT_EQ(Counts(2), std::vector<uint32_t>(128, 0));
    // The sum is kept apart from the counts, in the status and in the spectrum's values; both have
    // to be formed anew when the section is.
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
    // Sets aside the values that AddStatusValues combines with the current ones. It must come
    // before gStatus changes, as it does in a load before the header is read.
    SaveStatusTable();
    gStatus[4].realtime = 10;
    // The result is the saved value plus or minus the current one, not the other way round: 1 + 10
    // = 11, then with -1 it is 1 - 11 = -10. Operation 0 leaves the value alone.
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

namespace {

// A control file run through the LUM name of the Data Operations dialog: at its end the LUM
// name set aside comes back, in the server, for the clients and in the status dialog, whatever
// "lumname=" the file set.
TEST_F(LoaderTest, TheLumNamePutBackAfterAControlFileReachesTheStatusDialog)
{
    CopyText(SavedLumName, sizeof SavedLumName, "RUN7.lum");
    LumRestorePending = LumRestoreAtEnd;
    // The control file is run under the LUM name, so gDat.lumname holds the path of names.ctl
    // first and OTHER.lum after its line is read. Neither may be left at the end.
    CopyText(gDat.lumname, sizeof gDat.lumname, WriteFile("names.ctl", "lumname=OTHER.lum\r\n").c_str());
    int dialog = 0;
    // Any address other than null counts as an open status dialog here. It points to a local
    // variable, so it is set back to null before the test ends.
    gShell.hStatusDlg = &dialog;
    DoubleLog().clear();
    EXPECT_TRUE(LoadSpectrumData(0, 1, 0, 1));
    gShell.hStatusDlg = nullptr;
    EXPECT_STREQ(gDat.lumname, "RUN7.lum");
    EXPECT_EQ(LumRestorePending, 0u);
    ASSERT_FALSE(DoubleLog().empty());
    // The position matters: an update of the dialog before the name is put back would leave
    // OTHER.lum on display.
    EXPECT_EQ(DoubleLog().back(), "EnableStatusControls 0") << "the status shows the name put back, last";
}

} // namespace
