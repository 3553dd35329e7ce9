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

    // B out of system 1 into system 2.
    ASSERT_EQ(SendDlgItemMessageA(dialog, IDC_SYS_LIST1, LB_GETCOUNT, 0, 0), 2);
    SendDlgItemMessageA(dialog, IDC_SYS_LIST1, LB_SETCURSEL, 1, 0);
    Post(dialog, IDC_SYS_REMOVE1);
    Post(dialog, IDC_SYS_ADD2);
    ASSERT_TRUE(WaitUntil([&] { return SendDlgItemMessageA(dialog, IDC_SYS_LIST2, LB_GETCOUNT, 0, 0) == 1; }, 10000));
    Post(dialog, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 10000));
    ASSERT_TRUE(listener.WaitFor("KORVStatus 162 0", 10000));
    for (int m = 0; m < 2; ++m) EXPECT_GT(WordFormatWritesSince(server.ControlBlock(), &next[m], m), 0u) << "module " << m << " programmed";

    SetEnvironmentVariableA("ROVUD_STORE", server.Store().c_str());
    RovudApi api{};
    HMODULE library = LoadRovud(&api);
    SetEnvironmentVariableA("ROVUD_STORE", nullptr);
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(api.GetDefData && api.GetTAVSetting);
    DefData def{};
    ASSERT_NE(api.GetDefData(&def), 0);
    TAVSetting a{}, b{};
    ASSERT_NE(api.GetTAVSetting(&a, 0), 0);
    ASSERT_NE(api.GetTAVSetting(&b, 1), 0);
    FreeLibrary(library);
    EXPECT_EQ(def.sysdef & 0xF, 0x4u) << "module B in system 2";
    EXPECT_EQ(def.nsystems, 2);
    EXPECT_EQ(a.sysnum, 1);
    EXPECT_EQ(b.sysnum, 2);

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

} // namespace
