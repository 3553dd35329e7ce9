// The option set: key matching, the writer and reader, the start-up order, comment labels and
// the device INI.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DisplayFixture.h"
#include "OptionKeys.h"
#include "Options.h"

namespace {

// The option set is one global, so it is reset on both sides of a test: before, to start from
// known values, and after, so that nothing leaks into later suites.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetDisplayState(); }
    void TearDown() override { ResetDisplayState(); }
};

// A key has to stand in full at the start of the value. PELNAX therefore matches PELN, while XKORV
// and KOR match nothing. The typed text is stored in device in either case.
TEST_F(OptionsTest, DeviceValuesSelectTheFirstRowInMatchingOrder)
{
    struct Case {
        const char* value;
        int family;         // -1: no row, the family stays
        const char* library;
    };
    const Case cases[] = {
        {"KORV", FamilyKorv, "ROVUD.DLL"},  {"korv", FamilyKorv, "ROVUD.DLL"},
        {"RIZEV", FamilyRizev, "DPELN.DLL"}, {"PELN", FamilyPeln, "LPELN.DLL"},
        // PELNAX begins with PELN, which comes before no other key that it begins with.
        {"PELNAX", FamilyPeln, "LPELN.DLL"}, {"NUBIS", FamilyNubis, "DNUBIS.DLL"},
        {"LUM3", FamilyLum3, "DLUM3.DLL"},  {"RIVOS", FamilyRivos, "DRIVOS.DLL"},
        {"XKORV", -1, ""},                  {"KOR", -1, ""},
    };
    for (const Case& c : cases) {
        // Without this reset an unmatched value would show the family and library of the row
        // before it. LUM3 and an empty library name are what the reset leaves behind, which is why
        // the -1 rows expect them.
        ResetDisplayState();
        ParseOptionLine((std::string("/device=") + c.value).c_str());
        EXPECT_STREQ(gOptions.device, c.value);
        EXPECT_EQ(gOptions.family, c.family < 0 ? FamilyLum3 : c.family) << c.value;
        EXPECT_STREQ(gOptions.dataLibrary, c.library) << c.value;
    }
    // The typed string is kept to 9 characters and the tool count comes with the row.
    ParseOptionLine("/device=rivos-long-name");
    EXPECT_STREQ(gOptions.device, "rivos-lon");
    EXPECT_EQ(gOptions.toolCount, 61);
    // A value matching no row leaves the family of the line before.
    ParseOptionLine("/device=unknown");
    EXPECT_EQ(gOptions.family, FamilyRivos);
}

TEST_F(OptionsTest, KeysCompareWithoutCaseAndBadNumbersChangeNothing)
{
    SetOptionDefaults();
    ParseOptionLine("/FRAMESTYLE=2");
    EXPECT_EQ(gOptions.axisTemplate.FrameStyle, 2);
    ParseOptionLine("/autoscale=abc");
    // The text is not a number, so the 1 from the defaults step stays.
    EXPECT_EQ(gOptions.autoscale, 1);
    ParseOptionLine("/updaterate=  500 ms");
    // Blanks before the number are skipped and the text after it is ignored.
    EXPECT_EQ(gOptions.updaterate, 500);
    ParseOptionLine("/lfoptions=1A");
    // This key is read in hexadecimal, so 1A means 26; the writer puts it out in the same base.
    EXPECT_EQ(gOptions.lfoptions, 0x1A);
    ParseOptionLine("/unknownkey=5");
    ParseOptionLine("/metrics.w=-3");
    EXPECT_EQ(gOptions.metrics[2], -3);
    const std::string longName(200, 'n');
    ParseOptionLine(("/logfile=" + longName).c_str());
    EXPECT_EQ(std::strlen(gOptions.logfile), 125u);
    ParseOptionLine("/f10=run this very long command line that goes on and on");
    // The command is cut to 39 characters. Checking the first function key as well shows that /f10
    // is not taken for /f1 followed by a 0.
    EXPECT_STREQ(gOptions.fkeys[9], "run this very long command line that go");
    EXPECT_STREQ(gOptions.fkeys[0], "run f1.ctl");
}

TEST_F(OptionsTest, UserToolLinesAppendWithinTheFamilysToolsAndTheList)
{
    ParseOptionLine("/device=KORV");
    SetOptionDefaults();
    // The number given to /toolcmds is not used as a count: the line empties the list, and the
    // /usertool lines after it fill it again one by one.
    ParseOptionLine("/toolcmds=7");
    EXPECT_EQ(gOptions.userToolCount, 0);
    // KORV accepts tools 0 to 66, so 67 and -1 are dropped, as are the lines with no number or
    // with a letter. The digit in the key is no index either: /usertool9 0 is the third line
    // accepted and lands in entry 2.
    for (const char* line : {"/usertool0 5", "/usertool1 66", "/usertool2 67", "/usertool3 -1", "/usertool4",
                             "/usertool5 x", "/usertool9 0"})
        ParseOptionLine(line);
    ASSERT_EQ(gOptions.userToolCount, 3);
    EXPECT_EQ(gOptions.userTools[0], 5);
    EXPECT_EQ(gOptions.userTools[1], 66);
    EXPECT_EQ(gOptions.userTools[2], 0);
    ParseOptionLine("/toolcmds=0");
    // One line more than the list can hold; the 89th is dropped and the count stays at 88.
    for (int i = 0; i < 89; ++i) ParseOptionLine("/usertool0 2");
    EXPECT_EQ(gOptions.userToolCount, 88);
    // RIVOS offers tools 0 to 60 only.
    ParseOptionLine("/device=RIVOS");
    ParseOptionLine("/toolcmds=0");
    ParseOptionLine("/usertool0 61");
    ParseOptionLine("/usertool0 60");
    ASSERT_EQ(gOptions.userToolCount, 1);
    EXPECT_EQ(gOptions.userTools[0], 60);
}

// Options are given before the defaults step to see which survive it. maximized, invroipix and the
// function key text do, while autoscale goes back to 1.
TEST_F(OptionsTest, DefaultsStepKeepsTheInitialValues)
{
    ParseOptionLine("/maximized=1");
    ParseOptionLine("/autoscale=0");
    ParseOptionLine("/f2=mine");
    ParseOptionLine("/invroipix=1");
    SetOptionDefaults();
    EXPECT_EQ(gOptions.maximized, 1);
    EXPECT_EQ(gOptions.mapTemplate.invroipix, 1);
    EXPECT_STREQ(gOptions.fkeys[1], "mine");
    EXPECT_EQ(gOptions.autoscale, 1);
    EXPECT_EQ(gOptions.maxiter, 40);
    EXPECT_EQ(gOptions.confirmstart, 1);
    EXPECT_EQ(gOptions.userToolCount, 24);
    EXPECT_EQ(gOptions.userTools[0], 0);
    EXPECT_EQ(gOptions.userTools[1], 2);
    // The default list leaves out tool 1, so the entries checked after the first hold their index
    // plus one. The array is filled well past the 24 entries in use, here as far as entry 65.
    EXPECT_EQ(gOptions.userTools[65], 66);
    EXPECT_EQ(gOptions.mapTemplate.width, 128);
    EXPECT_EQ(gOptions.mapTemplate.height, 128);
    EXPECT_EQ(gOptions.isoTemplate.style, 65u);
    EXPECT_DOUBLE_EQ(gOptions.isoTemplate.tilt, 35.0);
    EXPECT_STREQ(gOptions.logfile, "DATA.TXT");
    EXPECT_EQ(gOptions.lfoptions, 0xff);
    EXPECT_EQ(gOptions.maxvalscope, 65535);
}

TEST_F(OptionsTest, AWrittenFileReadsBackToTheSameOptionSet)
{
    ScopedWorkDir dir("opt_roundtrip");
    ParseOptionLine("/device=KORV");
    SetOptionDefaults();
    // A different value in every key the writer writes.
    int32_t n = 100;
    // The rising number gives each key its own value, so two keys that were swapped in writing or
    // reading would show up. Entries without a field accessor have no number to set; the texts and
    // the tool list are filled by hand below.
    for (int i = 0; i < kOptionKeyCount; ++i)
        if (kOptionKeys[i].field) *kOptionKeys[i].field(gOptions) = n++;
    std::snprintf(gOptions.logfile, sizeof gOptions.logfile, "c:\\logs\\fit.txt");
    for (int k = 0; k < kFunctionKeys; ++k) std::snprintf(gOptions.fkeys[k], kFunctionKeyBytes, "exec %d", k * 7);
    gOptions.userToolCount = 5;
    const int32_t tools[5] = {0, 1, 66, 23, 2};
    std::memcpy(gOptions.userTools, tools, sizeof tools);
    const ClientOptions written = gOptions;
    ASSERT_TRUE(SaveOptionFile("ROUND.CFG"));

    // The saved file has no /device line, so the family has to be chosen again before loading. The
    // /usertool lines are checked against the tools of that family.
    ResetDisplayState();
    ParseOptionLine("/device=KORV");
    SetOptionDefaults();
    LoadOptionFile("ROUND.CFG");
    for (int i = 0; i < kOptionKeyCount; ++i) {
        const OptionKey& k = kOptionKeys[i];
        if (!k.field) continue;
        // The accessor needs a set it may modify, so it gets a copy of the const snapshot.
        ClientOptions w = written;
        EXPECT_EQ(*k.field(gOptions), *k.field(w)) << k.key;
    }
    EXPECT_STREQ(gOptions.logfile, written.logfile);
    for (int k = 0; k < kFunctionKeys; ++k) EXPECT_STREQ(gOptions.fkeys[k], written.fkeys[k]);
    ASSERT_EQ(gOptions.userToolCount, 5);
    EXPECT_EQ(0, std::memcmp(gOptions.userTools, tools, sizeof tools));
}

TEST_F(OptionsTest, TheDefaultFileStartsWithMaxiterAndEndsWithTheToolList)
{
    ScopedWorkDir dir("opt_default");
    ParseOptionLine("/device=KORV");
    SetOptionDefaults();
    ASSERT_TRUE(SaveOptionFile("VORLIX.CFG"));
    std::string text = dir.Read("VORLIX.CFG");
    // Text mode on Windows writes CR LF; the lines are the same.
    std::string lines;
    for (char c : text)
        if (c != '\r') lines += c;
    // rfind with position 0 can match only at the very start, which makes this a test of the first
    // lines of the file.
    EXPECT_EQ(lines.rfind("/maxiter=40\n/maximized=0\n/confirmstart=1\n/metrics.x=15\n", 0), 0u);
    EXPECT_NE(lines.find("\n/FrameStyle=1\n/FramexDepth=1\n/FrameyDepth=1\n/xbGrid=0\n"), std::string::npos);
    EXPECT_NE(lines.find("\n/lfoptions=ff\n/logfile=DATA.TXT\n/f1=run f1.ctl\n"), std::string::npos);
    EXPECT_NE(lines.find("\n/f12=run f12.ctl\n/toolcmds=24\n/usertool0 0\n/usertool1 2\n"), std::string::npos);
    // The tail compared is 15 characters long, line feed included. Numbering starts at 0, so the
    // last of 24 tools is number 23.
    EXPECT_EQ(lines.substr(lines.size() - 15), "/usertool23 24\n");
    EXPECT_EQ(lines.find("/device"), std::string::npos);
    // The first and the last occurrence are the same, so the key is written just once.
    EXPECT_EQ(lines.find("/maxiter"), lines.rfind("/maxiter"));
}

TEST_F(OptionsTest, OptionFileLinesAreCutAndTheLastOneNeedsALineFeed)
{
    ScopedWorkDir dir("opt_lines");
    SetOptionDefaults();
    // 300 characters: the first 255 form one line, the other 45 (a key) another.
    std::string line = "/logfile=" + std::string(246, 'a') + "/fontsize=20" + std::string(33, ' ');
    // The key and 246 letters make up the first 255 characters, so /fontsize starts exactly where
    // the next piece begins. With any other length the key would be split and fontsize would not
    // be read.
    ASSERT_EQ(line.size(), 300u);
    dir.Write("A.CFG", line + "\n/statusbox=2\r/toolbar=0\n/threshold=9");
    LoadOptionFile("A.CFG");
    EXPECT_EQ(gOptions.fontsize, 20);
    EXPECT_EQ(std::strlen(gOptions.logfile), 125u);
    EXPECT_EQ(gOptions.statusbox, 2);
    EXPECT_EQ(gOptions.toolbar, 1);  // after a carriage return the line is not seen
    EXPECT_EQ(gOptions.threshold, 1); // no line feed: not applied
    EXPECT_EQ(std::string(gOptions.startDir), dir.path());
}

TEST_F(OptionsTest, StartupReadsTheFilesTheCommandLineAsks)
{
    ScopedWorkDir dir("opt_start");
    dir.Write("VORLIX.INI", "/updaterate=300\n/fontsize=12\n");
    dir.Write("VORLIX.CFG", "/fontsize=14\n");
    // Both files set fontsize, and 14 shows that VORLIX.CFG is applied after VORLIX.INI. An
    // updaterate of 300 can come only from the INI.
    InitOptions("");
    EXPECT_EQ(gOptions.family, FamilyNubis);
    EXPECT_EQ(gOptions.updaterate, 300);
    EXPECT_EQ(gOptions.fontsize, 14);
    EXPECT_EQ(gOptions.firstChannel, 2);

    // The two files stay in the directory through the resets, so the cases below differ only in
    // their command line.
    ResetDisplayState();
    InitOptions("/device=KORV");
    EXPECT_EQ(gOptions.family, FamilyKorv);
    EXPECT_EQ(gOptions.updaterate, 2000); // VORLIX.INI is not read
    EXPECT_EQ(gOptions.fontsize, 14);

    // A command-line option other than the initial ones has no effect.
    ResetDisplayState();
    InitOptions("/autoscale=0");
    // Neither file mentions autoscale, so the 1 comes from the defaults step, which overrides the
    // command line here. maximized in the next case is left alone by that step and keeps its
    // value.
    EXPECT_EQ(gOptions.autoscale, 1);
    ResetDisplayState();
    InitOptions("/maximized=1");
    EXPECT_EQ(gOptions.maximized, 1);
    EXPECT_EQ(gOptions.family, FamilyLum3);
    EXPECT_STREQ(gOptions.dataLibrary, "");
}

TEST_F(OptionsTest, CommentLabelsTakeWholeLinesBeforeTheEnd)
{
    ScopedWorkDir dir("opt_comments");
    // No COMMENT.TXT has been written yet, so the built-in labels are expected.
    LoadCommentLabels("COMMENT.TXT");
    EXPECT_STREQ(gOptions.commentLabels[0], "Starttime:");
    EXPECT_STREQ(gOptions.commentLabels[8], "Detektor:");
    EXPECT_STREQ(gOptions.commentLabels[12], "(more):");

    // Both line endings are accepted and neither ends up in the label. Five lines replace labels 0
    // to 4, and label 5 keeps its built-in text.
    dir.Write("COMMENT.TXT", "One\r\nTwo\nThree\nFour\nFive\n");
    LoadCommentLabels("COMMENT.TXT");
    EXPECT_STREQ(gOptions.commentLabels[0], "One");
    EXPECT_STREQ(gOptions.commentLabels[4], "Five");
    EXPECT_STREQ(gOptions.commentLabels[5], "Amount:");

    const std::string seventy(70, 'x');
    dir.Write("COMMENT.TXT", seventy + "\nlast without line feed");
    LoadCommentLabels("COMMENT.TXT");
    // A label takes at most 59 characters, and the other 11 of the 70 become the next label. The
    // unfinished last line is not used. Entry 2 held "Three" after the load before, so "Sample:"
    // shows that each load starts again from the built-in labels.
    EXPECT_EQ(std::string(gOptions.commentLabels[0]), std::string(59, 'x'));
    EXPECT_EQ(std::string(gOptions.commentLabels[1]), std::string(11, 'x'));
    EXPECT_STREQ(gOptions.commentLabels[2], "Sample:");
}

TEST_F(OptionsTest, DeviceIniSetsTheFamilysSettings)
{
    ScopedWorkDir dir("opt_ini");
    ParseOptionLine("/device=KORV");
    ReadDeviceIni();
    EXPECT_EQ(gOptions.adcnum, 1);
    EXPECT_EQ(gOptions.systems, 1);
    EXPECT_EQ(gOptions.replver, 1);
    // Keys match without regard to case and blanks after the equals sign are skipped. The section
    // line and the range key change none of the three settings.
    dir.Write("KORV.INI", "[KORV]\nADCNUM=16\nsystems= 3\nreplver=zero\nrange=4096\nreplver=0");
    ReadDeviceIni();
    EXPECT_EQ(gOptions.adcnum, 16);
    EXPECT_EQ(gOptions.systems, 3);
    EXPECT_EQ(gOptions.replver, 1); // a non-number, and a last line without line feed
    // The 16 and 3 read for KORV do not carry over: each read first puts in the defaults of the
    // current family.
    ParseOptionLine("/device=NUBIS");
    ReadDeviceIni();
    EXPECT_EQ(gOptions.adcnum, 4);
    EXPECT_EQ(gOptions.systems, 4);
    // A family outside the table keeps LUM3's defaults.
    gOptions.family = 9;
    ReadDeviceIni();
    EXPECT_EQ(gOptions.adcnum, 4);
    EXPECT_EQ(gOptions.systems, 1);
    EXPECT_EQ(gOptions.replver, 0);
}

TEST_F(OptionsTest, FrameNamesFollowTheFamily)
{
    char text[80];
    // The class name takes the device text as it was typed, in lower case here. RIVOS gets the
    // plain name without a suffix.
    FrameClassName(FamilyKorv, "korv", text, sizeof text);
    EXPECT_STREQ(text, "zekframe-korv");
    FrameClassName(FamilyRivos, "RIVOS", text, sizeof text);
    EXPECT_STREQ(text, "zekframe");
    FrameTitle(FamilyKorv, "VORLIX", "KORV", text, sizeof text);
    EXPECT_STREQ(text, "VORLIX - KORV");
    FrameTitle(FamilyLum3, "VORLIX", "LUM3", text, sizeof text);
    EXPECT_STREQ(text, "VORLIX");
    // For KORV a second argument of 1 adds the final R, and a third argument of 2 selects the 4JIB
    // menu. RIVOS gets 4JIB even with a third argument of 1.
    EXPECT_STREQ(FrameMenuName(FamilyKorv, 1, 1), "IDMWEPR");
    EXPECT_STREQ(FrameMenuName(FamilyKorv, 1, 2), "IDM4JIBR");
    EXPECT_STREQ(FrameMenuName(FamilyKorv, 0, 1), "IDMWEP");
    EXPECT_STREQ(FrameMenuName(FamilyRivos, 0, 1), "IDM4JIB");
    // The family's name fills the %s and the number the %d, so the format must hold both in this
    // order.
    SectionName(text, sizeof text, "%s_S0_%d", FamilyKorv, 12);
    EXPECT_STREQ(text, "KORV_S0_12");
}

} // namespace
