// Names of data, LUM and list files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Doubles.h"
#include "FakeRovud.h"
#include "FileNames.h"
#include "Settings.h"
#include "Shell.h"
#include "ShellState.h"

namespace {

// Checks through expected strings how file names get their run number, extension and module
// letter, and how a settings name is shortened. The table tests pass each name through a copy in a
// local buffer, because the functions under test rewrite the name in place. Results also come back
// through globals such as RunNumber, LumIncDone and NameIsSettingsFile, so the fixture resets
// these before each test, and loops reset again what one case could hand to the next.
struct NameCase {
    const char* name;
    // 1 raises the number, 0 writes it as it stands, -1 leaves the digits alone.
    int mode;
    int kind;
    int autoinc;
    // Matters in the table for fmt 0 of spectrum names: 1 gives .asc, 0 gives .qd.
    int sephead;
    int fmt;
    const char* expected;
    // Expected RunNumber, which can differ from the digits in the name: with autoinc 0,
    // "run12.asc" keeps its 12 while RunNumber becomes 13.
    int runNumber;
};

DatSetting Record(int autoinc, int sephead, int fmt)
{
    DatSetting d{};
    d.autoinc = autoinc;
    d.sephead = sephead;
    d.fmt = fmt;
    return d;
}

// size is the limit the function is told, not the real 256 bytes, so the length check can be tried
// without coming near the end of the buffer.
std::string Make(const char* name, int mode, int kind, const DatSetting& d, int size = 100)
{
    char buffer[256] = {};
    // strncpy adds no terminator when it fills its count; the last byte, left zero, ends the
    // string.
    std::strncpy(buffer, name, sizeof buffer - 1);
    MakeAutoIncName(buffer, mode, kind, d, size);
    return buffer;
}

class FileNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LumIncDone = 0;
        NameIsSettingsFile = 0;
        // No case expects -1, so the first one passes only if the call really stores a number.
        RunNumber = -1;
        gShell.hStatusDlg = nullptr;
        gDat = DatSetting{};
        DoubleLog().clear();
    }
};

TEST_F(FileNamesTest, MakeAutoIncName)
{
    const NameCase cases[] = {
        {"TEST", 0, 1, 1, 0, 1, "TEST000.lum", 0},
        {"TEST", 0, 1, 0, 0, 1, "TEST.lum", 0},
        {"run12.asc", 1, 0, 1, 1, 0, "run013.asc", 13},
        {"run12.asc", -1, 0, 1, 1, 0, "run12.asc", 12},   // extension renewed only
        {"run12.asc", 1, 0, 0, 1, 0, "run12.asc", 13},    // raised, but the name keeps its digits
        {"A1", 0, 0, 1, 0, 0, "A1000.qd", 1000},           // short names read "000" first
        {"specA1.asc", 0, 0, 1, 1, 0, "specA001.asc", 1},
        {"specA1.asc", 1, 0, 1, 1, 0, "specA002.asc", 2},
        {"run999999.dat", 1, 0, 1, 1, 1, "run1000000.dat", 1000000},
        {"run1000000.dat", 1, 0, 1, 1, 1, "run001.dat", 1}, // six digits read, the seventh dropped
        {"run7.x", 0, 0, 1, 1, 2, "run007.csv", 7},
        {"run7.x", 0, 0, 1, 1, 3, "run007.ASC", 7},
        {"run7.x", 0, 0, 1, 1, 9, "run007.", 7},          // no extension for other formats
        {"run7.x", 1, 2, 1, 0, 0, "run008.qd", 8},         // another kind: named like a spectrum
        {"run12345.x", 0, 0, 1, 1, 0, "run12345.asc", 12345},
        {"C:\\data.v2\\run5", 0, 1, 1, 0, 0, "C:\\data.v2\\run005.lum", 5}, // a dotted folder
        {"C:\\data.v2\\run5.lum", -1, 1, 1, 0, 0, "C:\\data.v2\\run5.lum", 5},
    };
    for (const NameCase& c : cases) {
        LumIncDone = 0;
        EXPECT_EQ(Make(c.name, c.mode, c.kind, Record(c.autoinc, c.sephead, c.fmt)), c.expected) << c.name;
        EXPECT_EQ(RunNumber, c.runNumber) << c.name;
        EXPECT_EQ(NameIsSettingsFile, 0u) << c.name;
    }
}

TEST_F(FileNamesTest, SettingsAndControlFilesAreLeftUntouched)
{
    for (const char* name : {"setup.CTL", "run.set", "x.Settings"}) {
        // Cleared per name, so that each extension has to set the flag itself.
        NameIsSettingsFile = 0;
        EXPECT_EQ(Make(name, 1, 1, Record(1, 0, 0)), name);
        EXPECT_EQ(NameIsSettingsFile, 1u) << name;
    }
}

TEST_F(FileNamesTest, NameTooLongForItsBufferIsReportedAndKept)
{
    // With a size of 100 the limit lies between 90 and 91: 90 characters plus "000.asc" make 97,
    // or 98 bytes with the terminator.
    const std::string name(91, 'x');
    EXPECT_EQ(Make(name.c_str(), 1, 0, Record(1, 1, 0), 100), name);
    const auto& log = DoubleLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "SendFrameCommand 1090 0"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "ShowWaitInfo Please use a shorter filename! 3000"), log.end());
    // Ninety characters still fit.
    EXPECT_EQ(Make(std::string(90, 'x').c_str(), 0, 0, Record(1, 1, 0), 100), std::string(90, 'x') + "000.asc");
}

TEST_F(FileNamesTest, LumNameIsRaisedOncePerStart)
{
    const DatSetting d = Record(1, 1, 0);
    char lum[256] = "TEST000.lum";
    char specA[100] = "specA1.asc";
    char specB[100] = "specB1.asc";
    // Two modules of one system start together.
    for (int module = 0; module < 2; ++module) {
        // Both modules pass the same list name: the first call makes 001 of 000 and sets
        // LumIncDone, the second finds the flag set and leaves 001. The spectrum names are raised
        // regardless of the flag.
        MakeAutoIncName(lum, 1, 1, d, sizeof lum);
        MakeAutoIncName(module == 0 ? specA : specB, 1, 0, d, 100);
    }
    EXPECT_STREQ(lum, "TEST001.lum");
    EXPECT_EQ(LumIncDone, 1u);
    EXPECT_STREQ(specA, "specA002.asc");
    EXPECT_STREQ(specB, "specB002.asc");
    // The next start clears the flag.
    LumIncDone = 0;
    MakeAutoIncName(lum, 1, 1, d, sizeof lum);
    EXPECT_STREQ(lum, "TEST002.lum");
    // With auto-increment off the flag is never set.
    LumIncDone = 0;
    MakeAutoIncName(lum, 1, 1, Record(0, 0, 0), sizeof lum);
    EXPECT_EQ(LumIncDone, 0u);
}

TEST_F(FileNamesTest, LumNameIsShownAndPublished)
{
    FakeRovud& fake = InstallFakeRovud();
    int dialog;
    // The address only serves as a non-null handle.
    gShell.hStatusDlg = &dialog;
    char lum[256] = "TEST";
    MakeAutoIncName(lum, 0, 1, Record(0, 0, 0), sizeof lum);
    char spec[100] = "specA1.asc";
    MakeAutoIncName(spec, 0, 0, Record(0, 0, 0), sizeof spec);
    // Whole vectors are compared after two calls, so a spectrum name that was published or shown
    // as well would add an entry and fail.
    EXPECT_EQ(fake.calls, std::vector<std::string>{"StoreDatSetting"});
    EXPECT_EQ(DoubleLog(), std::vector<std::string>{"EnableStatusControls 0"});
    // The handle points to a local, so it must be cleared before the test returns; an ASSERT above
    // would skip this on failure.
    gShell.hStatusDlg = nullptr;
    RemoveFakeRovud();
}

// The letter goes before the trailing digits and the extension is dropped. With autoinc the number
// is rewritten with at least three digits, so "run12.lum" with B gives "runB012"; without it the
// digits stay as typed. The result is read from the last six digits at most: 1234567 returns
// 234567.
TEST_F(FileNamesTest, InsertSystemLetter)
{
    struct Case {
        const char* name;
        const char* letter;
        int autoinc;
        const char* expected;
        int run;
    } cases[] = {
        {"TEST005", "A", 1, "TESTA005", 5},
        {"TEST005", "A", 0, "TESTA005", 5},
        {"RUN001.lum", "A", 0, "RUNA001", 1},
        {"RUN002.lum", "B", 0, "RUNB002", 2},
        {"run7", "A", 0, "runA7", 7},
        {"DATA1234567", "C", 0, "DATAC1234567", 234567},
        {"run", "A", 0, "runA", 0},
        {"spectrum", "B", 0, "spectrumB", 0},
        {"run12.lum", "B", 1, "runB012", 12},
        {"C:\\d.1\\run", "C", 1, "C:\\d.1\\runC000", 0},
    };
    for (const Case& c : cases) {
        gDat.autoinc = c.autoinc;
        // The name grows in place and the function is given no size, so the buffer needs room to
        // spare.
        char name[1024] = {};
        std::strcpy(name, c.name);
        EXPECT_EQ(InsertSystemLetter(name, c.letter), c.run) << c.name;
        EXPECT_STREQ(name, c.expected);
    }
}

// The search runs back from the '.' and passes over other letters: in "runAB.lum" it skips B and
// takes out A.
TEST_F(FileNamesTest, RemoveModuleLetter)
{
    struct Case {
        const char* name;
        char letter;
        int removed;
        const char* expected;
    } cases[] = {
        {"runAB.lum", 'A', 1, "runB.lum"},
        {"ABC", 'A', 0, "ABC"},                  // no '.'
        {"A.lum", 'A', 0, "A.lum"},              // the first character stays
        {"AxA.lum", 'A', 1, "Ax.lum"},           // the one nearest the '.'
        {"C:\\A\\runB.set", 'A', 0, "C:\\A\\runB.set"}, // never in a folder name
    };
    for (const Case& c : cases) {
        char name[64] = {};
        std::strcpy(name, c.name);
        EXPECT_EQ(RemoveModuleLetter(name, c.letter), c.removed) << c.name;
        EXPECT_STREQ(name, c.expected);
    }
}

TEST_F(FileNamesTest, ShortNameAndRestoredLumName)
{
    // The short name starts after the last separator, be it a backslash, a slash or the colon of a
    // drive, also where they are mixed.
    for (const char* name : {"C:\\runs\\VEROR.set", "C:/runs/VEROR.set", "runs\\x/VEROR.set", "C:VEROR.set", "VEROR.set"}) {
        SetSettingsShortName(name);
        EXPECT_STREQ(SettingsShortName, "VEROR.set") << name;
    }
    const std::string longName(300, 'n');
    SetSettingsShortName(longName.c_str());
    // Building a string reads up to the terminator, so this also shows that the cut name is ended
    // after 250 characters.
    EXPECT_EQ(std::string(SettingsShortName), std::string(250, 'n'));

    std::strcpy(SavedLumName, "KEEP");
    std::strcpy(gDat.lumname, "setup.ctl");
    LumRestorePending = 1;
    RestoreLumFileName();
    EXPECT_STREQ(gDat.lumname, "KEEP");
    EXPECT_EQ(LumRestorePending, 0u);
}

} // namespace
