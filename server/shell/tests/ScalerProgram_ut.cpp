// The scalers and the status dialog in korv.exe under Wine on a simulated module (the shell's
// test kit): the "Scaler Settings" dialog opened from "KORV Settings" and confirmed, a run
// started and halted, and what another process sees: the block "KORV_CNT_0" with the
// simulated counters, a fake ratemeter window "KORV-Scaler" with its notices, and the main
// window fitted around the status dialog.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "Messages.h"
#include "ServerTestKit.h"
#include "SpectrumSections.h"

namespace {

constexpr int kStartMs = 60000;
constexpr int kCheckEnable = 928; // "&Enable counting" of "Scaler Settings"
constexpr int kHardwScaler = 701; // "Sc&aler..." of "KORV Settings"
constexpr int kCheckRtPreset = 907; // "Realtime preset (ms):" of "Scaler Settings"
constexpr int kEditRtPreset = 908;

// The block as a second process reads it.
class ScalerBlockView {
public:
    ScalerBlockView()
    {
        map_ = OpenFileMappingA(FILE_MAP_READ, FALSE, "KORV_CNT_0");
        if (map_) block_ = static_cast<const ScalerBlock*>(MapViewOfFile(map_, FILE_MAP_READ, 0, 0, kScalerSectionBytes));
    }
    ~ScalerBlockView()
    {
        if (block_) UnmapViewOfFile(block_);
        if (map_) CloseHandle(map_);
    }
    bool Mapped() const { return block_ != nullptr; }
    int64_t Word(int w) const { return reinterpret_cast<const volatile int64_t*>(block_->word)[w]; }

private:
    HANDLE map_ = nullptr;
    const ScalerBlock* block_ = nullptr;
};

int Count(const std::vector<std::string>& log, const std::string& line)
{
    return static_cast<int>(std::count(log.begin(), log.end(), line));
}

// "Scaler Settings" opened from "KORV Settings" (Settings > Hardware... > Scaler...), which stays
// open under it (`hardw`); null when either did not come.
HWND OpenScalerSettings(const ServerProcess& server, HWND main, HWND& hardw)
{
    PostMessageA(main, WM_COMMAND, CmdHardwareDlg, 0);
    hardw = nullptr;
    if (!WaitUntil([&] { return (hardw = ProcessDialog(server.Pid(), "KORV Settings")) != nullptr; }, 10000))
        return nullptr;
    PostMessageA(hardw, WM_COMMAND, MAKEWPARAM(kHardwScaler, BN_CLICKED), 0);
    HWND scaler = nullptr;
    WaitUntil([&] { return (scaler = ProcessDialog(server.Pid(), "Scaler Settings")) != nullptr; }, 10000);
    return scaler;
}

} // namespace

TEST(ScalerProgram, CountersReachTheBlockAndTheRatemeterIsToldOfEveryChange)
{
    PeerWindow ratemeter(kScalerClass);
    ServerRun run;
    run.ini = "devices=1\r\nupdaterate=100\r\n";
    run.simulation = "devices=1\nrate=1000\nscalerevents=0\nscalerrate=1000,-500,250,2000,0,10\n";
    {
        ServerProcess server(run);
        HWND main = server.WaitForStartup(kStartMs);
        ASSERT_NE(main, nullptr);

        // The main window holds the status dialog and is fitted around it.
        HWND status = FindWindowExA(main, nullptr, "#32770", nullptr);
        ASSERT_NE(status, nullptr);
        RECT inner, dialog;
        GetClientRect(main, &inner);
        GetClientRect(status, &dialog);
        EXPECT_EQ(inner.right, dialog.right + 3);
        EXPECT_EQ(inner.bottom, dialog.bottom + 3);

        ScalerBlockView block;
        ASSERT_TRUE(block.Mapped());

        // "Scaler Settings" from "KORV Settings": all six counters enabled, OK.
        HWND hardw = nullptr;
        HWND scaler = OpenScalerSettings(server, main, hardw);
        ASSERT_NE(scaler, nullptr);
        SendDlgItemMessageA(scaler, kCheckEnable, BM_SETCHECK, BST_CHECKED, 0);
        PostMessageA(scaler, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(scaler); }, 10000));
        EXPECT_TRUE(ratemeter.WaitFor("WM_COMMAND 1 0", 5000));
        PostMessageA(hardw, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(hardw); }, 10000));
        const int noticesBefore = Count(ratemeter.Log(), "WM_COMMAND 1 0");

        // A run: the counters count, counter 2 down, and the clock runs.
        PostMessageA(main, WM_COMMAND, CmdStart1, 0);
        ASSERT_TRUE(WaitUntil([&] { return block.Word(0) > 200 && block.Word(3) > 800; }, 20000))
            << block.Word(0) << " " << block.Word(3);
        EXPECT_LT(block.Word(1), 0);
        EXPECT_GT(block.Word(8), 1'000'000'000'000); // ms since 1970
        PostMessageA(main, WM_COMMAND, CmdHalt1, 0);
        // Halted, and the block no longer being rewritten (its clock goes to 0 before the halt
        // has told the ratemeter and lowered the update flag).
        ASSERT_TRUE(WaitUntil([&] { return block.Word(8) == 0 && block.Word(19) == 0; }, 20000)) << block.Word(19);
        EXPECT_GT(block.Word(18), 0); // the scaler time of the run, in ms
        // Counter 4 counts eight times as fast as counter 3 (whole counts, read at one latch).
        EXPECT_NEAR(static_cast<double>(block.Word(3)), 8.0 * static_cast<double>(block.Word(2)), 16.0);
        EXPECT_NEAR(static_cast<double>(block.Word(1)), -0.5 * static_cast<double>(block.Word(0)), 4.0);
        // Start, the reads of the run and the halt told the ratemeter.
        EXPECT_GE(Count(ratemeter.Log(), "WM_COMMAND 1 0") - noticesBefore, 3);

        PostMessageA(main, WM_CLOSE, 0, 0);
        ASSERT_TRUE(server.WaitExit(30000));
    }
    EXPECT_TRUE(ratemeter.WaitFor("WM_COMMAND 2 0", 5000));
}

// "Realtime preset (ms):" of "Scaler Settings" takes milliseconds: 1500 typed, the preset
// enabled, OK; the next run ends by itself after 1.5 s of real time.
TEST(ScalerProgram, TheRealtimePresetTypedInMillisecondsEndsTheRun)
{
    ServerRun run;
    run.ini = "devices=1\r\nupdaterate=100\r\n";
    run.uiAnswer = "7"; // "Save Settings ?": No
    ServerProcess server(run);
    HWND main = server.WaitForStartup(kStartMs);
    ASSERT_NE(main, nullptr);

    HWND hardw = nullptr;
    HWND scaler = OpenScalerSettings(server, main, hardw);
    ASSERT_NE(scaler, nullptr);
    SendDlgItemMessageA(scaler, kCheckRtPreset, BM_SETCHECK, BST_CHECKED, 0);
    SetDlgItemTextA(scaler, kEditRtPreset, "1500");
    PostMessageA(scaler, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(scaler); }, 10000));
    PostMessageA(hardw, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(hardw); }, 10000));

    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, 10000));
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, 15000)) << "the run did not end by its preset";
    StatusData st{};
    ASSERT_TRUE(StoredStatusRecord(server.Store(), 0, &st));
    EXPECT_NEAR(st.realtime, 1.5, 0.3);

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(server.WaitExit(30000));
}
