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
#include "ScalerDlgIds.h"
#include "ServerTestKit.h"
#include "SpectrumSections.h"

namespace {

constexpr int kStartMs = 30000;

// The visible "KORV Settings" dialogs of the process.
int SettingsDialogs(DWORD pid, HWND* first)
{
    return DialogsOf(pid, "KORV Settings", first);
}

// The settings of module A and its inputs as another client reads them: the published records
// and the calibrations of the values sections.
struct PublishedSettings {
    TAVSetting tav{};
    SettingData setting[8]{};
    double calibration[8][2]{};
    bool Take(const ServerProcess& server)
    {
        SetEnvironmentVariableA("ROVUD_STORE", server.Store().c_str());
        RovudApi api{};
        HMODULE library = LoadRovud(&api);
        SetEnvironmentVariableA("ROVUD_STORE", nullptr);
        if (!library) return false;
        bool read = api.GetTAVSetting && api.GetSettingData && api.GetTAVSetting(&tav, 0) != 0;
        for (int s = 0; s < 8 && read; ++s) read = api.GetSettingData(&setting[s], s) != 0;
        FreeLibrary(library);
        for (int s = 0; s < 8 && read; ++s) {
            const std::vector<double> values = SpectrumValuesOf(s);
            read = !values.empty();
            if (read) {
                calibration[s][0] = values[SpectrumValue::caloff];
                calibration[s][1] = values[SpectrumValue::calfact];
            }
        }
        return read;
    }
};

// Started with the built-in settings on a model 6 module: the first channel is 1 (the module
// starts its sweeps at the start input, whose start events fall before the window), the sweep
// mode b080. "Enable counting" in "Scaler Settings", then OK in "KORV Settings" with nothing
// else changed: no module or spectrum setting and no calibration changes, and the settings
// saved at the end hold the same.
TEST(HardwDlgProgram, OkWithNothingChangedChangesNoSetting)
{
    ServerRun run;
    run.ini = "devices=1\r\n";
    run.simulation = "devices=1\n";
    run.uiAnswer = "6"; // "Save Settings ?": Yes
    ServerProcess server(run);
    HWND main = server.WaitForStartup(kStartMs);
    ASSERT_NE(main, nullptr);
    PeerWindow listener("KorvStatusRecorder");
    PublishedSettings before;
    ASSERT_TRUE(before.Take(server));
    EXPECT_EQ(before.tav.fstchan, 1.0);
    EXPECT_EQ(before.tav.sweepmode, 0xB080u);

    PostMessageA(main, WM_COMMAND, CmdHardwareDlg, 0);
    HWND dialog = WaitDialog(server.Pid(), "KORV Settings");
    ASSERT_NE(dialog, nullptr);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_HW_SCALER, BN_CLICKED), 0);
    HWND scaler = WaitDialog(server.Pid(), "Scaler Settings");
    ASSERT_NE(scaler, nullptr);
    SendDlgItemMessageA(scaler, IDC_SC_ENABLE, BM_SETCHECK, BST_CHECKED, 0);
    PostMessageA(scaler, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(scaler); }, 10000));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 10000));
    ASSERT_TRUE(listener.WaitFor("KORVStatus 162 0", 10000));

    PublishedSettings after;
    ASSERT_TRUE(after.Take(server));
    EXPECT_EQ(after.tav.fstchan, 1.0);
    EXPECT_EQ(after.tav.sweepmode, 0xB080u);
    const auto* a = reinterpret_cast<const unsigned char*>(&after.tav);
    const auto* b = reinterpret_cast<const unsigned char*>(&before.tav);
    for (size_t i = 0; i < sizeof before.tav; ++i) EXPECT_EQ(a[i], b[i]) << "byte " << i << " of the module's setting";
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(std::memcmp(&after.setting[s], &before.setting[s], 80), 0) << "spectrum " << s;
        EXPECT_EQ(after.calibration[s][0], before.calibration[s][0]) << "caloff of spectrum " << s;
        EXPECT_EQ(after.calibration[s][1], before.calibration[s][1]) << "calfact of spectrum " << s;
    }

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(server.WaitExit(30000));
    const std::vector<std::string> saved = ReadLines(server.Folder() + "VEROR.set");
    EXPECT_NE(std::find(saved.begin(), saved.end(), "fstchan=1"), saved.end());
    EXPECT_NE(std::find(saved.begin(), saved.end(), "sweepmode=b080"), saved.end());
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

// A slip in KORV Settings with a map on each module: "40962048" typed over module A's range.
// OK asks first, naming the maps that would go; No keeps both maps and every range, and the
// dialog stays open. A range that no spectrum can hold, one beyond the field's limit and "2O48"
// typed key by key are refused with a message, asking nothing and taking nothing.
TEST(HardwDlgProgram, ARangeThatWouldRemoveTheMapsAsksFirstAndNoKeepsThem)
{
    ServerRun run;
    run.ini = "devices=2\r\n";
    run.simulation = "devices=2\n";
    run.uiAnswer = "7"; // No
    run.files.push_back({"VEROR.set", "[MAP0] A map\r\nrange=4096\r\nactive=3\r\nparam=80028000\r\nxdim=64\r\n"
                                      "[MAP1] B map\r\nrange=4096\r\nactive=3\r\nparam=80038001\r\nxdim=64\r\n"});
    ServerProcess server(run);
    HWND main = server.WaitForStartup(kStartMs);
    ASSERT_NE(main, nullptr);
    const auto published = [&](int s) {
        SettingData setting{};
        SetEnvironmentVariableA("ROVUD_STORE", server.Store().c_str());
        RovudApi api{};
        HMODULE library = LoadRovud(&api);
        SetEnvironmentVariableA("ROVUD_STORE", nullptr);
        if (library && api.GetSettingData) api.GetSettingData(&setting, s);
        if (library) FreeLibrary(library);
        return setting;
    };
    const auto has = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    ASSERT_EQ(published(16).active & ActiveBits::KindMask, uint32_t{KindMap});
    ASSERT_EQ(published(17).active & ActiveBits::KindMask, uint32_t{KindMap});

    PostMessageA(main, WM_COMMAND, CmdHardwareDlg, 0);
    HWND dialog = WaitDialog(server.Pid(), "KORV Settings");
    ASSERT_NE(dialog, nullptr);
    const std::string question = "1|KORV Server|With the range 40962048 of module A there is no room for derived "
                                 "spectra: spectra 17 A map, 18 B map would be removed with their counts and ROIs. "
                                 "Remove them and apply the settings?";
    SendDlgItemMessageA(dialog, IDC_HW_RANGE, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("40962048"));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    ASSERT_TRUE(WaitUntil([&] { return has(server.UiLog(), question); }, 10000));
    Sleep(500);
    EXPECT_TRUE(IsWindowVisible(dialog)) << "No: the dialog stays open";
    for (int s : {16, 17}) EXPECT_EQ(published(s).active & ActiveBits::KindMask, uint32_t{KindMap}) << "spectrum " << s;
    for (int s : {0, 1, 2}) EXPECT_EQ(published(s).range, 4096u) << "spectrum " << s;

    // Typed into the range, key by key, and OK: the message (a self-closing one) that says why
    // nothing was taken, with the dialog open.
    const auto refusedWith = [&](const std::string& typed, const std::string& message) {
        SendDlgItemMessageA(dialog, IDC_HW_RANGE, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        for (char c : typed) SendDlgItemMessageA(dialog, IDC_HW_RANGE, WM_CHAR, static_cast<WPARAM>(c), 1);
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        const std::string line = "7|KORV - Info|" + message;
        EXPECT_TRUE(WaitUntil([&] { return has(server.LogOnlyLines(), line); }, 10000)) << typed;
        EXPECT_TRUE(IsWindowVisible(dialog)) << typed;
    };
    refusedWith("2147483648", "The range 2147483648 of module A is more than it can have: its spectra would need "
                              "2147483648 channels, and a spectrum holds at most 2147483647. Please enter a smaller "
                              "range.");
    // Beyond what the field takes, and "2O48" (a letter O for the zero): refused as typed.
    for (const char* typed : {"40962048000", "2O48"})
        refusedWith(typed, "Range: \"" + std::string(typed) + "\" is not a whole number from 1 to 4294967232. "
                                                               "Please correct it; nothing was changed.");
    for (int s : {0, 1, 16, 17}) EXPECT_EQ(published(s).range, 4096u) << "spectrum " << s;
    const std::vector<std::string> asked = server.UiLog();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), question), 1) << "asked once only";
    EXPECT_EQ(published(0).range, 4096u);

    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 10000));
}

} // namespace

namespace {

// The server's visible message box ("KORV Server") whose text begins with `text`; null when none.
HWND ServerBoxWith(DWORD pid, const std::string& text)
{
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "#32770", "KORV Server")) != nullptr;) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process != pid || !IsWindowVisible(w)) continue;
        for (HWND c = nullptr; (c = FindWindowExA(w, c, "Static", nullptr)) != nullptr;) {
            char shown[512] = {};
            GetWindowTextA(c, shown, sizeof shown);
            if (std::string(shown).rfind(text, 0) == 0) return w;
        }
    }
    return nullptr;
}

uint64_t SimulatedSweeps(const ServerProcess& server, int m)
{
    FerroxControlBlock control{};
    return ReadSimulationControl(server.ControlBlock(), &control) ? control.Module[m].Sweeps : 0;
}

} // namespace

// OK with a range that removes the maps asks first. While the question is open (a user who has
// not read it yet), Cancel is pressed in the dialog and a Start is given: the dialog takes no
// Cancel while its question is open, and the Start runs after the commit, with the settings in
// force: the module measures (the commit's programming of the modules does not stop it).
TEST(HardwDlgProgram, CancelAndAStartDuringTheCommitsQuestionWaitForTheAnswer)
{
    ServerRun run;
    run.ini = "devices=2\r\n";
    run.simulation = "devices=2\nrate=2000\ncounts=fixed\nevents=1\ntimes=peaks\npeaks=1000\npeakwidth=200\n";
    run.uiAnswer = ""; // the question is answered below, once the Cancel and the Start were given
    run.files.push_back({"VEROR.set", "[MAP0] A map\r\nrange=4096\r\nactive=3\r\nparam=80028000\r\nxdim=64\r\n"});
    ServerProcess server(run);
    HWND main = server.WaitForStartup(kStartMs);
    ASSERT_NE(main, nullptr);
    PostMessageA(main, WM_COMMAND, CmdHardwareDlg, 0);
    HWND dialog = WaitDialog(server.Pid(), "KORV Settings");
    ASSERT_NE(dialog, nullptr);
    SendDlgItemMessageA(dialog, IDC_HW_RANGE, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("131072"));
    PostClick(dialog, IDOK);
    const std::string question = "With the range 131072 of module A there is no room for derived spectra";
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = ServerBoxWith(server.Pid(), question)) != nullptr; }, 10000));

    PostClick(dialog, IDCANCEL);
    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    Sleep(1000);
    EXPECT_TRUE(IsWindowVisible(dialog)) << "no Cancel while the question is open";
    EXPECT_EQ(PublishedState(server.Store(), 0), 0u) << "the Start waits for the commit";

    PostMessageA(box, WM_COMMAND, IDYES, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 10000)) << "OK ended the dialog";
    ASSERT_TRUE(WaitUntil([&] { return PublishedState(server.Store(), 0) == 1; }, 10000));
    EXPECT_EQ(ServerBoxWith(server.Pid(), ""), nullptr) << "nothing else asked";
    const uint64_t first = SimulatedSweeps(server, 0);
    Sleep(1500);
    EXPECT_GT(SimulatedSweeps(server, 0), first + 100) << "the started module measures";
    EXPECT_EQ(PublishedState(server.Store(), 0), 1u);
    const PublishedRecords records = ReadPublishedRecords(server.Store());
    ASSERT_TRUE(records.read);
    EXPECT_EQ(records.setting[0].range, 131072u);
    EXPECT_EQ(records.setting[16].active & ActiveBits::KindMask, uint32_t{KindNone}) << "the map removed";
}
