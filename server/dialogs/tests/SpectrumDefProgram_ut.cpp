// "Dualparameter and Calculated spectra" in korv.exe under Wine with simulated modules (the
// shell's test kit): opened by WM_COMMAND 1108 posted to "KORV Server", a sum added through
// "CALCSPEC" and a map through "LISTMAP" across the process boundary, OK; the new spectra as
// another client sees them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Messages.h"
#include "ProgramDialogs.h"
#include "Rovud.h"
#include "RovudBind.h"
#include "ServerTestKit.h"
#include "SpectrumDefIds.h"
#include "SpectrumSections.h"

namespace {

constexpr int kStartMs = 30000;

void Post(HWND dialog, int id)
{
    PostClick(dialog, id);
}

void Pick(HWND dialog, int combo, int index)
{
    SendDlgItemMessageA(dialog, combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, combo)));
}

// The name line of spectrum s as another process maps it.
std::string SectionName(int s)
{
    char name[32];
    std::snprintf(name, sizeof name, kTextSectionFmt, s);
    HANDLE map = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    if (!map) return "(no section)";
    std::string text;
    if (const auto* t = static_cast<const SpectrumTexts*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0))) {
        text.assign(t->cmline[kCmlineName], strnlen(t->cmline[kCmlineName], 60));
        UnmapViewOfFile(t);
    }
    CloseHandle(map);
    return text;
}

// The counts of spectrum s summed over its first `channels` channels, or -1 without its section.
double CountsTotal(int s, size_t channels)
{
    char name[32];
    std::snprintf(name, sizeof name, kCountsSectionFmt, s);
    HANDLE map = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    if (!map) return -1;
    double total = -1;
    if (const auto* counts = static_cast<const uint32_t*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, channels * 4))) {
        total = 0;
        for (size_t c = 0; c < channels; ++c) total += counts[c];
        UnmapViewOfFile(counts);
    }
    CloseHandle(map);
    return total;
}

bool CountsSectionExists(int s)
{
    char name[32];
    std::snprintf(name, sizeof name, kCountsSectionFmt, s);
    HANDLE map = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    if (map) CloseHandle(map);
    return map != nullptr;
}

TEST(SpectrumDefProgram, SumAndMapDefinedThroughTheDialogsOfTheRunningServer)
{
    // One event on every input in every sweep, in the middle of the sweep (above channel 0).
    ServerRun run;
    run.simulation = "devices=1\nrate=2000\ncounts=fixed\nevents=1\ntimes=pattern\n";
    ServerProcess server(run);
    HWND main = server.WaitForStartup(kStartMs);
    ASSERT_NE(main, nullptr);
    PeerWindow listener("KorvStatusRecorder");

    PostMessageA(main, WM_COMMAND, CmdMapSpectraDlg, 0);
    HWND dialog = WaitDialog(server.Pid(), "Dualparameter and Calculated spectra");
    ASSERT_NE(dialog, nullptr);
    PostMessageA(main, WM_COMMAND, CmdMapSpectraDlg, 0);
    Sleep(300);
    int open = 0;
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "#32770", "Dualparameter and Calculated spectra")) != nullptr;) ++open;
    EXPECT_EQ(open, 1) << "a second 1108 opens nothing";

    // A sum of inputs 1 and 3.
    Post(dialog, IDC_SD_ADDCALC);
    HWND calc = WaitDialog(server.Pid(), "Calculated Spectrum Setting");
    ASSERT_NE(calc, nullptr);
    Pick(calc, IDC_DEF_SOURCE2, 2);
    // Lowest channel 1 for both inputs (50 is offered), so that every event of the short run
    // below takes part, and no start marker (channel 0).
    SetDlgItemTextA(calc, IDC_DEF_THRESHOLD1, "1");
    SetDlgItemTextA(calc, IDC_DEF_THRESHOLD2, "1");
    Post(calc, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(calc); }, 10000));
    // A map of inputs 1 and 2.
    Post(dialog, IDC_SD_ADDMULTI);
    HWND map = WaitDialog(server.Pid(), "Multi Display Setting");
    ASSERT_NE(map, nullptr);
    Pick(map, IDC_DEF_SOURCE1, 0);
    Pick(map, IDC_DEF_SOURCE2, 1);
    SetDlgItemTextA(map, IDC_DEF_THRESHOLD1, "1");
    SetDlgItemTextA(map, IDC_DEF_THRESHOLD2, "1");
    Post(map, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(map); }, 10000));
    Post(dialog, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 10000));
    ASSERT_TRUE(listener.WaitFor("KORVStatus 222 0", 10000));

    SetEnvironmentVariableA("ROVUD_STORE", server.Store().c_str());
    RovudApi api{};
    HMODULE library = LoadRovud(&api);
    SetEnvironmentVariableA("ROVUD_STORE", nullptr);
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(api.GetSettingData && api.GetDefData);
    DefData def{};
    ASSERT_NE(api.GetDefData(&def), 0);
    const int base = def.nbase;
    EXPECT_EQ(def.nused, base + 2);
    SettingData sum{}, mapped{};
    ASSERT_NE(api.GetSettingData(&sum, base), 0);
    ASSERT_NE(api.GetSettingData(&mapped, base + 1), 0);
    FreeLibrary(library);
    EXPECT_EQ(sum.active & 0xF, 5u);
    EXPECT_EQ(sum.param, 0x8000u | (0x8002u << 16));
    EXPECT_EQ(mapped.active & 0xF, 3u);
    EXPECT_EQ(mapped.xdim, 256);
    EXPECT_EQ(mapped.range, 65536u);

    EXPECT_TRUE(CountsSectionExists(base));
    EXPECT_TRUE(CountsSectionExists(base + 1));
    EXPECT_EQ(SectionName(base), "SUMA1_A3");
    EXPECT_EQ(SectionName(base + 1), "A1 x A2");

    const auto log = listener.Log();
    const auto layout = std::find(log.begin(), log.end(), "KORVStatus 139 0");
    const auto names = std::find(log.begin(), log.end(), "KORVStatus 222 0");
    ASSERT_NE(layout, log.end());
    EXPECT_LT(layout - log.begin(), names - log.begin());

    // A short run fills the new spectra: each input has its one event of every sweep above the
    // lowest channel, so the sum and the map count once per sweep, as many as input 3 got.
    auto state = [&] { return PublishedState(server.Store(), 0); };
    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitUntil([&] { return state() == 1; }, kStartMs));
    Sleep(1000);
    PostMessageA(main, WM_COMMAND, CmdHalt1, 0);
    ASSERT_TRUE(WaitUntil([&] { return state() == 0; }, kStartMs));
    const double third = CountsTotal(2, 4096);
    EXPECT_GT(third, 100);
    EXPECT_EQ(CountsTotal(base, sum.range), third);
    EXPECT_EQ(CountsTotal(base + 1, mapped.range), third);
}

} // namespace
