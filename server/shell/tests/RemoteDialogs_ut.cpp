// The "Remote Control", About and Installed Options dialogs in process, on the main window of
// the real class (MainWindowTest), with our PORTEX.DLL over the serial pair of
// tools/serial-pair.sh: COM1 and COM2 are the two ends of one line, COM3 points at nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Doubles.h"
#include "MainWindowFixture.h"
#include "ModuleRecord.h"
#include "RemotePort.h"
#include "RunFlags.h"
#include "SerialPeer.h"
#include "ServerFrame.h"
#include "Settings.h"
#include "ShellState.h"
#include "ShellWin.h"
#include "SpectrumMemory.h"
#include "SpectrumSections.h"
#include "resource.h"

namespace {

std::string FileText(const char* name)
{
    std::string text;
    if (FILE* f = std::fopen(name, "r")) {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

std::string ItemText(HWND dialog, int id)
{
    char text[128] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// The control's own visibility, whatever its dialog's.
bool Shown(HWND dialog, int id)
{
    return (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void Press(HWND dialog, int id, int code = BN_CLICKED)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class DialogTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HMODULE library = LoadLibraryA("comctl32.dll"))
            if (auto init = reinterpret_cast<void(WINAPI*)()>(GetProcAddress(library, "InitCommonControls"))) init();
        // "portex.inf" lands in a folder of the test's own.
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        GetCurrentDirectoryA(sizeof oldFolder_, oldFolder_);
        folder_ = std::string(temp) + "korvdlg_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder_.c_str(), nullptr);
        SetCurrentDirectoryA(folder_.c_str());
        std::remove(kPortexInfWriteName);
        RemoteLinkDefaults(gRemote.settings, window, &gRemote.slot);
        for (ModuleRecord& rec : gModuleRecord) ClearModuleRecord(rec);
    }
    void TearDown() override
    {
        if (dialog && IsWindow(dialog)) DestroyWindow(dialog);
        CloseRemotePort();
        std::remove(kPortexInfWriteName);
        SetCurrentDirectoryA(oldFolder_);
        RemoveDirectoryA(folder_.c_str());
        gIni.factory = 0;
        MainWindowTest::TearDown();
    }
    HWND Open(const char* name, DLGPROC proc)
    {
        dialog = CreateDialogParamA(GetModuleHandleA(nullptr), name, window, proc, 0);
        return dialog;
    }
    bool RemoteMenuChecked()
    {
        return (GetMenuState(GetMenu(window), IDM_REMOTE, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }

    HWND dialog = nullptr;

private:
    std::string folder_;
    char oldFolder_[MAX_PATH] = {};
};

} // namespace

using RemoteDialogTest = DialogTest;

// The record shown, the echo boxes excluding each other, Cancel changing nothing.
TEST_F(RemoteDialogTest, ShowsTheRecordAndTheEchoBoxesExcludeEachOther)
{
    gRemote.settings.port = 1;
    gRemote.settings.baud = 19200;
    gRemote.settings.databits = 7;
    gRemote.settings.stopbits = 3;
    gRemote.settings.parity = 'E';
    gRemote.settings.echo = kEchoCharacter;
    ASSERT_NE(Open("PORTEXDLG", PortexDlgProc), nullptr);
    char caption[32];
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Remote Control");
    EXPECT_EQ(ItemText(dialog, IDC_PORTEX_PORT), "2");
    EXPECT_EQ(ItemText(dialog, IDC_PORTEX_BAUD), "19200");
    EXPECT_EQ(ItemText(dialog, IDC_PORTEX_DATABITS), "7");
    EXPECT_EQ(ItemText(dialog, IDC_PORTEX_STOPBITS), "1.5");
    EXPECT_EQ(ItemText(dialog, IDC_PORTEX_PARITY), "e");
    EXPECT_FALSE(Checked(dialog, IDC_PORTEX_USE));
    EXPECT_FALSE(Checked(dialog, IDC_PORTEX_ECHOLINE));
    EXPECT_TRUE(Checked(dialog, IDC_PORTEX_ECHOCHAR));

    Press(dialog, IDC_PORTEX_ECHOLINE);
    EXPECT_TRUE(Checked(dialog, IDC_PORTEX_ECHOLINE));
    EXPECT_FALSE(Checked(dialog, IDC_PORTEX_ECHOCHAR));
    Press(dialog, IDC_PORTEX_ECHOCHAR);
    EXPECT_FALSE(Checked(dialog, IDC_PORTEX_ECHOLINE));
    EXPECT_TRUE(Checked(dialog, IDC_PORTEX_ECHOCHAR));
    Press(dialog, IDC_PORTEX_ECHOCHAR);
    EXPECT_FALSE(Checked(dialog, IDC_PORTEX_ECHOCHAR));
    Press(dialog, IDC_PORTEX_USE);
    EXPECT_TRUE(Checked(dialog, IDC_PORTEX_USE));

    Press(dialog, IDCANCEL);
    EXPECT_EQ(gRemote.settings.echo, kEchoCharacter);
    EXPECT_EQ(gRemote.settings.use, 0);
    EXPECT_EQ(FileText(kPortexInfWriteName), "");
}

// Every number field of the dialog's table: a text it does not take ("2O48", a letter O for a
// zero) is refused at OK with the field named, the dialog stays open, the port stays closed and
// neither the record nor "portex.inf" changes.
TEST_F(RemoteDialogTest, EveryNumberFieldTakesItsWholeTextOrNothingOfTheDialogApplies)
{
    for (const FieldRule& rule : PortexFields()) {
        SCOPED_TRACE(rule.name);
        const RemoteLinkSettings before = gRemote.settings;
        ASSERT_NE(Open("PORTEXDLG", PortexDlgProc), nullptr);
        Press(dialog, IDC_PORTEX_USE);
        SetDlgItemTextA(dialog, rule.id, "2O48");
        gShell.WaitInfoText[0] = '\0';
        Press(dialog, IDOK);
        EXPECT_EQ(std::string(gShell.WaitInfoText).rfind(std::string(rule.name) + ": \"2O48\" is not ", 0), 0u)
            << gShell.WaitInfoText;
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(std::memcmp(&gRemote.settings, &before, sizeof before), 0);
        EXPECT_FALSE(RemotePortOpen());
        EXPECT_EQ(FileText(kPortexInfWriteName), "");
        DestroyWindow(dialog);
    }
}

// OK with use on and a port that cannot be opened: the message, use off in memory and in the
// file, the menu item unchecked.
TEST_F(RemoteDialogTest, OkWithAPortThatCannotBeOpenedSwitchesUseOff)
{
    CheckMenuItem(GetMenu(window), IDM_REMOTE, MF_BYCOMMAND | MF_CHECKED);
    ASSERT_NE(Open("PORTEXDLG", PortexDlgProc), nullptr);
    Press(dialog, IDC_PORTEX_USE);
    SetDlgItemTextA(dialog, IDC_PORTEX_PORT, "3");
    SetDlgItemTextA(dialog, IDC_PORTEX_BAUD, "115200");
    SetDlgItemTextA(dialog, IDC_PORTEX_STOPBITS, "2");
    Press(dialog, IDOK);
    EXPECT_EQ(boxes, std::vector<std::string>{"Com Port not available!"});
    EXPECT_EQ(FileText(kPortexInfWriteName), "/echo=1\n/com3\n/baud=115200\n/dbits=8\n/sbits=2\n/par=n\n/use=0\n");
    EXPECT_EQ(gRemote.settings.use, 0);
    EXPECT_EQ(gRemote.settings.port, 2);
    EXPECT_FALSE(RemotePortOpen());
    EXPECT_FALSE(RemoteMenuChecked());
}

// OK opens the port (the menu item checked), the reports reach the peer, and every further OK
// closes and reopens the port with the new settings; the close at the end lets the line that
// waits for this thread run first.
TEST_F(RemoteDialogTest, OkOpensThePortAndEveryOkReopensIt)
{
    SerialPeer peer;
    ASSERT_TRUE(peer.open()) << "COM2 (run through tools/serial-pair.sh)";
    ASSERT_NE(Open("PORTEXDLG", PortexDlgProc), nullptr);
    Press(dialog, IDC_PORTEX_USE);
    Press(dialog, IDOK);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(RemotePortOpen());
    EXPECT_TRUE(RemoteMenuChecked());
    EXPECT_EQ(FileText(kPortexInfWriteName), "/echo=1\n/com1\n/baud=9600\n/dbits=8\n/sbits=1\n/par=n\n/use=1\n");
    WriteToComm("report\r\n");
    EXPECT_EQ(peer.Receive(8), "report\r\n");

    DestroyWindow(dialog);
    ASSERT_NE(Open("PORTEXDLG", PortexDlgProc), nullptr);
    EXPECT_TRUE(Checked(dialog, IDC_PORTEX_USE));
    Press(dialog, IDC_PORTEX_ECHOCHAR);
    Press(dialog, IDOK);
    EXPECT_TRUE(RemotePortOpen());
    EXPECT_EQ(gRemote.settings.echo, kEchoCharacter);
    EXPECT_EQ(FileText(kPortexInfWriteName), "/echo=2\n/com1\n/baud=9600\n/dbits=8\n/sbits=1\n/par=n\n/use=1\n");

    // Character echo comes back at once; the line then waits for this thread, which runs it
    // while closing.
    peer.Send("ab\r");
    EXPECT_EQ(peer.Receive(4), "ab\r\n");
    CloseRemotePort();
    EXPECT_FALSE(RemotePortOpen());
    EXPECT_EQ(peer.Receive(2), "\r\n") << "the line ran through the command slot: one answer";
}

using AboutDialogTest = DialogTest;

// The documented example module and the controls that the service mode, the module count and
// module A's absence hide.
TEST_F(AboutDialogTest, LinesAndTheControlsShownByModeCountAndAbsence)
{
    const struct {
        int devices, factory, absentA;
        bool update, installed, controller;
    } cases[] = {
        {1, 1, 0, true, true, true},
        {1, 0, 0, false, true, true},
        {2, 1, 0, false, true, true},
        {2, 1, 1, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.devices << " " << c.factory << " " << c.absentA);
        SetModules(c.devices);
        gIni.factory = c.factory;
        for (int m = 0; m < c.devices; ++m) {
            gModuleRecord[m].ModelType = 6;
            gModuleRecord[m].UnitNumber = 1234 + m;
            gModuleRecord[m].RegisterShadow[3] = static_cast<uint16_t>(0x0354 + m);
        }
        gModuleRecord[0].Absent = static_cast<uint32_t>(c.absentA);
        ASSERT_NE(Open("ABOUTDLGFX3", ServerAboutDlgProc), nullptr);
        char caption[32];
        GetWindowTextA(dialog, caption, sizeof caption);
        EXPECT_STREQ(caption, "About KORV");
        EXPECT_EQ(ItemText(dialog, IDC_ABOUT_MODEL), c.devices == 1 ? "Model VEROR #1234" : "Model VEROR A:#1234 B:#1235");
        EXPECT_EQ(ItemText(dialog, IDC_ABOUT_FIRMWARE), c.devices == 1 ? "FW 3.54" : "FW 3.54 3.55");
        EXPECT_EQ(gModuleRecord[0].FwMajor, 3);
        EXPECT_EQ(gModuleRecord[0].FwMinor, 0x54);
        EXPECT_EQ(ItemText(dialog, IDC_ABOUT_VERSION), "Version 1.235 for 64-bit Windows Vista/7/8/10");
        EXPECT_EQ(Shown(dialog, IDC_ABOUT_FX3), c.controller);
        if (c.controller) {
            EXPECT_EQ(ItemText(dialog, IDC_ABOUT_FX3), c.devices == 1 ? "FX3 FW 1.0" : "FX3 FW 1.0 1.0");
        }
        EXPECT_FALSE(Shown(dialog, IDC_ABOUT_ID));
        EXPECT_FALSE(Shown(dialog, IDC_ABOUT_PROGRESS));
        EXPECT_EQ(Shown(dialog, IDC_ABOUT_UPDATE), c.update);
        EXPECT_EQ(Shown(dialog, IDC_ABOUT_INSTALLED), c.installed);
        char cls[32] = {};
        GetClassNameA(GetDlgItem(dialog, IDC_ABOUT_PROGRESS), cls, sizeof cls);
        EXPECT_STREQ(cls, "msctls_progress32");
        DestroyWindow(dialog);
        ClearModuleRecord(gModuleRecord[0]);
    }
}

TEST_F(AboutDialogTest, UpdateShowsTheProgressBarAndStartsTheFirmwareLoad)
{
    gIni.factory = 1;
    gModuleRecord[0].ModelType = 6;
    ASSERT_NE(Open("ABOUTDLGFX3", ServerAboutDlgProc), nullptr);
    ASSERT_TRUE(Shown(dialog, IDC_ABOUT_UPDATE));
    // The file dialog answers here, as the user would: it sees the progress bar already shown,
    // is asked for an image file with the preset name, and is cancelled.
    struct Asked {
        HWND dialog = nullptr;
        int requests = 0;
        bool progressShown = false;
        std::string title, name, filter;
    } asked;
    asked.dialog = dialog;
    SetModalUiHook(
        [](const ModalUiRequest* request, void* context) -> INT_PTR {
            auto* a = static_cast<Asked*>(context);
            ++a->requests;
            if (request->kind != ModalOpenFile || !request->ofn) return 0;
            a->progressShown = Shown(a->dialog, IDC_ABOUT_PROGRESS);
            a->title = request->caption ? request->caption : "";
            a->name = request->ofn->lpstrFile;
            const char* filter = request->ofn->lpstrFilter;
            a->filter = std::string(filter) + "|" + (filter + std::strlen(filter) + 1);
            return FALSE;
        },
        &asked);
    Press(dialog, IDC_ABOUT_UPDATE);
    SetModalUiHook(nullptr, nullptr);
    EXPECT_EQ(asked.requests, 1);
    EXPECT_TRUE(asked.progressShown);
    EXPECT_EQ(asked.title, "Load FX3 Firmware File");
    EXPECT_EQ(asked.name, "fx3v11.img");
    EXPECT_EQ(asked.filter, "IMG Files (*.IMG)|*.IMG");
    // Cancelled: nothing is loaded, the progress bar is hidden again and the update can run again.
    EXPECT_FALSE(Shown(dialog, IDC_ABOUT_PROGRESS));
    EXPECT_EQ(CalibBusy.load(), 0u);
}

// The combo box lists the modules, and choosing one rewrites the lines for it; one module has
// no combo box.
TEST_F(AboutDialogTest, InstalledOptionsFollowTheChosenModule)
{
    SetModules(3);
    gModule[0].tofnum = 8;
    gModule[1].tofnum = 4;
    gModuleRecord[1].Capabilities = (2u << 16) | (1u << 23) | (3u << 24) | (1u << 27);
    gModuleRecord[1].Options = 1u << 5;
    ASSERT_NE(Open("INSTALLEDDLG", InstalledDlgProc), nullptr);
    HWND combo = GetDlgItem(dialog, IDC_INSTALLED_MODULE);
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    for (int i = 0; i < 3; ++i) {
        char letter[4] = {};
        SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(letter));
        EXPECT_EQ(letter[0], 'A' + i);
    }
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(Shown(dialog, IDC_INSTALLED_MODULE));
    EXPECT_EQ(ItemText(dialog, 1395), "TDC Inputs:               8 ");
    EXPECT_EQ(ItemText(dialog, 1397), "Tag bits:                    -           ");

    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    Press(dialog, IDC_INSTALLED_MODULE, CBN_SELCHANGE);
    EXPECT_EQ(ItemText(dialog, 1395), "TDC Inputs:               4 ");
    EXPECT_EQ(ItemText(dialog, 1396), "TDC time resolution: 200 ps         ");
    EXPECT_EQ(ItemText(dialog, 1397), "Tag bits:                    Installed   ");
    EXPECT_EQ(ItemText(dialog, 1398), "FIFO:\t\t      4 GB   ");
    EXPECT_EQ(ItemText(dialog, 1399), "Counter:                    Installed    ");
    EXPECT_EQ(ItemText(dialog, 1400), "Up/Down Counter:   none        ");
    EXPECT_EQ(ItemText(dialog, 1401), "External Control:       Installed     ");
    DestroyWindow(dialog);

    SetModules(1);
    ASSERT_NE(Open("INSTALLEDDLG", InstalledDlgProc), nullptr);
    EXPECT_FALSE(Shown(dialog, IDC_INSTALLED_MODULE));
    EXPECT_FALSE(Shown(dialog, IDC_INSTALLED_LABEL));
    EXPECT_EQ(ItemText(dialog, 1395), "TDC Inputs:               8 ");
}

// The start-up: "PORTEX.INF" read, the port opened when use is on, menu item 1107 checked only
// while the link runs; a port outside COM1 to COM4 ("/com9" gives port 8) is refused.
TEST_F(RemoteDialogTest, StartUpReadsPortexInfAndChecksTheMenuItem)
{
    const struct {
        const char* file; // null: no file
        bool open;
        std::vector<std::string> boxes;
    } cases[] = {
        {nullptr, false, {}},
        {"/use=0\n/com1\n", false, {}},
        {"/use=1\n/com1\n/echo=3\n", true, {}},
        {"/use=1\n/com9\n", false, {"Com Port not available!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        boxes.clear();
        std::remove(kPortexInfName);
        if (c.file) {
            FILE* f = std::fopen(kPortexInfName, "w");
            ASSERT_NE(f, nullptr);
            std::fputs(c.file, f);
            std::fclose(f);
        }
        CheckMenuItem(GetMenu(window), IDM_REMOTE, MF_BYCOMMAND | (c.open ? MF_UNCHECKED : MF_CHECKED));
        SetupRemoteLink();
        EXPECT_EQ(RemotePortOpen(), c.open);
        EXPECT_EQ(RemoteMenuChecked(), c.open);
        EXPECT_EQ(gRemote.settings.use != 0, c.open);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(gRemote.settings.window, window);
        // The link's own buffers, never the slot of spectrum 0's texts that other programs use.
        EXPECT_EQ(gRemote.settings.commandslot, &gRemote.slot);
        CloseRemotePort();
    }
    std::remove(kPortexInfName);
}
