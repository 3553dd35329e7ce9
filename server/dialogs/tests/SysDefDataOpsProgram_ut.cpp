// "System Definition" and "Data Operations" in korv.exe under Wine with two simulated modules
// (the shell's test kit): opened by WM_COMMAND 1106 and 1103 posted to "KORV Server" and driven
// across the process boundary; the new grouping as another client sees it, and a LUM file saved.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "DataOpsIds.h"
#include "Messages.h"
#include "ProgramDialogs.h"
#include "Rovud.h"
#include "RovudBind.h"
#include "SysDefIds.h"

namespace {

constexpr int kStartMs = 30000;

void Post(HWND dialog, int id)
{
    PostClick(dialog, id);
}

// In the open "System Definition" of a server of two modules: module B out of system 1 into
// system 2, not yet committed. False when the lists did not follow.
bool MoveModuleBToSystem2(HWND dialog)
{
    if (SendDlgItemMessageA(dialog, IDC_SYS_LIST1, LB_GETCOUNT, 0, 0) != 2) return false;
    SendDlgItemMessageA(dialog, IDC_SYS_LIST1, LB_SETCURSEL, 1, 0);
    Post(dialog, IDC_SYS_REMOVE1);
    Post(dialog, IDC_SYS_ADD2);
    return WaitUntil([&] { return SendDlgItemMessageA(dialog, IDC_SYS_LIST2, LB_GETCOUNT, 0, 0) == 1; }, 10000);
}

// "System Definition" opened and edited (MoveModuleBToSystem2); null when it did not come.
HWND EditGrouping(const ServerProcess& server, HWND main)
{
    PostMessageA(main, WM_COMMAND, CmdSystemDlg, 0);
    HWND dialog = WaitDialog(server.Pid(), "System Definition");
    return dialog && MoveModuleBToSystem2(dialog) ? dialog : nullptr;
}

// The grouping that another client reads from the server's store: the system definition and
// the settings of modules A and B; false when it could not be read.
struct StoredGrouping {
    DefData def{};
    TAVSetting a{};
    TAVSetting b{};
};
bool ReadStoredGrouping(const ServerProcess& server, StoredGrouping* out)
{
    SetEnvironmentVariableA("ROVUD_STORE", server.Store().c_str());
    RovudApi api{};
    HMODULE library = LoadRovud(&api);
    SetEnvironmentVariableA("ROVUD_STORE", nullptr);
    const bool read = library && api.GetDefData && api.GetTAVSetting && api.GetDefData(&out->def) != 0 &&
                      api.GetTAVSetting(&out->a, 0) != 0 && api.GetTAVSetting(&out->b, 1) != 0;
    if (library) FreeLibrary(library);
    return read;
}

TEST(SysDefDataOpsProgram, ModulesRegroupedAndALumFileSavedThroughTheDialogs)
{
    ServerRun run;
    run.ini = "devices=2\n";
    run.simulation = "devices=2\n";
    ServerProcess server(run);
    HWND main = server.WaitForStartup(kStartMs);
    ASSERT_NE(main, nullptr);
    PeerWindow listener("KorvStatusRecorder");
    uint32_t next[2] = {};
    for (int m = 0; m < 2; ++m) WordFormatWritesSince(server.ControlBlock(), &next[m], m);

    PostMessageA(main, WM_COMMAND, CmdSystemDlg, 0);
    HWND dialog = WaitDialog(server.Pid(), "System Definition");
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(GetDlgItem(dialog, IDC_SYS_ANYPRESET), nullptr) << "COMBDLG for two modules";
    EXPECT_EQ(GetDlgItem(dialog, IDC_SYS_LIST3), nullptr);
    PostMessageA(main, WM_COMMAND, CmdSystemDlg, 0);
    Sleep(300);
    EXPECT_EQ(DialogsOf(server.Pid(), "System Definition"), 1) << "a second 1106 opens nothing";

    ASSERT_TRUE(MoveModuleBToSystem2(dialog));
    Post(dialog, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 10000));
    ASSERT_TRUE(listener.WaitFor("KORVStatus 162 0", 10000));
    for (int m = 0; m < 2; ++m) EXPECT_GT(WordFormatWritesSince(server.ControlBlock(), &next[m], m), 0u) << "module " << m << " programmed";

    StoredGrouping stored;
    ASSERT_TRUE(ReadStoredGrouping(server, &stored));
    EXPECT_EQ(stored.def.sysdef & 0xF, 0x4u) << "module B in system 2";
    EXPECT_EQ(stored.def.nsystems, 2);
    EXPECT_EQ(stored.a.sysnum, 1);
    EXPECT_EQ(stored.b.sysnum, 2);

    // Data Operations: a LUM name in the test's folder, Save.
    PostMessageA(main, WM_COMMAND, CmdDataDlg, 0);
    HWND data = WaitDialog(server.Pid(), "Data Operations");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(SendDlgItemMessageA(data, IDC_DATA_LUM, BM_GETCHECK, 0, 0), BST_CHECKED);
    const std::string lum = (std::filesystem::path(server.Folder()) / "SAVED7").string();
    SendDlgItemMessageA(data, IDC_DATA_NAME, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lum.c_str()));
    Post(data, IDC_DATA_SAVE);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(data); }, 10000));
    // Two systems: the LUM files of each system carry its letter.
    std::string text;
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& e : std::filesystem::directory_iterator(server.Folder())) {
            const std::string name = e.path().filename().string();
            if (name.rfind("SAVED", 0) == 0 && e.path().extension() == ".lum") text += ReadWholeFile(e.path().string());
        }
        return !text.empty();
    }, 10000));
    EXPECT_NE(text.find("[TDAT"), std::string::npos) << "the spectra are in it";
}

// The exit commits an open System Definition dialog with the other settings dialogs before it
// asks "Save Settings ?": the edited grouping is what the saved settings hold.
TEST(SysDefDataOpsProgram, TheExitCommitsAnEditedSystemDefinitionBeforeTheSettingsAreSaved)
{
    ServerRun run;
    run.ini = "devices=2\n";
    run.simulation = "devices=2\n";
    run.uiAnswer = "6"; // "Save Settings ?": Yes
    ServerProcess server(run);
    HWND main = server.WaitForStartup(kStartMs);
    ASSERT_NE(main, nullptr);
    HWND dialog = EditGrouping(server, main);
    ASSERT_NE(dialog, nullptr);
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(server.WaitExit(30000));
    EXPECT_EQ(server.UiLog(), (std::vector<std::string>{"1|KORV Server|Save Settings ?"}));
    std::string saved;
    for (const auto& e : std::filesystem::directory_iterator(server.Folder())) {
        std::string extension = e.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (extension == ".set") saved += ReadWholeFile(e.path().string());
    }
    EXPECT_NE(saved.find("sysdef=4\r\n"), std::string::npos) << "module B in system 2:\n" << saved;
}

// Start of system 1 commits an open System Definition dialog before it starts: the system word
// of the edited grouping is published and the dialog is closed.
TEST(SysDefDataOpsProgram, StartOfSystemOneCommitsAnEditedSystemDefinition)
{
    ServerRun run;
    run.ini = "devices=2\n";
    run.simulation = "devices=2\n";
    ServerProcess server(run);
    HWND main = server.WaitForStartup(kStartMs);
    ASSERT_NE(main, nullptr);
    HWND dialog = EditGrouping(server, main);
    ASSERT_NE(dialog, nullptr);
    StoredGrouping stored;
    ASSERT_TRUE(ReadStoredGrouping(server, &stored));
    EXPECT_EQ(stored.def.sysdef, 0u) << "not committed yet";
    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 10000));
    ASSERT_TRUE(ReadStoredGrouping(server, &stored));
    EXPECT_EQ(stored.def.sysdef & 0xF, 0x4u) << "module B in system 2";
    EXPECT_EQ(stored.b.sysnum, 2);
}

} // namespace
