// "KORV Settings" in korv.exe under Wine with simulated modules (the shell's test kit): opened
// by WM_COMMAND 1105 posted to "KORV Server", driven across the process boundary, committed.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "HardwDlgIds.h"
#include "Messages.h"
#include "ProgramDialogs.h"
#include "Rovud.h"
#include "RovudBind.h"
#include "ServerTestKit.h"

namespace {

constexpr int kStartMs = 30000;

// The visible "KORV Settings" dialogs of the process.
int SettingsDialogs(DWORD pid, HWND* first)
{
    return DialogsOf(pid, "KORV Settings", first);
}

TEST(HardwDlgProgram, OpenedByTheMenuCommandAndCommittedWithOk)
{
    ServerRun run;
    run.ini = "devices=2\r\n";
    run.simulation = "devices=2\n";
    ServerProcess server(run);
    HWND main = server.WaitForStartup(kStartMs);
    ASSERT_NE(main, nullptr);
    PeerWindow listener("KorvStatusRecorder");
    uint32_t next = 0;
    WordFormatWritesSince(server.ControlBlock(), &next);

    PostMessageA(main, WM_COMMAND, CmdHardwareDlg, 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return SettingsDialogs(server.Pid(), &dialog) == 1; }, 10000));
    PostMessageA(main, WM_COMMAND, CmdHardwareDlg, 0);
    Sleep(500);
    EXPECT_EQ(SettingsDialogs(server.Pid(), nullptr), 1) << "a second 1105 opens nothing";

    SendDlgItemMessageA(dialog, IDC_HW_RANGE, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("8192"));
    SendDlgItemMessageA(dialog, IDC_HW_BINWIDTH, CB_SETCURSEL, 3, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_HW_BINWIDTH, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_HW_BINWIDTH)));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 10000));
    ASSERT_TRUE(listener.WaitFor("KORVStatus 162 0", 10000));

    // The published settings, as another client reads them.
    SetEnvironmentVariableA("ROVUD_STORE", server.Store().c_str());
    RovudApi api{};
    HMODULE library = LoadRovud(&api);
    SetEnvironmentVariableA("ROVUD_STORE", nullptr);
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(api.GetSettingData && api.GetTAVSetting);
    for (int s : {0, 2}) {
        SettingData setting{};
        ASSERT_NE(api.GetSettingData(&setting, s), 0);
        EXPECT_EQ(setting.range, 8192u) << s;
        EXPECT_EQ(setting.bitshift & 0xFFFF, 3u) << s;
    }
    TAVSetting tav{};
    EXPECT_NE(api.GetTAVSetting(&tav, 0), 0);
    FreeLibrary(library);

    EXPECT_GE(WordFormatWritesSince(server.ControlBlock(), &next), 2u) << "both modules programmed";
    const auto log = listener.Log();
    const auto layout = std::find(log.begin(), log.end(), "KORVStatus 139 0");
    const auto status = std::find(log.begin(), log.end(), "KORVStatus 162 0");
    ASSERT_NE(layout, log.end());
    EXPECT_LT(layout - log.begin(), status - log.begin());

    // The dialog can open again.
    PostMessageA(main, WM_COMMAND, CmdHardwareDlg, 0);
    ASSERT_TRUE(WaitUntil([&] { return SettingsDialogs(server.Pid(), &dialog) == 1; }, 10000));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 10000));
}

} // namespace
