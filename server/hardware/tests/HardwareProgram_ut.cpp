// The hardware start-up in korv.exe under Wine with the simulated modules (ferrox.dll), each
// run in a folder of its own with its KORV.INI and simulation (the shell's test kit).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FerroxSimControl.h"
#include "Rovud.h"
#include "RovudBind.h"
#include "ServerTestKit.h"

namespace {

constexpr int kStartMs = 30000;
constexpr int kEndMs = 30000;

// The simulation's control block of a running server: copied while the server runs.
struct SimView {
    bool ok = false;
    FerroxControlBlock block{};
};

SimView ReadControl(const std::string& name)
{
    SimView view;
    HANDLE map = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
    if (!map) return view;
    if (const void* p = MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0)) {
        std::memcpy(&view.block, p, sizeof view.block);
        view.ok = view.block.Magic == kFerroxControlMagic;
        UnmapViewOfFile(p);
    }
    CloseHandle(map);
    return view;
}

// The values written to register `reg` of module m, in order.
std::vector<uint16_t> Values(const FerroxControlBlock& c, int m, uint16_t reg)
{
    std::vector<uint16_t> out;
    const uint32_t first = c.WriteLogNext > kFerroxWriteLogSize ? c.WriteLogNext - kFerroxWriteLogSize : 0;
    for (uint32_t i = first; i < c.WriteLogNext; ++i) {
        const FerroxWriteLogEntry& e = c.WriteLog[i % kFerroxWriteLogSize];
        if (e.Module == m && e.Reg == reg) out.push_back(e.Value);
    }
    return out;
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Types(const std::vector<int>& models)
{
    std::string text;
    for (int m = 0; m < 4; ++m) text += (m ? "," : "") + std::to_string(m < static_cast<int>(models.size()) ? models[m] : 4);
    return text;
}

// The status records of a running server's input spectra as another process reads them from
// the data-exchange library: the library is loaded with the run's store and freed again.
struct PublishedStatus {
    bool bound = false;
    int inputs = 0;                 // nbase of the stored definition
    std::vector<StatusData> status; // of spectra 0 .. inputs - 1
    int storedBeyond = 0;           // records stored for spectra from `inputs` on
};

PublishedStatus ReadPublishedStatus(const std::string& store)
{
    PublishedStatus out;
    SetEnvironmentVariableA("ROVUD_STORE", store.c_str());
    RovudApi api{};
    HMODULE library = LoadRovud(&api);
    SetEnvironmentVariableA("ROVUD_STORE", nullptr);
    if (!library) return out;
    DefData def{};
    out.bound = api.GetDefData && api.GetStatusData && api.GetDefData(&def) != 0;
    if (out.bound) {
        out.inputs = def.nbase;
        for (int s = 0; s < 64; ++s) {
            StatusData st{};
            const int got = api.GetStatusData(&st, s);
            if (s < def.nbase) {
                out.status.push_back(st);
                if (!got) out.bound = false;
            } else if (got) {
                ++out.storedBeyond;
            }
        }
    }
    FreeLibrary(library);
    return out;
}

// True when the hardware delay calibration was started (bit 3 of the strobe register 0x30).
bool CalibrationStarted(const FerroxControlBlock& c, int m)
{
    for (uint16_t v : Values(c, m, 0x30))
        if (v & 8) return true;
    return false;
}

} // namespace

// 1, 2 and 4 modules of each model and board id: opened, identified, their options read; the
// PLL programmed for 10 MHz where the server chooses the clock, 80 ps selected, the offsets
// loaded from the simulated EEPROM and used for the thresholds.
TEST(HardwareProgram, ModulesOfEachModelAndBoardStartUp)
{
    struct Device {
        int model;
        int board;
    };
    const std::vector<std::vector<Device>> cases = {
        {{6, 0xC11}},
        {{4, 0xC41}, {5, 0xC18}},
        {{5, 0xC51}, {6, 0xC11}, {4, 0xC18}, {6, 0xC41}},
    };
    for (const std::vector<Device>& devices : cases) {
        const int n = static_cast<int>(devices.size());
        SCOPED_TRACE(n);
        std::vector<int> models;
        ServerRun run;
        run.simulation = "devices=" + std::to_string(n) + "\ndacoffsets=10,10,10,10,10,10,10,10\n";
        for (int m = 0; m < n; ++m) {
            models.push_back(devices[m].model);
            run.simulation += "[device" + std::to_string(m) + "]\nmodel=" + std::to_string(devices[m].model) +
                              "\nboard=" + std::to_string(devices[m].board) + "\n";
        }
        run.ini = "devices=" + std::to_string(n) + "\r\ntype=" + Types(models) + "\r\nspeed=4,4,4,4\r\n";
        run.arguments = "/exitafter=1000";
        ServerProcess server(run);
        ASSERT_NE(server.WaitForStartup(kStartMs), nullptr);
        const SimView sim = ReadControl(server.ControlBlock());
        ASSERT_TRUE(sim.ok);
        for (int m = 0; m < n; ++m) {
            SCOPED_TRACE(m);
            EXPECT_EQ(sim.block.Module[m].Opened, 1u);
            const auto high = Values(sim.block, m, 0x34);
            const auto low = Values(sim.block, m, 0x33);
            if (devices[m].board & 0x40) {
                EXPECT_TRUE(high.empty()) << "the board chooses its clock";
            } else {
                ASSERT_EQ(high.size(), 3u);
                EXPECT_EQ(high[0], 0x06);
                EXPECT_EQ(low, (std::vector<uint16_t>{0x0029, 0xF924, 0x7D02}));
                EXPECT_EQ(Values(sim.block, m, 0x08).back() & 0x0F, 0x0A) << "the oven oscillator in use";
            }
            // The time base: 80 ps (register 5 without bit 15) after the PLL set-up.
            const auto clock = Values(sim.block, m, 0x05);
            ASSERT_FALSE(clock.empty());
            EXPECT_EQ(clock.back(), 0x0020);
            // Every threshold code is the default threshold with the offset of 10 from the EEPROM.
            const auto codes = Values(sim.block, m, 0x38);
            ASSERT_FALSE(codes.empty());
            for (uint16_t v : codes) EXPECT_EQ(v >> 4, 0x92C + 10);
        }
        DWORD code = 1;
        ASSERT_TRUE(server.WaitExit(kEndMs, &code));
        EXPECT_EQ(code, 0u);
        EXPECT_TRUE(server.UiLog().empty());
        EXPECT_EQ(ReadFile(server.Folder() + "KORV.INI"), run.ini) << "nothing to rewrite";
    }
}

TEST(HardwareProgram, MoreDevicesThanConfiguredOpenNotepadAndEndTheServer)
{
    ServerRun run;
    run.ini = "devices=1\r\ntype=6,4,4,4\r\n";
    run.simulation = "devices=2\n";
    ServerProcess server(run);
    DWORD code = 1;
    ASSERT_TRUE(server.WaitExit(kEndMs, &code));
    EXPECT_EQ(code, 0u);
    const auto ui = server.UiLog();
    EXPECT_TRUE(Has(ui, "1|KORV Server|There are more modules plugged in! "));
    EXPECT_TRUE(Has(ui, "6||NOTEPAD.EXE KORV.INI")) << "logged, not started";
    EXPECT_FALSE(Has(server.RovudLog(), "ClientExec"));
}

// A model type that differs from KORV.INI: its line alone is rewritten, every other byte stays,
// and the server runs on. An input count that cannot be written ends it with Notepad.
TEST(HardwareProgram, AKeyThatDiffersIsRewrittenOrTheServerEnds)
{
    {
        ServerRun run;
        run.ini = "; my modules\r\ndevices=1\r\nTYPE=4,4,4,4\r\nspeed=4,4,4,4\r\nupdaterate=1000";
        run.simulation = "devices=1\nmodel=6\n";
        run.arguments = "/exitafter=500";
        ServerProcess server(run);
        DWORD code = 1;
        ASSERT_TRUE(server.WaitExit(kEndMs, &code));
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(ReadFile(server.Folder() + "KORV.INI"),
                  "; my modules\r\ndevices=1\r\ntype=6,4,4,4\r\nspeed=4,4,4,4\r\nupdaterate=1000");
        EXPECT_TRUE(server.UiLog().empty());
        EXPECT_TRUE(Has(server.RovudLog(), "ClientExec"));
    }
    {
        // No KORV.INI: the built-in single module of eight inputs meets one of four.
        ServerRun run;
        run.ini = "";
        run.simulation = "devices=1\nmodel=4\ncaps=0x08A30000\n";
        ServerProcess server(run);
        DWORD code = 1;
        ASSERT_TRUE(server.WaitExit(kEndMs, &code));
        EXPECT_EQ(code, 0u);
        const auto ui = server.UiLog();
        EXPECT_TRUE(Has(ui, "1|KORV Server|Please edit KORV.INI and set tofnum=4,8,8,8 !"));
        EXPECT_TRUE(Has(ui, "6||NOTEPAD.EXE KORV.INI"));
        EXPECT_FALSE(Has(server.RovudLog(), "ClientExec"));
    }
}

// A model-3 device leaves the list; the device behind it becomes module A.
TEST(HardwareProgram, AnUnknownModelIsRemovedAndTheNextDeviceUsed)
{
    ServerRun run;
    run.ini = "devices=1\r\ntype=6,4,4,4\r\nspeed=4,4,4,4\r\n";
    run.simulation = "devices=2\n[device0]\nmodel=3\n";
    run.arguments = "/exitafter=1000";
    ServerProcess server(run);
    ASSERT_NE(server.WaitForStartup(kStartMs), nullptr);
    const SimView sim = ReadControl(server.ControlBlock());
    ASSERT_TRUE(sim.ok);
    EXPECT_EQ(sim.block.Module[0].Opened, 0u);
    EXPECT_EQ(sim.block.Module[1].Opened, 1u);
    DWORD code = 1;
    ASSERT_TRUE(server.WaitExit(kEndMs, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(server.UiLog().empty());
}

// DDR memory that never reports ready: the modules restarted, the memory reset, then used
// without it.
TEST(HardwareProgram, DdrMemoryThatNeverGetsReadyIsGivenUp)
{
    ServerRun run;
    run.ini = "devices=1\r\ntype=6,4,4,4\r\nspeed=4,4,4,4\r\n";
    run.simulation = "devices=1\nddrfail=never\n";
    run.arguments = "/exitafter=500";
    ServerProcess server(run);
    InfoWatcher watcher(server.Pid());
    ASSERT_TRUE(watcher.WaitForText("DDR-RAM not found or successfully initialized! \nRestarting..!", kStartMs));
    ASSERT_TRUE(watcher.WaitForText("DDR-RAM not found or successfully initialized! \nTrying to reset..!", kStartMs));
    DWORD code = 1;
    ASSERT_TRUE(server.WaitExit(60000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(Has(server.UiLog(), "Working without DDR-RAM!"));
    EXPECT_TRUE(Has(server.RovudLog(), "ClientExec"));
}

// A close of the main window while the start-up pauses (its first pause lets messages through
// before the modules are opened): the questions of a close are asked, the start-up ends and the
// server exits instead of waiting for a quit that the pause took.
TEST(HardwareProgram, ACloseDuringTheStartUpPauseEndsTheServer)
{
    ServerRun run;
    run.ini = "devices=1\r\ntype=6,4,4,4\r\nspeed=4,4,4,4\r\n";
    ServerProcess server(run);
    HWND window = server.WaitForWindow(kStartMs);
    ASSERT_NE(window, nullptr);
    PostMessageA(window, WM_CLOSE, 0, 0);
    DWORD code = 1;
    ASSERT_TRUE(server.WaitExit(kEndMs, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(Has(server.UiLog(), "1|KORV Server|Measurement is running! Ok to stop?"));
    const auto rovud = server.RovudLog();
    EXPECT_TRUE(Has(rovud, "DestroyClient"));
    EXPECT_FALSE(Has(rovud, "ClientExec")) << "the start-up did not go on";
}

// A module without saved delay words: every module is programmed at start-up; with
// "fastcalib=1" the hardware delay calibration runs then and every input spectrum is published
// idle; with "fastcalib=0" it stays requested, spectrum 0 shows "Calibrating" (the state that
// goes with CalibBusy) and nothing is calibrated yet. Only input spectra are published.
TEST(HardwareProgram, StartUpCalibratesWithFastcalibAndOtherwiseLeavesTheRequest)
{
    for (int fastcalib : {1, 0}) {
        SCOPED_TRACE(fastcalib);
        ServerRun run;
        run.ini = "devices=2\r\ntype=6,6,4,4\r\nspeed=4,4,4,4\r\nfastcalib=" + std::to_string(fastcalib) + "\r\n";
        run.simulation = "devices=2\ncalms=20\n";
        run.arguments = "/exitafter=3000";
        ServerProcess server(run);
        ASSERT_NE(server.WaitForStartup(kStartMs), nullptr);
        const PublishedStatus published = ReadPublishedStatus(server.Store());
        const SimView sim = ReadControl(server.ControlBlock());
        ASSERT_TRUE(sim.ok);
        ASSERT_TRUE(published.bound);
        EXPECT_EQ(published.inputs, 16);
        EXPECT_EQ(published.storedBeyond, 0);
        for (int m = 0; m < 2; ++m) {
            SCOPED_TRACE(m);
            EXPECT_FALSE(Values(sim.block, m, 0x0B).empty()) << "programmed";
            EXPECT_EQ(CalibrationStarted(sim.block, m), fastcalib == 1);
        }
        for (int s = 0; s < published.inputs; ++s) {
            const uint32_t expected = fastcalib == 0 && s < 2 ? 0x10u : 0u;
            EXPECT_EQ(published.status[s].state, expected) << s;
        }
        DWORD code = 1;
        ASSERT_TRUE(server.WaitExit(kEndMs, &code));
        EXPECT_EQ(code, 0u);
    }
}
