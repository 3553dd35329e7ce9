// korvscal.exe run as the server runs it: the test creates the counter blocks, stores the
// records in a data-exchange store of its own, starts the program, writes counter words, sends
// the server's commands and reads the views back across the process boundary.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Messages.h"
#include "ScalerIds.h"
#include "ScalerTestServer_win.h"
#include "SpectrumSections.h"

namespace {

// The ratemeter shows whichever module is chosen in this first block of controls, so its tests
// read module B's values through kBlockA too; the status view has one block for each module.
const ScalerBlockIds& kBlockA = kScalerBlockIds[0];
const RatemeterBarIds (&kBar)[4] = kRatemeterBarIds;

// SIZE has no comparison of its own. The tests use this one inside EXPECT_TRUE, because the
// templates behind EXPECT_EQ would not find an operator that stands in this unnamed namespace.
bool operator==(SIZE a, SIZE b) { return a.cx == b.cx && a.cy == b.cy; }

// Polls a control until it shows `text` (the program's own timer refreshes it).
bool WaitText(const ScalerTestServer& s, int control, const std::string& text, DWORD ms = 5000)
{
    const DWORD end = GetTickCount() + ms;
    while (s.Text(control) != text) {
        // The signed difference keeps the limit right when the tick count wraps round: with end =
        // 0x10 and a current count of 0xFFFFFFF0 it gives 32 ms left, where a plain comparison
        // would take the time as over.
        if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
        Sleep(20);
    }
    return true;
}

// The switch sits in module A's record alone, even with two modules. StoreSettings writes the
// records of all modules, so changes made through Setting before this call are stored with it; a
// running program takes them up at ScalerReread.
void UseRatemeter(ScalerTestServer& s, bool on)
{
    s.Setting(0).scratemeter = on ? 1 : 0;
    s.StoreSettings();
}

// One program runs through all the steps, and each rate is taken against the counts and time of
// the update before it, so the steps can't be reordered or dropped without working out the later
// numbers again.
TEST(ScalerRatemeterTest, ValuesRatesAndBarsOfOneModule)
{
    ScalerTestServer s(1, 1);
    ASSERT_TRUE(s.Ready());
    ScSetting& set = s.Setting(0);
    set.scratemeter = 1;
    set.scpresetena = 1 << 2; // scaler 3 printed unsigned
    std::strcpy(set.scname[0], "Beam");
    // The name fills its field to the last byte, and the text expected below is 60 characters
    // long: the program has to stop at the end of the field instead of looking for a terminator.
    std::memset(set.scname[1], 'N', sizeof set.scname[1]); // no terminator
    s.Info(0).scrmax[1] = 100;
    s.StoreSettings();
    s.StoreInfos();
    ASSERT_TRUE(s.Start());

    EXPECT_FALSE(s.Visible(IDC_RM_MODULE));
    EXPECT_FALSE(s.Visible(IDC_RM_MODULE_LABEL));
    EXPECT_TRUE(s.ClientSize() == s.ViewSize());
    EXPECT_EQ(s.Text(kBlockA.name[0]), "Beam");
    EXPECT_EQ(s.Text(kBlockA.name[1]), std::string(60, 'N'));
    // The bars start on scalers 1 to 4 because the test server's constructor sets scrbar[b] = b.
    for (int b = 0; b < 4; ++b) EXPECT_EQ(s.ComboSelection(kBar[b].combo), b);
    EXPECT_EQ(s.Text(kBar[0].max), "0");
    EXPECT_EQ(s.Text(kBar[1].max), "100");

    // One second of counting; scaler 4 carries an offset, the time a start time.
    s.SetCounter(0, 0, 500);
    s.SetCounter(0, 1, 500);
    s.SetCounter(0, 2, (int64_t{1} << 32) + 5);
    // These words are written singly because SetCounter and SetTime would clear the offsets. The
    // value shown is word plus offset: 234 + 1000 = 1,234 counts, and 1700000001000 -
    // 1700000000000 = 1000 ms, shown as 1.000.
    s.Word(0, 3) = 234;
    s.Word(0, 13) = 1000;
    s.Word(0, ScalerWord::realtime) = 1234;
    s.Word(0, ScalerWord::livetime) = 1200;
    s.Word(0, ScalerWord::clock) = 1700000001000;
    s.Word(0, ScalerWord::clockoffset) = -1700000000000;
    ASSERT_TRUE(s.Command(ScalerTimer));
    EXPECT_EQ(s.Text(kBlockA.value[0]), "500");
    EXPECT_EQ(s.Text(kBlockA.value[2]), "4,294,967,301");
    EXPECT_EQ(s.Text(kBlockA.value[3]), "1,234");
    EXPECT_EQ(s.Text(kBlockA.realtime), "1,234");
    EXPECT_EQ(s.Text(kBlockA.livetime), "1,200");
    EXPECT_EQ(s.Text(kBlockA.time), "1.000");
    EXPECT_EQ(s.Text(kBar[0].rate), "500");
    EXPECT_EQ(s.BarPosition(kBar[0].bar), 50);  // full scale 0: 1000 counts per second
    EXPECT_EQ(s.BarPosition(kBar[1].bar), 100); // 500 of 100
    EXPECT_EQ(s.Text(kBar[2].rate), "4,294,967,301");
    // Scaler 4 has full scale 0 as well, so its 1,234 counts per second go beyond 1000 and the bar
    // stops at 100. Without the offset 234 would give 23.
    EXPECT_EQ(s.BarPosition(kBar[3].bar), 100);

    // While the server rewrites the block nothing changes.
    s.Word(0, ScalerWord::updating) = 1;
    s.SetCounter(0, 0, 9999);
    s.SetTime(0, 2000);
    // The command is still answered while the block is marked; only the refresh is skipped. The
    // skipped update must not become the new starting point either: the next rate is (9999 - 500)
    // counts over the second from 1000 to 2000 ms, which is 9,499.
    ASSERT_TRUE(s.Command(ScalerTimer));
    EXPECT_EQ(s.Text(kBlockA.value[0]), "500");
    EXPECT_EQ(s.Text(kBar[0].rate), "500");
    s.Word(0, ScalerWord::updating) = 0;
    ASSERT_TRUE(s.Command(ScalerTimer));
    EXPECT_EQ(s.Text(kBlockA.value[0]), "9,999");
    EXPECT_EQ(s.Text(kBar[0].rate), "9,499");

    // A counter that went back leaves the rates as they were; the values still follow.
    s.SetCounter(0, 0, 100);
    s.SetTime(0, 3000);
    ASSERT_TRUE(s.Command(ScalerTimer));
    EXPECT_EQ(s.Text(kBlockA.value[0]), "100");
    EXPECT_EQ(s.Text(kBar[0].rate), "9,499");

    // A time of 0 starts the rates afresh.
    s.SetTime(0, 0);
    ASSERT_TRUE(s.Command(ScalerTimer));
    s.SetCounter(0, 0, 150);
    s.SetTime(0, 500);
    ASSERT_TRUE(s.Command(ScalerTimer));
    // After the time of 0 the counts are taken from zero, not from the 100 seen there: 150 counts
    // in 0.5 s are 300 per second, while a difference of 50 would give 100. The bar shows 300 of
    // 1000.
    EXPECT_EQ(s.Text(kBar[0].rate), "300");
    EXPECT_EQ(s.BarPosition(kBar[0].bar), 30);

    // A module that stops shows rate 0 and empty bars while its values still update.
    s.Setting(0).scrunning = 0;
    s.StoreSettings();
    ASSERT_TRUE(s.Command(ScalerReread));
    s.SetCounter(0, 0, 777);
    ASSERT_TRUE(s.Command(ScalerTimer));
    EXPECT_EQ(s.Text(kBlockA.value[0]), "777");
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(s.Text(kBar[b].rate), "0");
        EXPECT_EQ(s.BarPosition(kBar[b].bar), 0);
    }
}

TEST(ScalerRatemeterTest, TheChosenModuleIsShown)
{
    ScalerTestServer s(2, 2);
    ASSERT_TRUE(s.Ready());
    // This clears the bar choices 0 to 3 that the constructor had put in, so that just the values
    // set here differ from zero.
    s.Info(1) = ScInfo{};
    s.Info(1).scrbar[0] = 5;
    s.Info(1).scrbar[1] = 4;
    // A full scale belongs to the scaler, not to the bar: bar 1 shows scaler 6 and therefore takes
    // scrmax[5]. Its 2000 counts in one second then fill half of 4000.
    s.Info(1).scrmax[5] = 4000;
    s.StoreInfos();
    UseRatemeter(s, true);
    s.SetCounter(0, 0, 100);
    s.SetTime(0, 1000);
    s.SetCounter(1, 5, 2000);
    s.SetTime(1, 1000);
    ASSERT_TRUE(s.Start());

    EXPECT_TRUE(s.Visible(IDC_RM_MODULE));
    EXPECT_EQ(s.ComboSelection(IDC_RM_MODULE), 0);
    EXPECT_EQ(s.Text(kBlockA.name[0]), "SCALER A1");
    EXPECT_EQ(s.Text(kBlockA.value[0]), "100");

    // No timer command follows: choosing a module must by itself bring its names, values, bars and
    // rates to the view.
    s.Choose(IDC_RM_MODULE, 1);
    EXPECT_EQ(s.Text(kBlockA.name[0]), "SCALER B1");
    EXPECT_EQ(s.Text(kBlockA.value[5]), "2,000");
    EXPECT_EQ(s.ComboSelection(kBar[0].combo), 5);
    EXPECT_EQ(s.ComboSelection(kBar[1].combo), 4);
    EXPECT_EQ(s.Text(kBar[0].max), "4000");
    EXPECT_EQ(s.Text(kBar[0].rate), "2,000");
    EXPECT_EQ(s.BarPosition(kBar[0].bar), 50);
}

struct StatusCase {
    int modules;
    int blocks; // the server created the blocks of the first ones
};

class ScalerStatusTest : public ::testing::TestWithParam<StatusCase> {};

// The same checks run for each StatusCase. Module m gets (m + 1) * 1000 counts in m + 1 seconds,
// so values and times tell the modules apart while the rate of a running one is 1,000 throughout.
TEST_P(ScalerStatusTest, EveryModuleHasItsBlock)
{
    const StatusCase c = GetParam();
    ScalerTestServer s(c.modules, c.blocks);
    ASSERT_TRUE(s.Ready());
    // Module B is stopped to show that its values still appear while its rate stays 0.
    if (c.modules > 1) s.Setting(1).scrunning = 0;
    s.StoreSettings();
    for (int m = 0; m < c.blocks; ++m) {
        for (int i = 0; i < 6; ++i) s.SetCounter(m, i, (m + 1) * 1000 + i);
        s.Word(m, ScalerWord::realtime) = -5;
        s.Word(m, ScalerWord::livetime) = 4321;
        s.SetTime(m, 1000 * (m + 1));
    }
    ASSERT_TRUE(s.Start());
    ASSERT_NE(s.View(), nullptr);
    EXPECT_TRUE(s.ClientSize() == s.ViewSize());
    // The module chooser exists in the ratemeter only, so its absence shows that the status view
    // is open.
    EXPECT_EQ(GetDlgItem(s.View(), IDC_RM_MODULE), nullptr);
    // The block after the last module must have no controls. With four modules there is no next
    // one to ask for, and the index stays within 0 to 3.
    if (c.modules < 4) {
        EXPECT_EQ(GetDlgItem(s.View(), kScalerBlockIds[c.modules].value[0]), nullptr);
    }

    ASSERT_TRUE(s.Command(ScalerTimer));
    for (int m = 0; m < c.modules; ++m) {
        SCOPED_TRACE(m);
        const ScalerBlockIds& ids = kScalerBlockIds[m];
        EXPECT_EQ(s.Text(ids.name[2]), std::string("SCALER ") + char('A' + m) + "3");
        // A module without a block, such as D in the case of 4 modules and 3 blocks, keeps its
        // names but shows empty texts, not zeros.
        if (m >= c.blocks) {
            EXPECT_EQ(s.Text(ids.value[0]), "");
            EXPECT_EQ(s.Text(ids.time), "");
            continue;
        }
        EXPECT_EQ(s.Text(ids.value[0]), std::to_string(m + 1) + ",000");
        EXPECT_EQ(s.Text(ids.value[5]), std::to_string(m + 1) + ",005");
        EXPECT_EQ(s.Text(ids.realtime), "-5");
        EXPECT_EQ(s.Text(ids.livetime), "4,321");
        EXPECT_EQ(s.Text(ids.time), std::to_string(m + 1) + ".000");
        // The rate of scaler 1 since the view opened; module B is not running.
        EXPECT_EQ(s.Text(ids.rate), m == 1 ? "0" : "1,000");
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, ScalerStatusTest,
                         ::testing::Values(StatusCase{1, 1}, StatusCase{2, 2}, StatusCase{4, 3}),
                         [](const auto& info) {
                             // This gives names such as 4Modules3Blocks. GoogleTest wants them
                             // unique and made of letters, digits and underscores.
                             return std::to_string(info.param.modules) + "Modules" +
                                    std::to_string(info.param.blocks) + "Blocks";
                         });

TEST(ScalerCommandTest, Command1SwitchesTheViewAndFitsTheWindow)
{
    ScalerTestServer s(2, 2);
    ASSERT_TRUE(s.Ready());
    s.SetCounter(0, 0, 4242);
    ASSERT_TRUE(s.Start());
    const SIZE status = s.ViewSize();
    EXPECT_TRUE(s.ClientSize() == status);
    EXPECT_EQ(GetDlgItem(s.View(), IDC_RM_MODULE), nullptr);

    UseRatemeter(s, true);
    // The view is exchanged within the command, so the checks may follow at once. The counter
    // value must already stand in the new view, as no timer command is sent.
    ASSERT_TRUE(s.Command(ScalerReread));
    ASSERT_NE(GetDlgItem(s.View(), IDC_RM_MODULE), nullptr);
    EXPECT_FALSE(s.ViewSize() == status);
    EXPECT_TRUE(s.ClientSize() == s.ViewSize());
    EXPECT_EQ(s.Text(kBlockA.value[0]), "4,242");

    UseRatemeter(s, false);
    ASSERT_TRUE(s.Command(ScalerReread));
    EXPECT_EQ(GetDlgItem(s.View(), IDC_RM_MODULE), nullptr);
    EXPECT_TRUE(s.ClientSize() == status);
    EXPECT_EQ(s.Text(kBlockA.value[0]), "4,242");
}

TEST(ScalerCommandTest, RefreshStopsWhileNoModuleRuns)
{
    // Each pass builds its own server. The one before is destroyed at the end of its pass, which
    // ends the program and releases the named blocks; otherwise the next constructor would find
    // them in existence and not become ready.
    for (const bool ratemeter : {true, false}) {
        SCOPED_TRACE(ratemeter ? "ratemeter" : "status view");
        ScalerTestServer s(2, 2);
        ASSERT_TRUE(s.Ready());
        for (int m = 0; m < 2; ++m) s.Setting(m).scupdaterate = 50; // module A's counts
        s.Setting(1).scrunning = 0;
        UseRatemeter(s, ratemeter);
        ASSERT_TRUE(s.Start());
        s.SetCounter(0, 0, 11);
        EXPECT_TRUE(WaitText(s, kBlockA.value[0], "11"));

        s.Setting(0).scrunning = 0;
        s.StoreSettings();
        ASSERT_TRUE(s.Command(ScalerReread));
        // The counter changes after the reread, so only a timer still running could bring 22 to
        // the view. The wait of 500 ms spans ten periods of 50 ms.
        s.SetCounter(0, 0, 22);
        Sleep(500);
        EXPECT_EQ(s.Text(kBlockA.value[0]), "11");

        s.Setting(0).scrunning = 1;
        s.StoreSettings();
        ASSERT_TRUE(s.Command(ScalerReread));
        // Read without polling: the reread itself refreshes the view once the module runs again,
        // and the 33 below then shows that the timer is back.
        EXPECT_EQ(s.Text(kBlockA.value[0]), "22");
        s.SetCounter(0, 0, 33);
        EXPECT_TRUE(WaitText(s, kBlockA.value[0], "33"));
    }
}

TEST(ScalerCommandTest, TypedFullScalesReachTheStore)
{
    ScalerTestServer s(1, 1);
    ASSERT_TRUE(s.Ready());
    s.Info(0).scrbar[2] = 17;      // outside 0..5: scaler 1
    s.Info(0).scrmax[3] = 1234.7;  // shown rounded, kept as it is
    s.StoreInfos();
    UseRatemeter(s, true);
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(s.ComboSelection(kBar[2].combo), 0);
    EXPECT_EQ(s.Text(kBar[3].max), "1235");

    const struct {
        const char* typed;
        // The cases build on each other: the 2 accepted first is what the refused entries must
        // leave in the store. They place the lower limit above 1 and at most 2, and the upper one
        // above 499999999.5 and at most 500000000.
        double stored;
    } cases[] = {{"2", 2}, {"1", 2}, {"500000000", 2}, {"", 2}, {"abc", 2}, {"499999999.5", 499999999.5}};
    for (const auto& c : cases) {
        s.Type(kBar[0].max, c.typed);
        ASSERT_TRUE(s.Command(ScalerReread));
        EXPECT_EQ(s.StoredInfo(0).scrmax[0], c.stored) << '"' << c.typed << '"';
    }

    // Bar 2 to scaler 6 with a full scale of its own, stored at the close.
    s.Choose(kBar[1].combo, 5);
    s.Type(kBar[1].max, "250000");
    ASSERT_TRUE(s.Command(ScalerClose));
    EXPECT_EQ(s.WaitExit(10000), 0u);
    const ScInfo stored = s.StoredInfo(0);
    EXPECT_EQ(stored.scrbar[1], 5);
    EXPECT_EQ(stored.scrbar[2], 0);
    EXPECT_EQ(stored.scrmax[5], 250000);
    // The field showed 1235, but nobody typed in it, so the rounded text must not replace the
    // stored 1234.7.
    EXPECT_EQ(stored.scrmax[3], 1234.7);
    EXPECT_EQ(stored.scrmax[0], 499999999.5);
}

TEST(ScalerCommandTest, TheWindowPositionIsStoredAndUsedAtTheNextStart)
{
    ScalerTestServer s(2, 2);
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.Start());
    SetWindowPos(s.Window(), nullptr, 150, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(s.Command(ScalerClose));
    ASSERT_EQ(s.WaitExit(10000), 0u);
    // The position goes into the record of each module, not just the first.
    for (int m = 0; m < 2; ++m) {
        EXPECT_EQ(s.StoredInfo(m).scwindowx, 150);
        EXPECT_EQ(s.StoredInfo(m).scwindowy, 90);
    }

    ASSERT_TRUE(s.Start());
    EXPECT_EQ(s.WindowPosition().x, 150);
    EXPECT_EQ(s.WindowPosition().y, 90);
    // Closed while minimised: the restored position is stored.
    ShowWindow(s.Window(), SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(s.Window()));
    // This closes the window as a user would, not by the server's command. The message is posted,
    // so WaitExit has to wait for the end. Windows parks a minimised window far off the screen, so
    // its current rectangle would be the wrong one to store.
    PostMessageA(s.Window(), WM_CLOSE, 0, 0);
    ASSERT_EQ(s.WaitExit(10000), 0u);
    EXPECT_EQ(s.StoredInfo(0).scwindowx, 150);
    EXPECT_EQ(s.StoredInfo(0).scwindowy, 90);

    // A position off every screen is not used.
    s.Info(0) = s.StoredInfo(0);
    s.Info(0).scwindowx = -32000;
    s.Info(0).scwindowy = -32000;
    s.StoreInfos();
    ASSERT_TRUE(s.Start());
    const POINT p = s.WindowPosition();
    EXPECT_NE(MonitorFromPoint(p, MONITOR_DEFAULTTONULL), nullptr) << p.x << ", " << p.y;
}

// The further program must end with exit code 0 while the first goes on running and its window
// remains the one found.
TEST(ScalerStartTest, ASecondStartEndsAtOnce)
{
    ScalerTestServer s(1, 1);
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(s.RunAnother(), 0);
    EXPECT_EQ(s.WaitExit(0), static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(FindWindowA(kScalerClass, nullptr), s.Window());
}

TEST(ScalerStartTest, WithoutTheLibraryOrItsModulesTheProgramEnds)
{
    const struct {
        const char* what;
        int modules;
        bool ownFolder;          // started from a folder of its own
        const char* library;     // the ROVUD.DLL there, from this build's folder
        const char* message;     // what the modal-UI seam recorded (a text file)
    } cases[] = {
        {"no library", 1, true, nullptr, "1|KORV-Scaler|ROVUD.DLL not found\r\n"},
        {"a library without the ratemeter's functions", 1, true, "partial_rovud\\ROVUD.dll",
         "1|KORV-Scaler|ROVUD.DLL not found\r\n"},
        {"no modules", 0, false, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScalerTestServer s(c.modules, 1);
        ASSERT_TRUE(s.Ready());
        std::string folder;
        if (c.ownFolder) {
            folder = rovud_test::TempFileName("scaler_alone");
            ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        }
        if (c.library) {
            ASSERT_TRUE(CopyFileA((rovud_test::ProgramFolder() + "\\" + c.library).c_str(),
                                  (folder + "\\ROVUD.dll").c_str(), FALSE));
        }
        // RunAnother is used because Start would wait for a window that never comes here. Each
        // case ends with exit code 0, so the recorded message is what tells them apart.
        EXPECT_EQ(s.RunAnother(folder), 0);
        EXPECT_EQ(s.UiLog(), c.message);
        EXPECT_EQ(FindWindowA(kScalerClass, nullptr), nullptr);
        // A folder can be removed only when it is empty, so both files go first; with no library
        // copied, the first deletion simply fails. RunAnother has already left the folder as
        // current directory.
        if (c.ownFolder) {
            DeleteFileA((folder + "\\ROVUD.dll").c_str());
            DeleteFileA((folder + "\\korvscal.exe").c_str());
            RemoveDirectoryA(folder.c_str());
        }
    }
}

} // namespace
