// "LUMNEARCONTROL" in process, with the recording doubles: the command slot and the reply area
// of spectrum 0's text section, every code, and references from another process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <vector>
#include <string>

#include "CommandFixture.h"
#include "Doubles.h"
#include "FakeProi.h"
#include "FakeSettingsPlatform.h"
#include "ControlLanguage.h"
#include "Interpreter.h"
#include "Operations.h"
#include "ProiLib.h"
#include "Settings.h"
#include "ShellState.h"
#include "SpectrumMemory.h"

namespace {

class NearControlTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        SetSlot("");
        SetReply("untouched");
    }
    static SpectrumTexts& Texts() { return *SpecTexts(0); }
    static void SetSlot(const std::string& line)
    {
        std::memset(Texts().cmdline, 0, sizeof Texts().cmdline);
        std::memcpy(Texts().cmdline, line.data(), std::min(line.size(), sizeof Texts().cmdline));
    }
    static void SetReply(const char* text) { std::strcpy(Texts().reply, text); }
    static std::string Reply() { return Texts().reply; }
    static intptr_t Near(uint32_t code, intptr_t lParam = 1) { return HandleNearControl(nullptr, code, lParam); }
};

} // namespace

TEST_F(NearControlTest, ACommandLineRunsForTheSelectionWithTheReplyArea)
{
    gShell.CurrentSelection = 2;
    SetSlot("start");
    EXPECT_EQ(Near(1123, 0), 1);
    EXPECT_EQ(Reply(), "OK");
    // The status of the spectrum is published; no 162 from the handler itself.
    EXPECT_TRUE(CallsInOrder({Posted(109), "StoreStatusData 2"}));
    EXPECT_FALSE(Called(Broadcast(162)));

    // The reply area runs to the section's end: a report gets all of it (four modules of
    // eight active inputs report more than 1024 bytes).
    SetModules(4);
    SetSlot("?");
    Near(777);
    EXPECT_GT(Reply().size(), 1024u);
    EXPECT_EQ(Reply().substr(0, 3), "A #");
    SetModules(1);
    // Codes 1124..1126 run the line for spectrum 1, 2, 3.
    SetSlot("savedat");
    Near(1126);
    EXPECT_TRUE(Called(Sent(151, 3)));
}

TEST_F(NearControlTest, ASettingsLineIsAppliedPublishedAndAnsweredWhenAsked)
{
    gIni.devices = 2;
    SetSlot("range=1024");
    EXPECT_EQ(Near(1124, 1), 1);
    EXPECT_EQ(Reply(), "OK");
    EXPECT_EQ(gSetting[1].range, 1024u);
    EXPECT_EQ(rovud->published[1].range, 1024u);
    EXPECT_EQ(gShell.CurrentSelection, 1);
    EXPECT_TRUE(CallsInOrder({"StoreStatusData 1"}));
    EXPECT_EQ(CallsStartingWith("StoreTAVSetting").size(), 2u);
    // lParam 0: applied without an answer; the area is cleared all the same.
    SetSlot("roimin=5");
    EXPECT_EQ(Near(1125, 0), 1);
    EXPECT_EQ(gSetting[2].roimin, 5);
    EXPECT_EQ(Reply(), "");
}

// A settings line is made effective as a control file's lines are: a layout change is finished
// with 139 (sent) and the settings are published (162); a line that changes nothing publishes
// nothing.
TEST_F(NearControlTest, ALayoutChangeIsFinishedWith139And162)
{
    gSetting[0].range = 4096;
    AllocSpectra();
    gSections.LayoutChanged = 0;
    DoubleLog().clear();
    SetSlot("range=8192");
    Near(1123);
    EXPECT_TRUE(CallsInOrder({"SendStatusToFrame 160", "SendStatusToAll 139", Broadcast(162)}));
    EXPECT_EQ(gSections.LayoutChanged.load(), 0u);
    DoubleLog().clear();
    Near(1123);
    EXPECT_FALSE(Called(Broadcast(162)));
}

// A scaler line reaches the ratemeter as a settings file's would: the scaler settings published
// and the ratemeter told to read them again (its view follows "scratemeter=").
TEST_F(NearControlTest, AScalerLineReachesTheRatemeter)
{
    gShell.ScalerModuleCount = 1;
    gFakeRatemeterShown = true;
    gScSetting[0].scratemeter = 1;
    DoubleLog().clear();
    SetSlot("scratemeter=0");
    EXPECT_EQ(Near(777), 1);
    EXPECT_EQ(Reply(), "OK");
    EXPECT_EQ(rovud->sc[0].scratemeter, 0u);
    EXPECT_TRUE(Called("SendRatemeterCommand 1"));
    // A line that changes nothing tells the ratemeter nothing.
    DoubleLog().clear();
    EXPECT_EQ(Near(777), 1);
    EXPECT_FALSE(Called("SendRatemeterCommand 1"));
}

TEST_F(NearControlTest, EmptyLinesAndUnknownCodesLeaveEverything)
{
    // 777 with an empty slot ends before the reply area is touched.
    EXPECT_EQ(Near(777), 0);
    EXPECT_EQ(Reply(), "untouched");
    for (uint32_t code : {0u, 776u, 999u, 1127u, 1140u, 0xFFFFu}) {
        EXPECT_EQ(Near(code), 0) << code;
        EXPECT_EQ(Reply(), "untouched") << code;
    }
    EXPECT_TRUE(Calls().empty());
    // An empty line for 1123: the area is cleared, nothing runs.
    EXPECT_EQ(Near(1123), 0);
    EXPECT_EQ(Reply(), "");
    EXPECT_TRUE(Calls().empty());
    // Only the low 16 bits of the code count.
    SetSlot("Sversion");
    EXPECT_EQ(Near(0x10000 | 777), 1);
    EXPECT_EQ(Reply(), "1.235");
}

// The slot is another process's: a line without its terminator is taken to 79 characters.
TEST_F(NearControlTest, AnUnterminatedSlotIsCutAt79Characters)
{
    SetSlot("waitinfo 1000 " + std::string(66, 'a')); // 80 bytes, no zero
    std::memset(Texts().cmlin11, 'b', sizeof Texts().cmlin11);
    EXPECT_EQ(Near(777), 1);
    EXPECT_TRUE(Called("ShowWaitInfo " + std::string(65, 'a') + " 1000"));
}

TEST_F(NearControlTest, DigitalOutputOfModuleA)
{
    BindLoggingModules(1);
    LoggingModulesAnswer = 0x33; // the input byte
    EXPECT_EQ(Near(1137, 0x7FF5A), 0x33);
    EXPECT_EQ(gTav[0].digval, 0x5Au);
    EXPECT_TRUE(Called("WriteRegister 0 8024 ff5a"));
    UnbindLoggingModules();
}

TEST_F(NearControlTest, FindsANamedRoiWithinTwentyCharacters)
{
    gSetting[2].roicount = 3;
    std::strcpy(gSections.roinameview[2]->name[2], "third");
    SetSlot("third");
    EXPECT_EQ(Near(1139), 2 | (3 << 16));
    std::strcpy(gSections.roinameview[2]->name[1], "twenty-characters-xy");
    SetSlot("twenty-characters-xy and more");
    EXPECT_EQ(Near(1139), 2 | (2 << 16));
    // A shaped ROI of a derived spectrum, when the ROI library is there.
    SetSlot("nobody");
    gSetting[9].active = KindMap;
    std::strcpy(gSections.roinameview[9]->name[kProiNameBase + 1], "nobody");
    EXPECT_EQ(Near(1139), 0);
    UseFakeProi();
    gFakeProis.push_back({9, 1001, 3, {0, 0, 1, 1}, {1}, 5});
    EXPECT_EQ(Near(1139), 5 | (1001 << 16));
}

// References of 1141 and 1301 come from any process: a spectrum beyond the 64 records, or not
// in use, gives 0 and reaches neither the sum nor the deletion.
TEST_F(NearControlTest, RoiReferencesAreCheckedBeforeUse)
{
    gSetting[3].active = 0;
    const struct {
        int64_t reference;
        bool good;
    } cases[] = {
        {(1 << 16) | 2, true},        // ROI 1 of spectrum 2
        {(99 << 16) | 63, false},     // spectrum 63 is not in use
        {(1 << 16) | 64, false},      // beyond the records
        {(1 << 16) | 0xFFFF, false},
        {(2 << 16) | 3, false},       // spectrum 3 switched off
        {2, false},                   // no ROI number
        {(100LL << 16) | 7, true},    // shaped ROI 100: spectrum 0
        {(6500LL << 16) | 7, false},  // shaped ROI of spectrum 64
        {(400LL << 16) | 7, false},   // shaped ROI of spectrum 3
        {-1, false},
    };
    // Spectra 0 and 2 have counts; spectrum 2 two ROIs, spectrum 0 two shaped ROIs.
    ASSERT_EQ(MapSpectrumMemory(0), 1);
    ASSERT_EQ(MapSpectrumMemory(2), 1);
    UseFakeProi();
    for (const auto& c : cases) {
        for (uint32_t code : {1141u, 1301u}) {
            gSetting[2].roicount = 2;
            SpecRois(2)->pair[0] = RoiPair{0, 4};
            gFakeProis = {{0, 100, 3, {0, 0, 3, 0}, {1}, 7}, {0, 101, 3, {0, 0, 3, 0}, {1}, 8}};
            SpecValues(2)[8] = SpecValues(0)[8] = 0;
            const intptr_t r = Near(code, static_cast<intptr_t>(c.reference));
            EXPECT_EQ(r != 0, c.good) << code << " " << c.reference;
            if (code == 1141 && c.good) {
                EXPECT_EQ(SpecValues(c.reference == 7 + (100 << 16) ? 0 : 2)[8], 4.0);
            }
        }
    }
}

// A command that runs a modal loop lets another request in; the outer one keeps its own line,
// index and reply position.
TEST_F(NearControlTest, ANestedRequestDoesNotSpoilTheOuterOne)
{
    static intptr_t inner;
    ShowWaitInfoHook = [](int, const char*) {
        SetSlot("Sversion");
        inner = HandleNearControl(nullptr, 1126, 0);
    };
    SetSlot("waitinfo 100 " + std::string(10, 'x'));
    EXPECT_EQ(Near(1124), 1);
    EXPECT_EQ(inner, 1);
    EXPECT_TRUE(CallsInOrder({"ShowWaitInfo " + std::string(9, 'x') + " 100", "StoreStatusData 3", "StoreStatusData 1"}));
    EXPECT_EQ(Reply(), "OK");
}

// While another operation's question or message holds the server, every line of the control
// language that would change the run, the spectra, their layout or the settings is refused at
// once ("failed"; its sender waits for the reply and cannot wait for that operation), and
// nothing of it runs; a report is answered.
TEST_F(NearControlTest, InsideAnotherOperationEveryLineThatChangesSomethingIsRefused)
{
    static const std::set<std::string> kReports = {"senddat ", "?",        "RROI(",    "sendkey ", "PROI(",
                                                   "sendfile ", "sendconf ", "Sversion", "Fversion", "fwid",
                                                   "reep",     "rx",       "r",        "beep "};
    size_t count = 0;
    const ControlKeyword* rows = ControlKeywords(count);
    std::vector<std::string> lines = {"range=2048", "lumname=X.lum"};
    for (size_t i = 0; i < count; ++i) lines.push_back(std::string(rows[i].keyword) + (kReports.count(rows[i].keyword) ? "" : "1"));
    OperationScope question;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const ControlKeyword* row = MatchControlKeyword(line.c_str());
        const bool report = row && kReports.count(row->keyword) && line.find('=') == std::string::npos;
        DoubleLog().clear();
        SetSlot(line);
        SetReply("untouched");
        const intptr_t result = Near(777);
        if (report) {
            EXPECT_NE(Reply(), "failed\n");
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(Reply(), "failed\n");
            EXPECT_TRUE(DoubleLog().empty()) << DoubleLog().front();
        }
    }
    EXPECT_EQ(gSetting[0].range, gSetting[1].range) << "no range changed";
    // "sendconf " answered: the module's settings it listed go.
    std::remove("tempcnf0.cnf");
}
