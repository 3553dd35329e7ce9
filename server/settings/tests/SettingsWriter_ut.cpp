// What the settings writer writes: settings files of one and two modules, data-file and
// list-file headers, derived spectra with ROIs and shaped ROIs, conditions, scaler sections,
// and the shaped-ROI control file.
#include <algorithm>

#include "Defaults.h"
#include "Hardware.h"
#include "ShellState.h"
#include "WriterFixture.h"

namespace {

// Pins down the text the settings writer produces by filling the global records and sections,
// writing a file and comparing its lines. Start gives each module its defaults and identity, a
// test then changes the globals it is about, and Write produces out.set and returns its content
// for Has, CountStarting and Section to search. The globals are read at the moment of writing, so
// every change has to come before the Write it should affect. SaveProiFile takes another path: it
// asks for its file name through AskFileNameHook and is checked on that file.
class SettingsWriterTest : public WriterTest {
protected:
    // A server of `devices` modules with the built-in defaults.
    void Start(int devices)
    {
        UseModules(devices);
        InitDefaults();
        // Each module gets a number of its own, 1234 for A and 1235 for B, so a head line shows
        // whose record was used. The register word 0x0354 is printed by its hexadecimal digits as
        // "FW 3.54".
        for (int m = 0; m < devices; ++m) {
            gModuleRecord[m].UnitNumber = 1234 + m;
            gModuleRecord[m].RegisterShadow[3] = 0x0354;
            // All modules start in system 1; a test that needs them apart sets sysnum again after
            // Start.
            gTav[m].sysnum = 1;
        }
        DoubleLog().clear();
    }

    // Every call writes the same out.set, so keep the returned text if two outputs are to be
    // compared. A failed write is reported by EXPECT and the reading still goes on, because
    // gtest's ASSERT macros cannot be used in a function that returns a value.
    std::string Write(int mode, int scope, int index, int system = 0)
    {
        const std::string name = Path("out.set");
        EXPECT_EQ(WriteSettingsFile(name.c_str(), mode, scope, index, system), 0);
        return ReadAll(name);
    }

    // Whole lines are compared, trailing blanks included: "savedata=a " is found, "savedata=a" is
    // not.
    static bool Has(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static int CountStarting(const std::vector<std::string>& lines, const std::string& prefix)
    {
        // compare() clips its range to the length of the line, so a line shorter than the prefix
        // simply does not match. The prefix "[CHN" counts "[CHN1]" as well as "[CHNB1]".
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.compare(0, prefix.size(), prefix) == 0;
        }));
    }
    // The lines from `first` up to the next section head.
    static std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& first)
    {
        std::vector<std::string> out;
        auto it = std::find(lines.begin(), lines.end(), first);
        // A missing head gives an empty list, so the comparison in the test fails with a readable
        // difference instead of reading past the end.
        if (it == lines.end()) return out;
        out.push_back(*it);
        // An empty line does not end a section, since index 0 of an empty std::string yields the
        // terminating zero. The last section of a file runs to the end of the file.
        for (++it; it != lines.end() && (*it)[0] != '['; ++it) out.push_back(*it);
        return out;
    }
};

TEST_F(SettingsWriterTest, SettingsFileOfOneModule)
{
    Start(1);
    // One scaler module is what brings "[SCALER A]" into the file. The window size is taken from
    // gShell here; KeysWrittenOnlyUnderTheirConditions shows it taken from the main window once
    // that is shown.
    gShell.ScalerModuleCount = 1;
    gShell.wndwidth = 640;
    gShell.wndheight = 480;
    const std::vector<std::string> lines = Lines(Write(SettingsMode, ScopeModule, 0));

    // The order of the keys and the padding behind the values are part of what is checked.
    // sweepmode and vdac are written in hexadecimal (b080, 92c), while range and cycles are
    // decimal.
    const std::vector<std::string> head = {
        "[KORV A] 1234 FW 3.54 SV 1.235 ",
        "range=4096", "periods=0", "sweepmode=b080", "fstchan=0", "holdafter=0",
        "calreg0=0", "calreg1=0", "calreg2=0", "calreg3=0",
        "swpreset=1           ", "prena=0", "syncout=0", "cycles=1", "sequences=1", "tagbits=0",
        "vdac0=92c", "vdac1=92c", "vdac2=92c", "vdac3=92c", "vdac4=92c", "vdac5=92c", "vdac6=92c", "vdac7=92c",
        "timepreset=1000.000    ", "digio=0", "digval=0",
        "autoinc=0 ", "savedata=0 ", "lumfmt=dat", "sephead=0 ", "fmt=dat", "smoothpts=5 ",
        "wndwidth=640", "wndheight=480", "sysdef=0",
        "[SCALER A]",
    };
    // Must stop the test when the file is too short, because the next line builds a range of
    // head.size() lines from the start.
    ASSERT_GE(lines.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head);

    EXPECT_EQ(Section(lines, "[CHN1]"),
              (std::vector<std::string>{"[CHN1]", "range=4096", "active=1", "bitshift=0", "cftfak=2580100",
                                        "evpreset=0           ", "roimin=0", "roimax=4096", "caloff=0.000000",
                                        "calfact=0.080000", "calfact2=0", "calfact3=0", "calunit=nsec", "caluse=0 "}));
    for (int n = 1; n <= 8; ++n) EXPECT_TRUE(Has(lines, "[CHN" + std::to_string(n) + "]")) << n;
    // Together with the loop above, a total of 8 means that each input has exactly one section.
    // With a single module the heads carry no module letter.
    EXPECT_EQ(CountStarting(lines, "[CHN"), 8);
    EXPECT_EQ(CountStarting(lines, "roi="), 0) << "a settings file has no ROIs of inputs";
    // These three keys are absent with the defaults; the test of conditional keys sets the state
    // that makes each of them appear.
    EXPECT_EQ(CountStarting(lines, "showstarts="), 0);
    EXPECT_EQ(CountStarting(lines, "lstchan="), 0);
    EXPECT_EQ(CountStarting(lines, "streamstatus="), 0);
    EXPECT_EQ(SettingsLoadResult, 0);
}

TEST_F(SettingsWriterTest, SecondModuleFileHoldsItsOwnChannels)
{
    Start(2);
    const std::vector<std::string> lines = Lines(Write(SettingsMode, ScopeModule, 1));
    // 1235 is 1234 + 1, so the head comes from module B's record. The inputs count from 1 again
    // within the module, as CHNB1 to CHNB8.
    EXPECT_EQ(lines.front(), "[KORV B] 1235 FW 3.54 SV 1.235 ");
    EXPECT_EQ(CountStarting(lines, "[KORV"), 1);
    for (int n = 1; n <= 8; ++n) EXPECT_TRUE(Has(lines, "[CHNB" + std::to_string(n) + "]")) << n;
    EXPECT_EQ(CountStarting(lines, "[CHNA"), 0);
    // Module A's file does hold "sysdef=0"; the file of a further module leaves that key out.
    EXPECT_EQ(CountStarting(lines, "sysdef="), 0);
}

TEST_F(SettingsWriterTest, KeysWrittenOnlyUnderTheirConditions)
{
    Start(1);
    // The key is missing from the default file and appears once the value is 0.
    gIni.showstarts = 0;
    gTav[0].sweepmode |= SweepMode::TimeDiff;
    // The number needs more than 32 bits (2^32 is 4294967296), so a writer that narrowed it would
    // print another value.
    gModule[0].lstchan = 123456789012;
    gModuleRecord[0].RegisterShadow[3] = 0x0360;
    gIni.streamstatus = 2;
    // The field's own address serves as a non-null handle; there is no window behind it.
    gShell.hStatusDlg = &gShell.hStatusDlg;
    DoubleMainWindowShown = true;
    // The four entries are x, y, width and height, not the corners of a Windows RECT: they come
    // out as wndposx=10, wndposy=20, wndwidth=800 and wndheight=600. The position keys do not
    // occur in the default file.
    DoubleMainWindowRect[0] = 10;
    DoubleMainWindowRect[1] = 20;
    DoubleMainWindowRect[2] = 800;
    DoubleMainWindowRect[3] = 600;
    // A fraction below 1 shows that the preset is tested and printed as a floating-point number;
    // cut to an integer it would be 0.
    gModuleRecord[0].RtPreset = 0.5;
    gModuleRecord[0].RtPresetEna = 1;
    gDat.savedata = 0xA;
    // The default is written as the word "dat"; 7 is written as a number with a blank behind it.
    gDat.fmt = 7;
    const std::vector<std::string> lines = Lines(Write(SettingsMode, ScopeModule, 0));
    EXPECT_TRUE(Has(lines, "showstarts=0"));
    EXPECT_TRUE(Has(lines, "lstchan=123456789012"));
    EXPECT_TRUE(Has(lines, "streamstatus=2"));
    EXPECT_EQ(lines.front(), "[KORV A] 1234 FW 3.60 SV 1.235 ");
    EXPECT_TRUE(Has(lines, "wndwidth=800"));
    EXPECT_TRUE(Has(lines, "wndheight=600"));
    EXPECT_TRUE(Has(lines, "wndposx=10"));
    EXPECT_TRUE(Has(lines, "wndposy=20"));
    EXPECT_TRUE(Has(lines, "rt_preset=0.5         ")) << "half a second is no 'no preset'";
    EXPECT_TRUE(Has(lines, "rt_presetena=1"));
    EXPECT_EQ(CountStarting(lines, "lt_preset"), 0);
    EXPECT_TRUE(Has(lines, "savedata=a ")) << "the reader takes it as hexadecimal";
    EXPECT_TRUE(Has(lines, "fmt=7 "));
}

TEST_F(SettingsWriterTest, DelayWordsOfModulesWithTwoResolutions)
{
    Start(1);
    ModuleRecord& rec = gModuleRecord[0];
    rec.Can80ps = 1;
    rec.dontcalib = 1;
    rec.SavedDelaySets = 2;
    // The two sets differ in their hundreds digit, so a written word tells which array it came
    // from: cal80reg3=203 can only be Cal80Reg[3].
    for (int i = 0; i < 4; ++i) {
        rec.CalReg[i] = static_cast<uint16_t>(0x100 + i);
        rec.Cal80Reg[i] = static_cast<uint16_t>(0x200 + i);
    }
    std::vector<std::string> lines = Lines(Write(SettingsMode, ScopeModule, 0));
    EXPECT_TRUE(Has(lines, "dontcalib=1"));
    EXPECT_TRUE(Has(lines, "cal80reg3=203"));
    EXPECT_EQ(CountStarting(lines, "calreg"), 0) << "no 100 ps words saved";

    // With Can80ps set and no saved set, dontcalib= goes away together with the words, although
    // rec.dontcalib is still 1.
    rec.SavedDelaySets = 0;
    lines = Lines(Write(SettingsMode, ScopeModule, 0));
    EXPECT_EQ(CountStarting(lines, "dontcalib="), 0);
    EXPECT_EQ(CountStarting(lines, "calreg"), 0);
    EXPECT_EQ(CountStarting(lines, "cal80reg"), 0);

    // Without Can80ps the saved sets no longer matter: SavedDelaySets is still 0, yet the calreg
    // words and dontcalib= are written.
    rec.Can80ps = 0;
    lines = Lines(Write(SettingsMode, ScopeModule, 0));
    EXPECT_TRUE(Has(lines, "dontcalib=1"));
    EXPECT_TRUE(Has(lines, "calreg2=102"));
}

TEST_F(SettingsWriterTest, DerivedSpectraWithRoisShapedRoisAndConditions)
{
    Start(1);
    UseFakeProi();
    // A POS spectrum (derived 2) with two ROIs, one without a name, and a polygon of two segments.
    const int s = 10;
    gSetting[s].range = 1024;
    // The kind sits in the low half and the condition number above it, which gives "active=30004":
    // 3 shifted up by 16 bits, and kind 4.
    gSetting[s].active = KindPos | (3u << ActiveBits::CondShift);
    gSetting[s].param = 0x80018000;
    gSetting[s].xdim = 32;
    gSetting[s].xoffset = 5;
    gSetting[s].yoffset = 7;
    // Three entries are counted but entry 1 is left empty, and the writer passes over it. The
    // expected section therefore has two roi= lines, from pairs 0 and 2.
    gSetting[s].roicount = 3;
    sections_->rois[s].pair[0] = {10, 20};
    sections_->rois[s].pair[2] = {30, 40};
    std::snprintf(sections_->names[s].name[0], kRoiNameLen, "peakA");
    // Only the first ROI has a peak value, so only its roi= line is followed by peak=; the second
    // has none.
    sections_->values[s][SpectrumValue::peak + 0] = 15.5;
    std::snprintf(sections_->texts[s].cmline[1], 60, "X-pos");
    // The slot follows from the shaped ROI's id: 1101 is (10 + 1) * 100 + 1, so it is number 1 of
    // spectrum 10 and its name stands at kProiNameBase + 1.
    std::snprintf(sections_->names[s].name[kProiNameBase + 1], kRoiNameLen, "blob");
    // Five points in segments of 3 and 2 become "polyroi=5" with "nextseg" between the third and
    // the fourth point. Shape code 3 is the polygon.
    gFakeProis.push_back({s, 1101, 3, {0, 0, 4, 0, 4, 4, 9, 9, 12, 9}, {3, 2}});
    // A TOF spectrum: no head of its own.
    gSetting[12].active = KindTof;
    gSetting[12].range = 256;
    ConditionCount = 2;
    // The reference 0x00030002 is printed in hexadecimal without leading zeros. A ROI name is
    // added behind " : "; the second condition has none, so its line ends with its own name.
    ConditionTable[0] = ConditionDef{CondRect, 0x00030002, -1, "gate", "peakA", {}};
    ConditionTable[1] = ConditionDef{CondAnd, 0x00010000, -1, "both", "", {}};

    const std::vector<std::string> lines = Lines(Write(SettingsMode, ScopeModule, 0));
    EXPECT_EQ(Section(lines, "[POS2] X-pos"),
              (std::vector<std::string>{"[POS2] X-pos", "range=1024", "active=30004", "param=80018000", "xdim=32",
                                        "xoffset=5", "yoffset=7", "roi=10 20 ;peakA", "peak=15.500000", "roi=30 40",
                                        "polyroi=5 ;blob", "point=0 0", "point=4 0", "point=4 4", "nextseg",
                                        "point=9 9", "point=12 9", "caloff=0.000000", "calfact=0.000000",
                                        "calfact2=0", "calfact3=0", "calunit=", "caluse=0 "}));
    const std::vector<std::string> tof = Section(lines, "[COP4] ");
    ASSERT_GE(tof.size(), 3u);
    EXPECT_EQ(tof[1], "range=256") << "the TOF spectrum's keys stand under a head of its own";
    EXPECT_EQ(tof[2], "active=c");
    // The conditions end the file, so the comparison runs from here to the last line. sntofs0=8
    // records the 8 input spectra of this server, which the reader uses to move references when it
    // has another number of them.
    const auto tail = std::find(lines.begin(), lines.end(), "sntofs0=8");
    ASSERT_NE(tail, lines.end());
    EXPECT_EQ(std::vector<std::string>(tail, lines.end()),
              (std::vector<std::string>{"sntofs0=8", "condition=1 30002 ;gate : peakA", "condition=10 10000 ;both"}));
}

TEST_F(SettingsWriterTest, DataHeaderOfOneInput)
{
    Start(1);
    // The time is stored with the module's first spectrum, while the header is written for
    // spectrum 1; "REALTIME: 2.000" shows that the writer takes it from there.
    sections_->values[0][SpectrumValue::realtime] = 2.0;
    gSetting[1].roicount = 1;
    sections_->rois[1].pair[0] = {100, 200};
    const std::vector<std::string> lines = Lines(Write(DataHeaderMode, ScopeSpectrum, 1));
    const auto head = std::find(lines.begin(), lines.end(), "[CHN2]");
    ASSERT_NE(head, lines.end());
    EXPECT_EQ(*(head + 1), std::string("REPORT-FILE from  written ") + kFixedDate);
    EXPECT_EQ(*(head + 2), "REALTIME: 2.000       ");
    EXPECT_TRUE(Has(lines, ";datname=specA2.asc"));
    EXPECT_TRUE(Has(lines, "roi=100 200")) << "data headers carry the inputs' ROIs";
    EXPECT_EQ(CountStarting(lines, "wndwidth="), 0);
    EXPECT_EQ(CountStarting(lines, "[SCALER"), 0);
}

TEST_F(SettingsWriterTest, ScalerSectionOfAListHeader)
{
    Start(1);
    gShell.ScalerModuleCount = 1;
    ScSetting& sc = gScSetting[0];
    // The count decides how many sc# lines follow. Each value is the counter plus its offset:
    // sc#01 is 5 + 10 = 15, and sc#08 is 9 with no offset.
    sc.scalnum = 8;
    sc.scoffset[0] = 10;
    sc.scoffset[kScRtimeOffset] = 1.25;
    std::snprintf(sc.scname[0], 60, "beam");
    ScalerBlock block{};
    block.word[0] = 5;
    block.word[7] = 9;
    // Only the address is stored, so the block has to outlive the Write call below.
    gShell.ScalerBlocks[0] = &block;
    // The start is kept in milliseconds, hence the factor 1000; the section shows it as a number
    // and as a date.
    gShell.scrtstart[0] = kFixedNow * 1000.0;
    // 32000 / 12.5 GHz per tick.
    gModuleRecord[0].RealTimeCount = 1000000000;
    gModuleRecord[0].time_patch = 0x1C;
    const std::vector<std::string> lines = Lines(Write(ListHeaderMode, ScopeModule, 0));
    // One tick is 32000 / 12.5e9 s = 2.56 us, so 10^9 ticks give ";realtime=2560".
    EXPECT_EQ(Section(lines, "[SCALER A]"),
              (std::vector<std::string>{"[SCALER A]", "scratemeter=0", "sclog=0", "sclogrefresh=1", ";scalnum=8",
                                        "sccontrl=0", "scpresetena=0", "sctimermode=0", "scpolarity=0", "scgowatch=0",
                                        "scstamp=0", "scarm=0", "scloadena=0", "sccommongate=0", "scgateena=0",
                                        "scgatepol=0", ";scupdaterate=0", "scpreset1=0", "scpreset2=0", "scoffset1=10",
                                        "scoffset2=0", "scoffset3=0", "scoffset4=0", "scoffset5=0", "scoffset6=0",
                                        "scrtime=1.250", "scrtstart=1709647629000.000\t; " + std::string(kFixedDate),
                                        ";realtime=2560", ";livetime=0", "sc#01=15 \t; beam", "sc#02=0 \t; ",
                                        "sc#03=0 \t; ", "sc#04=0 \t; ", "sc#05=0 \t; ", "sc#06=0 \t; ",
                                        "sc#07=0 \t; ", "sc#08=9 \t; "}));
    // In a list header the names stand behind the sc# values, so no scname keys are written.
    EXPECT_EQ(CountStarting(lines, "scname"), 0);
    // The list-file header ends with the word format and [DATA].
    EXPECT_EQ(lines.back(), "[DATA]");
}

// The end of a list file's header for every word format, as the inspection of a list file
// reads it: speed code 6 (100 ps bins).
TEST_F(SettingsWriterTest, ListHeaderTailOfEveryWordFormat)
{
    struct Case {
        uint16_t code;
        std::vector<std::string> lines; // between the edge line and [DATA]
    };
    // The lost-data flag is the top bit of the word, 31 or 63 according to the word length.
    const std::string lost32 = ";bit31:     data_lost   ( 1 bit)";
    const std::string lost64 = ";bit63:     data_lost   ( 1 bit)";
    // The fields of a format fill its word: for 0x1C that is 4 channel bits, 1 edge bit, 16 + 10
    // and the flag, 32 in all. The sweep length is 2 to the number of time bits times 0.1 ns: 16
    // bits give 6.5536 us, 53 bits 250.20 h. Uneven blanks such as "( 10 bit)" belong to the
    // expected text.
    const Case cases[] = {
        {0x1C, {";bit5 ..20: timedata    (16 bit), max sweep length 6.5536 us", ";bit21..30: sweeps      ( 10 bit)", lost32}},
        {0x15, {";bit5 ..20: timedata    (16 bit), max sweep length 6.5536 us", ";bit21..46: sweeps      ( 26 bit)",
                ";bit47..62: tag0..tag15 ( 16 bit)", lost64}},
        {0x18, {";bit5 ..30: timedata    (26 bit), max sweep length 6.7109 ms", lost32}},
        {0x9, {";bit5 ..42: timedata    (38 bit), max sweep length 27.488 s", ";bit43..62: sweeps      (20 bit)", lost64}},
        {0x5, {";bit5 ..46: timedata    (42 bit), max sweep length 439.80 s", ";bit47..62: tag0..tag15 ( 16 bit)", lost64}},
        {0x1, {";bit5 ..57: timedata    (53 bit), max sweep length 250.20 h", ";bit58..62: tag0..tag4  ( 5 bit)", lost64}},
        {0xD, {";bit5 ..34: timedata    (30 bit), max sweep length 107.37 ms", ";bit35..54: sweeps      (20 bit)",
               ";bit55..62: tag0..tag7  ( 8 bit)", lost64}},
        {0x11, {";bit5 ..26: timedata    (22 bit), max sweep length 419.43 us", ";bit27..46: sweeps      (20 bit)",
                ";bit47..62: tag0..tag15 (16 bit)", lost64}},
        {0x31, {";bit5 ..20: timedata    (16 bit), max sweep length 6.5536 us", ";bit21..40: sweeps      (20 bit)",
                ";bit41..51: S1_0..S1_10 (11 bit)", ";bit52..62: S2_0..S2_10 (11 bit)", lost64}},
        {0x35, {";bit5 ..20: timedata    (16 bit), max sweep length 6.5536 us", ";bit21..40: sweeps      (20 bit)",
                ";bit41..62: S1_0..S1_21 (22 bit)", lost64}},
        {0x21, {";bit5 ..28: timedata    (24 bit), max sweep length 1.6777 ms", ";bit29..38: sweeps      (10 bit)",
                ";bit39..50: S1_0..S1_11 (12 bit)", ";bit51..62: S2_0..S2_11 (12 bit)", lost64}},
        {0x29, {";bit5 ..28: timedata    (24 bit), max sweep length 1.6777 ms", ";bit29..38: sweeps      (10 bit)",
                ";bit39..62: S1_0..S1_23 (24 bit)", lost64}},
        {0x25, {";bit5 ..40: timedata    (36 bit), max sweep length 6.8719 s", ";bit41..51: S1_0..S1_10 (11 bit)",
                ";bit52..62: S2_0..S2_10 (11 bit)", lost64}},
        {0x2D, {";bit5 ..40: timedata    (36 bit), max sweep length 6.8719 s", ";bit41..62: S1_0..S1_21 (22 bit)", lost64}},
    };
    Start(1);
    gModule[0].speed = 6;
    // The tail names this number, 77, and not the UnitNumber 1234 that stands in the module's head
    // line.
    gTav[0].unitnumber = 77;
    gModuleRecord[0].ModelType = 6;
    for (const Case& c : cases) {
        gModuleRecord[0].time_patch = c.code;
        std::vector<std::string> lines = Lines(Write(ListHeaderMode, ScopeModule, 0));
        char code[16];
        std::snprintf(code, sizeof code, "time_patch=%x", c.code);
        const auto tail = std::find(lines.begin(), lines.end(), ";VEROR #77 Sversion=1.235 Fversion=3.54");
        ASSERT_NE(tail, lines.end()) << code;
        // An odd code means words of 8 bytes, an even one 4 bytes: 0x15 is long, 0x1C and 0x18 are
        // short.
        std::vector<std::string> expected = {";VEROR #77 Sversion=1.235 Fversion=3.54", code,
                                             c.code & 1 ? ";datalength=8 bytes" : ";datalength=4 bytes",
                                             ";bit0..3: channel# 1..8 ( 4 bit)", ";bit4: edge 0=up / 1=dn ( 1 bit)"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back("[DATA]");
        EXPECT_EQ(std::vector<std::string>(tail, lines.end()), expected) << code;
    }
}

TEST_F(SettingsWriterTest, LastInputCarriesTheEighthSlotsPairDistance)
{
    // Start is not used because this module has only 4 inputs; its last input is then spectrum 3,
    // while the eighth slot is still spectrum 7.
    UseModules(1, {4});
    InitDefaults();
    gSetting[7].bitshift = 0x00050002;
    gSetting[3].bitshift = 0x1;
    const std::vector<std::string> lines = Lines(Write(SettingsMode, ScopeModule, 0));
    EXPECT_TRUE(Has(Section(lines, "[CHN4]"), "bitshift=50002"));
    // Writing changes the record too: the whole word of slot 7 replaces the 0x1 that input 4 had.
    EXPECT_EQ(gSetting[3].bitshift, 0x00050002u);
}

TEST_F(SettingsWriterTest, AllModulesOfASystem)
{
    Start(2);
    gTav[0].sysnum = 1;
    // Different systems let the system argument select the module: both writes below ask for
    // system 2 and get channels or a head of module B only.
    gTav[1].sysnum = 2;
    const std::vector<std::string> lines = Lines(Write(DataHeaderMode, ScopeAll, 2, 2));
    EXPECT_EQ(CountStarting(lines, "[KORV"), 0) << "index 2 is no module's first spectrum";
    EXPECT_EQ(CountStarting(lines, "[CHNA"), 0);
    EXPECT_EQ(CountStarting(lines, "[CHNB"), 8);
    // Index 0 is a module's first spectrum, which brings in the module head, yet the head is B's
    // because the system decides.
    const std::vector<std::string> own = Lines(Write(DataHeaderMode, ScopeAll, 0, 2));
    EXPECT_EQ(CountStarting(own, "[KORV B]"), 1);
    EXPECT_EQ(CountStarting(own, "[KORV A]"), 0);
}

// Answers the file dialog for SaveProiFile. It checks that a save was asked for with filter code
// 10, the control files, and the proposed name, then overwrites that name in place and returns 1
// for an accepted dialog.
int SaveAs(bool save, int code, char* name, const char*)
{
    EXPECT_TRUE(save);
    EXPECT_EQ(code, 10);
    EXPECT_STREQ(name, "PROI.CTL");
    std::snprintf(name, kFileDialogNameChars, "%s", (std::filesystem::temp_directory_path() / "korv_proi.ctl").string().c_str());
    return 1;
}

TEST_F(SettingsWriterTest, ShapedRoisOfASpectrumIntoAControlFile)
{
    Start(1);
    UseFakeProi();
    // Eleven spectra in use make number 10, derived spectrum 2, the last of them.
    gDef.nused = 11;
    gSetting[10].active = KindMap;
    std::snprintf(sections_->texts[10].cmline[1], 60, "XY");
    gFakeProis.push_back({10, 1100, 4, {5, 5, 8, 5}, {2}});
    gFakeProis.push_back({0, 100, 6, {1, 1, 2, 1, 1, 2}, {3}});
    AskFileNameHook = SaveAs;
    const std::string file = (std::filesystem::temp_directory_path() / "korv_proi.ctl").string();

    SaveProiFile(10);
    EXPECT_EQ(Lines(ReadAll(file)),
              (std::vector<std::string>{"[MAP2] XY", "circleroi=2 ;", "point=5 5", "point=8 5"}));
    EXPECT_TRUE(Logged("SendFrameCommand 1090 0"));

    // The second save replaces the content of the first, since the whole file is compared. An
    // input spectrum gets no head line, unlike the map before it.
    SaveProiFile(0);
    EXPECT_EQ(Lines(ReadAll(file)), (std::vector<std::string>{"pieroi=3 ;", "point=1 1", "point=2 1", "point=1 2"}));
    // The file has to be gone before the cancelled save, otherwise the last check could not tell
    // whether something was written.
    std::filesystem::remove(file);

    AskFileNameHook = nullptr; // the user cancels
    SaveProiFile(10);
    EXPECT_FALSE(Exists(file));
}

} // namespace
