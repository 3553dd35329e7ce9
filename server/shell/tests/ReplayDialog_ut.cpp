// The replay dialog "REPLAYDLG" in process on the main window of the real class: its opening
// from the record, the range controls by module A's word format, the speed rules, Browse
// loading the file's settings at once, the refusal while a module measures, OK with the menu
// item, and the main window's rows 40002 and 404; list files without events and of module B
// (into module B with two modules, refused with one).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DialogDriver_win.h"
#include "DataLib.h"
#include "Doubles.h"
#include "MainWindowFixture.h"
#include "ModalUi.h"
#include "Messages.h"
#include "ModuleRecord.h"
#include "Replay.h"
#include "ReplayDlgFields.h"
#include "ReplayDlgIds.h"
#include "FieldSlips.h"
#include "SectionTable.h"
#include "Settings.h"
#include "ShellState.h"
#include "ShellWin.h"
#include "SpectrumMemory.h"
#include "StatusRecords.h"

namespace {

using D = DialogDriver;

void Press(HWND dialog, int id)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// An active input spectrum of 1024 channels in system 1.
SettingData Input()
{
    SettingData d{};
    d.range = 1024;
    d.active = 1;
    return d;
}

bool Shown(HWND dialog, int id) { return (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }

std::string gChosen;
std::string gTitle;
std::vector<std::string> gBoxes;

// The open-file dialog answers with gChosen (empty: cancelled); message boxes are recorded.
INT_PTR Answer(const ModalUiRequest* request, void*)
{
    if (request->kind == ModalOpenFile) {
        gTitle = request->caption ? request->caption : "";
        if (gChosen.empty()) return FALSE;
        std::snprintf(request->ofn->lpstrFile, request->ofn->nMaxFile, "%s", gChosen.c_str());
        return TRUE;
    }
    gBoxes.push_back(request->text ? request->text : "");
    return IDOK;
}

class ReplayDialogTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SetMenu(window, LoadMenuA(GetModuleHandleA(nullptr), "REPLMENU"));
        folder_ = std::filesystem::temp_directory_path() / ("korv_replaydlg_" + std::to_string(GetCurrentProcessId()));
        std::error_code stale;
        std::filesystem::remove_all(folder_, stale); // left by a killed test of the same process id
        std::filesystem::create_directories(folder_);
        gIni.replver = 1;
        gModuleRecord[0].time_patch = 0x18;
        gReplay = ReplaySetting{};
        gShell.ReplayState.convertedList = 0;
        gBoxes.clear();
        SetModalUiHook(Answer, nullptr);
        gRovud.StoreReplaySetting = [](const ReplaySetting*) {
            Log("StoreReplaySetting");
            return 1;
        };
    }
    void TearDown() override
    {
        if (dialog && IsWindow(dialog)) DestroyWindow(dialog);
        gChosen.clear();
        for (int s = 0; s < kMaxSpectra; ++s) FreeSpectrumMemory(s);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        MainWindowTest::TearDown();
    }
    HWND Open()
    {
        dialog = CreateDialogParamA(GetModuleHandleA(nullptr), "REPLAYDLG", window, ReplayDlgProc, 0);
        return dialog;
    }
    // A list file of the header and one event word.
    std::string List(const std::string& header, const char* name = "run.lst")
    {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << header << "[DATA]\r\n0000a019\r\n";
        return path;
    }
    bool MenuChecked() { return (GetMenuState(GetMenu(window), CmdReplayDlg, MF_BYCOMMAND) & MF_CHECKED) != 0; }

    HWND dialog = nullptr;
    std::filesystem::path folder_;
};

TEST_F(ReplayDialogTest, OpensFromTheRecordWithTheSpeedRulesAndTheRangeByWordFormat)
{
    struct Case {
        const char* name;
        int32_t speed;
        uint16_t timePatch;
        int32_t lstconv;
        const char* shownSpeed;
        bool range;
    } cases[] = {
        {"speed 0 shown as 1000, range formats", 0, 0x1C, 0, "1000", true},
        {"speed beyond the limit", 200000, 0x09, 1, "100000", true},
        {"format 0x1: All forced", 7, 0x1, 0, "7", false},
        {"format 0x21: All forced", 7, 0x21, 1, "7", false},
        // Formats whose words carry no sweep counter: a range would replay the whole file.
        {"format 0x18: All forced", 7, 0x18, 0, "7", false},
        {"format 0x05: All forced", 7, 0x05, 0, "7", false},
        {"format 0x2D: All forced", 7, 0x2D, 0, "7", false},
    };
    const std::string list = List("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gReplay = ReplaySetting{1, 1, 1, c.speed, 10.0, 110.0, 100.0, ""};
        std::snprintf(gReplay.filename, sizeof gReplay.filename, "%s", list.c_str());
        gModuleRecord[0].time_patch = c.timePatch;
        gIni.lstconv = c.lstconv;
        gShell.ReplayState.convertedList = 1;
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(D::Caption(dialog), "Replay");
        EXPECT_TRUE(D::Checked(dialog, IDC_REPLAY_MODE));
        EXPECT_TRUE(D::Checked(dialog, IDC_REPLAY_MODIFIED));
        EXPECT_EQ(D::Text(dialog, IDC_REPLAY_FILE), list);
        EXPECT_EQ(D::Text(dialog, IDC_REPLAY_SPEED), c.shownSpeed);
        EXPECT_EQ(D::Text(dialog, IDC_REPLAY_START), "10.000");
        EXPECT_EQ(D::Text(dialog, IDC_REPLAY_PRESET), "100.000");
        EXPECT_EQ(D::Checked(dialog, IDC_REPLAY_RANGE), c.range);
        EXPECT_EQ(D::Checked(dialog, IDC_REPLAY_ALL), !c.range);
        for (int id : {IDC_REPLAY_RANGE, IDC_REPLAY_START, IDC_REPLAY_PRESET}) EXPECT_EQ(D::Enabled(dialog, id), c.range) << id;
        EXPECT_EQ(Shown(dialog, IDC_REPLAY_CONVERTED), c.lstconv != 0);
        if (c.lstconv) {
            EXPECT_TRUE(D::Checked(dialog, IDC_REPLAY_CONVERTED));
        }
        // The forced "All" is taken by OK.
        Press(dialog, IDOK);
        EXPECT_EQ(gReplay.rangemode, c.range ? 1 : 0);
        DestroyWindow(dialog);
    }
}

TEST_F(ReplayDialogTest, OkTakesTheWorkingCopyAndChecksTheMenuItem)
{
    gModuleRecord[0].time_patch = 0x1C;
    gReplay = ReplaySetting{0, 0, 0, 4, 5.0, 15.0, 10.0, ""};
    std::snprintf(gReplay.filename, sizeof gReplay.filename, "%s", List("").c_str());
    ASSERT_NE(Open(), nullptr);
    D::Click(dialog, IDC_REPLAY_MODE);
    D::Click(dialog, IDC_REPLAY_MODIFIED);
    D::Click(dialog, IDC_REPLAY_RANGE);
    D::Text(dialog, IDC_REPLAY_START, "100");
    D::Text(dialog, IDC_REPLAY_SPEED, " 1000 ");
    DoubleLog().clear();
    gShell.ClientDialogOpen = 1;
    Press(dialog, IDOK);
    EXPECT_EQ(gReplay.use, 1);
    EXPECT_EQ(gReplay.flags, 1);
    EXPECT_EQ(gReplay.rangemode, 1);
    EXPECT_EQ(gReplay.rangestart, 100.0);
    EXPECT_EQ(gReplay.preset, 10.0);
    EXPECT_EQ(gReplay.rangeend, 110.0);
    EXPECT_EQ(gReplay.speed, 1000);
    EXPECT_TRUE(MenuChecked());
    EXPECT_EQ(LogCount("StoreReplaySetting"), 1);
    EXPECT_EQ(gShell.ClientDialogOpen, 0);
    EXPECT_FALSE(IsWindowVisible(dialog));
    DestroyWindow(dialog);

    // Replay off again: the item unchecked; the speed's limit taken.
    ASSERT_NE(Open(), nullptr);
    D::Click(dialog, IDC_REPLAY_MODE);
    D::Text(dialog, IDC_REPLAY_SPEED, std::to_string(kReplayMaxSpeed).c_str());
    Press(dialog, IDOK);
    EXPECT_EQ(gReplay.use, 0);
    EXPECT_EQ(gReplay.speed, kReplayMaxSpeed);
    EXPECT_FALSE(MenuChecked());
    DestroyWindow(dialog);

    // Modified settings with a file that is gone: "not found", the OK refused, replay still off.
    std::filesystem::remove(gReplay.filename);
    ASSERT_NE(Open(), nullptr);
    D::Click(dialog, IDC_REPLAY_MODE);
    Press(dialog, IDOK);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_NE(gBoxes[0].find("run.lst not found!"), std::string::npos);
    EXPECT_EQ(gReplay.use, 0);
    EXPECT_TRUE(IsWindowVisible(dialog));
}

// Every number field of the dialog's table: a text its rule does not take ("2O48", a letter O
// for a zero, read as 2 before) is refused at OK with the field named, the dialog stays open and
// nothing of it is taken; the rule refuses every slip; a text it takes is taken exactly.
TEST_F(ReplayDialogTest, EveryNumberFieldTakesItsWholeTextOrNothingOfTheDialogIsTaken)
{
    gModuleRecord[0].time_patch = 0x1C;
    const std::string list = List("");
    const struct {
        int id;
        const char* valid;
        double ReplaySetting::*number;
        int32_t ReplaySetting::*whole;
        double expected;
    } taken[] = {
        {IDC_REPLAY_START, "1e3", &ReplaySetting::rangestart, nullptr, 1000.0},
        {IDC_REPLAY_PRESET, " 12.5 ", &ReplaySetting::preset, nullptr, 12.5},
        {IDC_REPLAY_SPEED, "7", nullptr, &ReplaySetting::speed, 7.0},
    };
    const std::vector<FieldRule> fields = ReplayFields();
    ASSERT_EQ(fields.size(), std::size(taken));
    for (const FieldRule& rule : fields) {
        SCOPED_TRACE(rule.name);
        for (const std::string& slip : FieldSlips(rule)) EXPECT_FALSE(FieldTakes(rule, slip)) << "\"" << slip << "\"";
        gReplay = ReplaySetting{1, 0, 1, 4, 5.0, 15.0, 10.0, ""};
        std::snprintf(gReplay.filename, sizeof gReplay.filename, "%s", list.c_str());
        const ReplaySetting before = gReplay;
        ASSERT_NE(Open(), nullptr);
        ASSERT_TRUE(D::Enabled(dialog, rule.id));
        D::Click(dialog, IDC_REPLAY_MODIFIED);
        D::Text(dialog, rule.id, "2O48");
        DoubleLog().clear();
        gShell.WaitInfoText[0] = '\0';
        Press(dialog, IDOK);
        EXPECT_EQ(std::string(gShell.WaitInfoText).rfind(std::string(rule.name) + ": \"2O48\" is not ", 0), 0u)
            << gShell.WaitInfoText;
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(std::memcmp(&gReplay, &before, sizeof before), 0);
        EXPECT_EQ(LogCount("StoreReplaySetting"), 0);
        const auto row = std::find_if(std::begin(taken), std::end(taken), [&](const auto& t) { return t.id == rule.id; });
        ASSERT_NE(row, std::end(taken));
        D::Text(dialog, rule.id, row->valid);
        Press(dialog, IDOK);
        EXPECT_FALSE(IsWindowVisible(dialog));
        EXPECT_EQ(row->number ? gReplay.*(row->number) : static_cast<double>(gReplay.*(row->whole)), row->expected);
        DestroyWindow(dialog);
    }
}

// The range follows the list file's own format, whatever the module's is: a file typed with a
// format that has no sweep counter offers no range, and OK takes "All" even when the range was
// chosen before the file was read.
TEST_F(ReplayDialogTest, TheRangeFollowsTheFormatOfTheFileItself)
{
    for (const int header : {0x18, 0x1C}) {
        SCOPED_TRACE(header);
        char text[64];
        std::snprintf(text, sizeof text, "[KORV A]\r\ntime_patch=%x\r\n", header);
        const std::string list = List(text);
        const bool range = header == 0x1C;
        gModuleRecord[0].time_patch = range ? 0x18 : 0x1C; // the module's format before the load
        gReplay = ReplaySetting{1, 1, 1, 4, 0.0, 100.0, 100.0, ""};
        std::snprintf(gReplay.filename, sizeof gReplay.filename, "%s", list.c_str());
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(D::Enabled(dialog, IDC_REPLAY_RANGE), range);
        EXPECT_EQ(D::Checked(dialog, IDC_REPLAY_RANGE), range);
        Press(dialog, IDOK);
        EXPECT_EQ(gReplay.rangemode, range ? 1 : 0);
        DestroyWindow(dialog);

        // Typed while the dialog was open for another file: a range chosen for a file without a
        // sweep counter is refused with a message, "All" checked and the dialog open; OK again
        // replays all of it.
        gReplay = ReplaySetting{0, 1, 1, 4, 0.0, 100.0, 100.0, "other.lst"};
        gModuleRecord[0].time_patch = 0x1C;
        gBoxes.clear();
        ASSERT_NE(Open(), nullptr);
        D::Click(dialog, IDC_REPLAY_MODE);
        D::Click(dialog, IDC_REPLAY_RANGE);
        D::Text(dialog, IDC_REPLAY_FILE, list.c_str());
        Press(dialog, IDOK);
        if (!range) {
            ASSERT_EQ(gBoxes.size(), 1u);
            EXPECT_NE(gBoxes[0].find("holds no sweep counter (word format 18): a range of sweeps cannot be replayed"),
                      std::string::npos);
            EXPECT_TRUE(IsWindowVisible(dialog));
            EXPECT_TRUE(D::Checked(dialog, IDC_REPLAY_ALL));
            EXPECT_FALSE(D::Enabled(dialog, IDC_REPLAY_RANGE));
            Press(dialog, IDOK);
        }
        EXPECT_FALSE(IsWindowVisible(dialog));
        EXPECT_EQ(gReplay.use, 1);
        EXPECT_EQ(gReplay.rangemode, range ? 1 : 0);
        DestroyWindow(dialog);
    }
}

TEST_F(ReplayDialogTest, BrowseLoadsTheFilesSettingsAtOnceUnlessModifiedSettingsAreChosen)
{
    gSetting[0].range = 1024;
    gReplay.use = 1;
    gChosen = List("[KORV A]\r\nrange=2048\r\n");
    gReplay.flags = 1;
    ASSERT_NE(Open(), nullptr);
    Press(dialog, IDC_REPLAY_BROWSE);
    EXPECT_EQ(gTitle, "Load Listfile for Replay");
    EXPECT_EQ(D::Text(dialog, IDC_REPLAY_FILE), gChosen);
    EXPECT_EQ(gSetting[0].range, 1024u);
    D::Click(dialog, IDC_REPLAY_MODIFIED);
    Press(dialog, IDC_REPLAY_BROWSE);
    EXPECT_EQ(gSetting[0].range, 2048u);
    // Cancel keeps the record.
    Press(dialog, IDCANCEL);
    EXPECT_EQ(gReplay.filename[0], '\0');
}

// A list file typed into the name works as a chosen one: a name in the start folder, or a whole
// name, is kept as the whole name and its settings are loaded at OK. A name that does not open,
// or none with Replay Mode on, is named in the message; the dialog stays open for another name
// and neither the replay setting nor the server's settings change.
TEST_F(ReplayDialogTest, TypedFileNameIsTakenAsAChosenOne)
{
    const std::string list = List("[KORV A]\r\nrange=2048\r\n");
    const std::string folder = folder_.string();
    std::snprintf(gShell.StartDirectory, sizeof gShell.StartDirectory, "%s", folder.c_str());
    struct Case {
        const char* name;
        std::string typed;
        std::string taken;   // the record's name after OK; empty: refused
        std::string message; // the box shown
    } cases[] = {
        {"a name in the start folder", "run.lst", list, ""},
        {"a whole name", list, list, ""},
        {"a name that does not exist", "gone.lst", "", folder + "\\gone.lst not found!"},
        {"a whole name that does not exist", folder + "\\gone.lst", "", folder + "\\gone.lst not found!"},
        {"no name", "", "", "No Listfile for Replay!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gReplay = ReplaySetting{0, 0, 0, 4, 0.0, 0.0, 0.0, "old.lst"};
        gSetting[0].range = 1024;
        gBoxes.clear();
        DoubleLog().clear();
        ASSERT_NE(Open(), nullptr);
        D::Click(dialog, IDC_REPLAY_MODE);
        D::Text(dialog, IDC_REPLAY_FILE, c.typed.c_str());
        Press(dialog, IDOK);
        if (c.taken.empty()) {
            EXPECT_EQ(gBoxes, std::vector<std::string>{c.message});
            EXPECT_TRUE(IsWindowVisible(dialog));
            EXPECT_EQ(gReplay.use, 0);
            EXPECT_STREQ(gReplay.filename, "old.lst");
            EXPECT_EQ(gSetting[0].range, 1024u);
            EXPECT_EQ(LogCount("StoreReplaySetting"), 0);
            EXPECT_FALSE(MenuChecked());
        } else {
            EXPECT_TRUE(gBoxes.empty()) << gBoxes.front();
            EXPECT_FALSE(IsWindowVisible(dialog));
            EXPECT_EQ(gReplay.use, 1);
            EXPECT_EQ(gReplay.filename, c.taken);
            EXPECT_EQ(gSetting[0].range, 2048u);
            EXPECT_GT(LogCount("StoreReplaySetting"), 0);
            EXPECT_TRUE(MenuChecked());
        }
        DestroyWindow(dialog);
        CheckMenuItem(GetMenu(window), CmdReplayDlg, MF_UNCHECKED);
        for (int s = 0; s < kMaxSpectra; ++s) FreeSpectrumMemory(s);
    }
}

// A Start of system 1 in replay mode whose list file does not open, or holds a header and no
// events, is refused before it erases anything: the message names the file, the counts stay,
// no run begins, and the replay setting stays as it was.
TEST_F(ReplayDialogTest, StartWithAListFileThatCannotBeReplayedErasesNothing)
{
    const std::string gone = (folder_ / "gone.lst").string();
    const std::string empty = (folder_ / "empty.lst").string();
    std::ofstream(empty, std::ios::binary) << "[KORV A]\r\nrange=2048\r\n[DATA]\r\n";
    const std::string headerOnly = (folder_ / "header.lst").string();
    std::ofstream(headerOnly, std::ios::binary) << "[KORV A]\r\nrange=2048\r\n";
    const std::pair<std::string, std::string> cases[] = {
        {gone, gone + " not found!"},
        {empty, empty + " holds no events!"},
        {headerOnly, headerOnly + " holds no events!"},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file);
        gBoxes.clear();
        gSetting[0].range = 1024;
        ASSERT_EQ(AllocSpectra(), 0);
        ASSERT_NE(SpecCounts(0), nullptr);
        SpecCounts(0)[100] = 7;
        gReplay.use = 1;
        std::snprintf(gReplay.filename, sizeof gReplay.filename, "%s", file.c_str());
        SendMessageA(window, WM_COMMAND, CmdStart1, 0);
        EXPECT_EQ(gBoxes, std::vector<std::string>{message});
        EXPECT_EQ(SpecCounts(0)[100], 7u);
        EXPECT_EQ(gStatus[0].state, 0u);
        EXPECT_EQ(gReplay.use, 1);
        EXPECT_EQ(gReplay.filename, file);
    }
}

// A list file with a header and no events is refused by Browse and by OK with its name in the
// message: the server's settings and the replay setting stay, the dialog stays open.
TEST_F(ReplayDialogTest, ListFileWithoutEventsIsRefusedByBrowseAndOk)
{
    const std::string empty = (folder_ / "empty.lst").string();
    std::ofstream(empty, std::ios::binary) << "[KORV A]\r\nrange=2048\r\n[DATA]\r\n";
    gSetting[0].range = 1024;
    gReplay.use = 1;
    gChosen = empty;
    ASSERT_NE(Open(), nullptr);
    Press(dialog, IDC_REPLAY_BROWSE);
    EXPECT_EQ(gBoxes, std::vector<std::string>{empty + " holds no events!"});
    EXPECT_EQ(gSetting[0].range, 1024u);
    Press(dialog, IDOK);
    EXPECT_EQ(gBoxes.size(), 2u);
    EXPECT_EQ(gBoxes.back(), empty + " holds no events!");
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(gSetting[0].range, 1024u);
    EXPECT_EQ(gReplay.filename[0], '\0');
}

// With two modules, Browse and OK load the settings of the module whose list file it is (module
// B's file into module B) and leave the other module's; the range controls follow the word
// format of that module. A server of one module refuses module B's file, naming it.
TEST_F(ReplayDialogTest, ListFileOfModuleBLoadsIntoModuleBOnly)
{
    const std::string listB = List("[KORV B] 1 FW 3.60 SV 1.235 \r\nrange=2048\r\n[CHNB1]\r\nrange=2048\r\nroimax=77\r\n", "TMB.lst");
    gIni.devices = 2;
    gDef.nbase = 16;
    for (int s = 0; s < 16; ++s) gSetting[s] = Input();
    gModuleRecord[0].time_patch = 0x1;
    gModuleRecord[1].time_patch = 0x18;
    ASSERT_EQ(AllocSpectra(), 0);
    ASSERT_NE(SpecCounts(0), nullptr);
    SpecCounts(0)[100] = 7;
    gReplay.use = 1;
    gChosen = listB;
    ASSERT_NE(Open(), nullptr);
    Press(dialog, IDC_REPLAY_BROWSE);
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ(gSetting[1].range, 2048u);
    EXPECT_EQ(gSetting[1].roimax, 77);
    EXPECT_EQ(gSetting[0].range, 1024u);
    EXPECT_EQ(gSetting[2].range, 1024u);
    EXPECT_EQ(SpecCounts(0)[100], 7u);
    EXPECT_EQ(gShell.ReplayState.module, 1);
    // Module B's format 0x18 offers the start range (module A's 0x1 would not).
    EXPECT_TRUE(D::Enabled(dialog, IDC_REPLAY_RANGE));
    gSetting[1].range = 1024;
    Press(dialog, IDOK);
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(gSetting[1].range, 2048u);
    EXPECT_EQ(gSetting[0].range, 1024u);
    EXPECT_EQ(gReplay.filename, listB);
    DestroyWindow(dialog);

    // One module: refused with the file's name, nothing loaded.
    gIni.devices = 1;
    gDef.nbase = 8;
    for (int s = 0; s < 8; ++s) gSetting[s] = Input();
    gReplay = ReplaySetting{};
    gReplay.use = 1;
    gBoxes.clear();
    ASSERT_NE(Open(), nullptr);
    Press(dialog, IDC_REPLAY_BROWSE);
    Press(dialog, IDOK);
    const std::string message = listB + " is a list file of module B: this server has no module B!";
    EXPECT_EQ(gBoxes, (std::vector<std::string>{message, message}));
    EXPECT_EQ(gSetting[0].range, 1024u);
    EXPECT_EQ(gSetting[1].range, 1024u);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(gReplay.filename[0], '\0');
}

TEST_F(ReplayDialogTest, BrowseAndOkAreRefusedWhileAModuleMeasures)
{
    gSetting[0].range = 1024;
    gReplay.use = 1;
    gChosen = List("[KORV A]\r\nrange=2048\r\n");
    gStatus[0].state = 1;
    ASSERT_NE(Open(), nullptr);
    Press(dialog, IDC_REPLAY_BROWSE);
    D::Click(dialog, IDC_REPLAY_MODE);
    Press(dialog, IDOK);
    gStatus[0].state = 0;
    EXPECT_EQ(gSetting[0].range, 1024u);
    EXPECT_EQ(gReplay.use, 1);
    EXPECT_EQ(D::Text(dialog, IDC_REPLAY_FILE), "");
    EXPECT_TRUE(IsWindowVisible(dialog));
}

// Rows 40002 and 404 of the main window: the dialog only with "replver="; the client row only
// while no client dialog is open.
TEST_F(ReplayDialogTest, MainWindowRowsOpenTheDialog)
{
    struct Case {
        const char* name;
        uint32_t id;
        int32_t replver;
        int32_t clientOpen;
        bool opens;
    } cases[] = {
        {"menu", CmdReplayDlg, 1, 0, true},
        {"menu without replver", CmdReplayDlg, 0, 0, false},
        {"client", CmdClientReplayDlg, 1, 0, true},
        {"client while a client dialog is open", CmdClientReplayDlg, 1, 1, false},
        {"client without replver", CmdClientReplayDlg, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gIni.replver = c.replver;
        gShell.ClientDialogOpen = c.clientOpen;
        bool clientFlag = false;
        D driver([&](HWND d) {
            clientFlag = gShell.ClientDialogOpen != 0;
            D::Cancel(d);
        });
        SendMessageA(window, WM_COMMAND, c.id, 0);
        EXPECT_EQ(driver.Found(), c.opens);
        if (c.opens) {
            EXPECT_EQ(clientFlag, c.id == CmdClientReplayDlg);
        }
        EXPECT_EQ(gShell.ClientDialogOpen, c.clientOpen);
    }
}

} // namespace
