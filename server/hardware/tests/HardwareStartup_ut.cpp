// The hardware start-up against the simulated modules: opening, identification, the options
// checked against KORV.INI, the DDR memory with its restart, the time base and the offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "DeviceFunctions.h"
#include "Doubles.h"
#include "Evaluation.h"
#include "HardwareFixture.h"
#include "HardwareStartup.h"
#include "HardwareState.h"
#include "ModuleRecord.h"
#include "Scalers.h"
#include "ShellState.h"
#include "Settings.h"
#include "TimeBase.h"
#include "UsbLibrary.h"

namespace {

// A KORV.INI as a user keeps it: a comment, keys in any case, a last line without line end.
const char kIni[] = "; modules\r\ndevices=%d\r\nType=%s\r\ntofnum=8,8,8,8\r\nspeed=4,4,4,4\r\nupdaterate=1000";

std::string Ini(int devices, const char* types)
{
    char text[256];
    std::snprintf(text, sizeof text, kIni, devices, types);
    return text;
}

// The KORV.INI values of the file above.
void TakeIni(int devices, const int (&types)[4])
{
    gIni.devices = devices;
    for (int m = 0; m < kMaxModules; ++m) {
        gModule[m].type = types[m];
        gModule[m].tofnum = 8;
        gModule[m].speedsel = 4;
        gModule[m].speed = 7;
    }
}

} // namespace

class StartupTest : public HardwareTest {};

// Every module of 1, 2 and 4 of each model and board id opened, identified and read: the PLL of
// a board without its own clock programmed for 10 MHz, the 80 ps time base chosen, the saved
// offsets loaded.
TEST_F(StartupTest, OpensIdentifiesAndReadsEveryModule)
{
    struct Device {
        int model;
        int board;
    };
    const std::vector<std::vector<Device>> cases = {
        {{6, 0xC11}},
        {{4, 0xC41}, {6, 0xC18}},
        {{5, 0xC51}, {6, 0xC11}, {4, 0xC18}, {6, 0xC41}},
    };
    for (const std::vector<Device>& devices : cases) {
        struct {
            const std::vector<Device>& devices;
        } c{devices};
        const int n = static_cast<int>(c.devices.size());
        SCOPED_TRACE(n);
        std::string config = "devices=" + std::to_string(n) + "\ndacoffsets=1,-2,3,-4,5,-6,7,-8\n";
        int types[4] = {4, 4, 4, 4};
        std::string typeText;
        for (int m = 0; m < n; ++m) {
            config += "[device" + std::to_string(m) + "]\nmodel=" + std::to_string(c.devices[m].model) +
                      "\nboard=" + std::to_string(c.devices[m].board) + "\n";
            types[m] = c.devices[m].model;
        }
        for (int m = 0; m < kMaxModules; ++m) typeText += (m ? "," : "") + std::to_string(types[m]);
        WriteIni(Ini(n, typeText.c_str()));
        TakeIni(n, types);
        Simulate(config, n);

        EXPECT_EQ(StartHardware(), 1);
        EXPECT_EQ(ReadIni(), Ini(n, typeText.c_str())) << "nothing differs: nothing rewritten";
        EXPECT_TRUE(Boxes().empty());
        for (int m = 0; m < n; ++m) {
            SCOPED_TRACE(m);
            const ModuleRecord& rec = gModuleRecord[m];
            const bool fixedClock = (c.devices[m].board & 0x40) != 0;
            EXPECT_EQ(rec.Opened, 1u);
            EXPECT_EQ(rec.Absent, 0u);
            EXPECT_EQ(rec.ModelType, static_cast<uint32_t>(c.devices[m].model));
            EXPECT_EQ(rec.BoardFixedClock, fixedClock ? 1u : 0u);
            EXPECT_EQ(rec.UnitNumber, 100u + m);
            EXPECT_EQ(gTav[m].unitnumber, 100u + m);
            EXPECT_EQ(rec.FwMajor, 3);
            EXPECT_EQ(rec.FwMinor, 0x60);
            EXPECT_EQ(rec.MinTransfer, 512u);
            EXPECT_EQ(rec.BulkTimeout, 500u);
            EXPECT_EQ(rec.Ctrl0Copy, 0) << "never the board id read from register 0";
            EXPECT_EQ(gModule[m].tofnum, c.devices[m].model == 5 ? 2 : 8);
            // Speed code 4: the 80 ps mode, the internal speed lowered from 7 to 6.
            EXPECT_EQ(rec.Can80ps, 1u);
            EXPECT_EQ(gModule[m].speed, 6);
            EXPECT_EQ(rec.ClockCtrlCopy, 0x0020);
            EXPECT_EQ(gModule[m].PllValue, FreqToPllValue(1.25e10));
            EXPECT_EQ(rec.DacOffsets[1], -2);
            EXPECT_EQ(rec.DacOffsets[7], -8);
            EXPECT_EQ(rec.NoDacOffsets, 0u);
            // FIFO code 2: 1 GB of DDR memory, size code 2 (memory word 2 with bit 3).
            EXPECT_EQ(rec.MemorySize, 2u);
            EXPECT_EQ(gTav[m].memmode, 2u | 8u);
            EXPECT_EQ(rec.MemCtrlCopy & 0x1E0, 0x20 | 2 << 6);
            // The PLL words for a 10 MHz reference, only where the server chooses the clock.
            const auto high = Values(m, 0x34);
            const auto low = Values(m, 0x33);
            if (fixedClock) {
                EXPECT_TRUE(high.empty());
            } else {
                ASSERT_GE(high.size(), 3u);
                ASSERT_GE(low.size(), 3u);
                EXPECT_EQ(high[0], 0x06);
                EXPECT_EQ(low[0], 0x0029);
                EXPECT_EQ(high[1], 0x0F);
                EXPECT_EQ(low[1], 0xF924);
                EXPECT_EQ(high[2], 0x00);
                EXPECT_EQ(low[2], 0x7D02);
                EXPECT_EQ(rec.RefClockCopy & 0x0F, 0x0A) << "the oven oscillator, locked";
            }
        }
        EXPECT_EQ(gShell.ScalerModuleCount, n) << "modules with counters";
        CloseModules();
    }
}

TEST_F(StartupTest, MoreDevicesThanConfiguredCloseTheServerWithNotepad)
{
    WriteIni(Ini(1, "6,4,4,4"));
    TakeIni(1, {6, 4, 4, 4});
    SimFx& sim = Simulate("devices=2\n", 1);
    EXPECT_EQ(StartHardware(), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "There are more modules plugged in! \nPlease edit KORV.INI and set right number of devices!"});
    EXPECT_EQ(Logged("ServerWinExec "), std::vector<std::string>{"NOTEPAD.EXE KORV.INI"});
    EXPECT_EQ(Logged("PostMainClose").size(), 1u);
    EXPECT_EQ(gModuleRecord[0].Absent, 1u);
    EXPECT_EQ(gStatus[0].state, 0u);
    EXPECT_EQ(sim.control.Module[0].Opened, 0u);
    EXPECT_EQ(sim.control.Module[1].Opened, 0u);
}

// A model type, input count or speed that differs from KORV.INI: only that key is rewritten and
// the start-up goes on; a failed rewrite of "tofnum=" or "speed=" ends it with Notepad.
TEST_F(StartupTest, KeysThatDifferAreRewrittenAlone)
{
    const struct {
        const char* name;
        const char* config;
        bool ini;    // KORV.INI exists
        int result;
        const char* rewritten; // the new KORV.INI, or null: unchanged
    } cases[] = {
        {"type", "model=6\n", true, 1,
         "; modules\r\ndevices=1\r\ntype=6,4,4,4\r\ntofnum=8,8,8,8\r\nspeed=4,4,4,4\r\nupdaterate=1000"},
        {"inputs", "model=4\ncaps=0x0AA40000\n", true, 1,
         "; modules\r\ndevices=1\r\nType=4,4,4,4\r\ntofnum=4,8,8,8\r\nspeed=4,4,4,4\r\nupdaterate=1000"},
        // Speed code 5 counts as 4: "speed=" keeps 4, the module has the 80 ps mode.
        {"speed 5", "model=4\ncaps=0x0AC50000\n", true, 1, nullptr},
        {"speed 3", "model=4\ncaps=0x0AC30000\n", true, 1,
         "; modules\r\ndevices=1\r\nType=4,4,4,4\r\ntofnum=8,8,8,8\r\nspeed=3,4,4,4\r\nupdaterate=1000"},
        // Without the file: the type only gets its message, the inputs close the server.
        {"type, no file", "model=6\n", false, 1, nullptr},
        {"inputs, no file", "model=4\ncaps=0x0AA40000\n", false, 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("KORV.INI");
        if (c.ini) WriteIni(Ini(1, "4,4,4,4"));
        TakeIni(1, {4, 4, 4, 4});
        DoubleLog().clear();
        Simulate(std::string("devices=1\n") + c.config, 1);
        EXPECT_EQ(StartHardware(), c.result);
        if (c.ini) {
            EXPECT_EQ(ReadIni(), c.rewritten ? c.rewritten : Ini(1, "4,4,4,4"));
        }
        EXPECT_EQ(Logged("ServerWinExec ").size(), c.result == 2 ? 1u : 0u);
        EXPECT_EQ(Logged("PostMainClose").size(), c.result == 2 ? 1u : 0u);
        if (!c.ini) {
            EXPECT_EQ(Boxes().size(), 1u) << "Please edit KORV.INI ...";
        }
        CloseModules();
    }
    // The last case with the file: 4 inputs stored, the saved delays no longer fit.
    WriteIni(Ini(1, "4,4,4,4"));
    TakeIni(1, {4, 4, 4, 4});
    Simulate("devices=1\nmodel=4\ncaps=0x0AA40000\n", 1);
    EXPECT_EQ(StartHardware(), 1);
    EXPECT_EQ(gModule[0].tofnum, 4);
    EXPECT_EQ(gModuleRecord[0].SavedDelaysState, -1);
    EXPECT_EQ(gDef.nbase, 4);
}

// A capability word whose fields are out of range, and the FIFO codes of the memory table.
TEST_F(StartupTest, CapabilityFieldsAreTakenWithinTheirTables)
{
    const struct {
        uint32_t caps;
        int inputs;
        int ddr2gb;
        uint32_t size;
    } cases[] = {
        {0x08C40000 | 7u << 24, 8, 2, 3}, // FIFO code 7 as 3
        {0x08C40000 | 5u << 24, 8, 8, 5},
        {0x08C40000 | 1u << 24, 8, 0, 1},
        {0x08840000 | 2u << 24, 1, 1, 2}, // no inputs: 1
        {0x08FC0000 | 2u << 24, 8, 1, 2}, // 15 inputs: 8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caps);
        WriteIni(Ini(1, "4,4,4,4"));
        TakeIni(1, {4, 4, 4, 4});
        gModule[0].DDR_2GB = 4;
        char config[96];
        std::snprintf(config, sizeof config, "devices=1\nmodel=4\ncaps=0x%x\nddrsize=8\n", c.caps);
        OpenSimulated(config);
        EXPECT_EQ(gModule[0].tofnum, c.inputs);
        EXPECT_EQ(gModule[0].DDR_2GB, c.ddr2gb);
        EXPECT_EQ(gModuleRecord[0].MemorySize, c.size);
        EXPECT_EQ(gTav[0].memmode & 7u, c.size);
        CloseModules();
    }
    // Code 6 leaves the memory settings alone.
    TakeIni(1, {4, 4, 4, 4});
    gModule[0].DDR_2GB = 4;
    OpenSimulated("devices=1\nmodel=4\ncaps=0x0EC40000\n");
    EXPECT_EQ(gModule[0].DDR_2GB, 4);
    EXPECT_EQ(gModuleRecord[0].MemorySize, 0u);
}

TEST_F(StartupTest, AMinimumTransferThatIsNoPowerOfTwoIsReplacedAndReportedOnce)
{
    for (const auto& [reported, used] : {std::pair{0u, 512u}, {4096u, 4096u}, {1000u, 512u}, {4u, 512u}, {131072u, 512u}}) {
        SCOPED_TRACE(reported);
        DoubleLog().clear();
        ResetHardwareState();
        Simulate("devices=1\nmintransfer=" + std::to_string(reported) + "\n");
        OpenModules();
        EXPECT_EQ(gModuleRecord[0].MinTransfer, used);
        EXPECT_EQ(Logged("ShowWaitInfo ").size(), reported != used && reported != 0 ? 1u : 0u);
        OpenModules();
        EXPECT_EQ(Logged("ShowWaitInfo ").size(), reported != used && reported != 0 ? 1u : 0u) << "once";
        CloseModules();
    }
}

// A device of unknown model leaves the list; the device behind it takes its index and is
// identified in its place.
TEST_F(StartupTest, AnUnknownModelIsRemovedAndTheDeviceBehindItIdentified)
{
    WriteIni(Ini(1, "6,4,4,4"));
    TakeIni(1, {6, 4, 4, 4});
    SimFx& sim = Simulate("devices=2\n[device0]\nmodel=3\n[device1]\nunit=77\n", 1);
    EXPECT_EQ(StartHardware(), 1);
    EXPECT_EQ(gFxDevTable.DeviceCount, 1u);
    EXPECT_EQ(gModuleRecord[0].Opened, 1u);
    EXPECT_EQ(gModuleRecord[0].ModelType, 6u);
    EXPECT_EQ(gModuleRecord[0].UnitNumber, 77u);
    EXPECT_EQ(gModuleRecord[1].Opened, 0u);
    EXPECT_EQ(sim.control.Module[0].Opened, 0u) << "the unknown model closed";
    EXPECT_TRUE(Boxes().empty());
    CloseModules();

    // The only device unknown: no device is left.
    Simulate("devices=1\nmodel=3\n", 1);
    EXPECT_EQ(StartHardware(), 0);
    EXPECT_EQ(gFxDevTable.DeviceCount, 0u);
    EXPECT_EQ(gModuleRecord[0].Absent, 1u);
}

// A module that gives no firmware word or an unknown board id is absent; nothing is written to it.
TEST_F(StartupTest, NoFirmwareWordOrAnUnknownBoardLeavesTheModuleAbsent)
{
    for (const char* config : {"devices=1\nfirmware=0\n", "devices=1\nboard=0xC00\n"}) {
        SCOPED_TRACE(config);
        WriteIni(Ini(1, "6,4,4,4"));
        TakeIni(1, {6, 4, 4, 4});
        SimFx& sim = Simulate(config, 1);
        const int result = StartHardware();
        EXPECT_EQ(gModuleRecord[0].Absent, 1u);
        EXPECT_EQ(gModuleRecord[0].Opened, 0u);
        EXPECT_EQ(sim.control.Module[0].Opened, 0u);
        EXPECT_TRUE(Writes(0).empty());
        // The firmware word 0 means no module answered; an unknown board did answer.
        EXPECT_EQ(result, std::string(config).find("firmware") != std::string::npos ? 0 : 1);
    }
}

// The dual-rank FPGA variant the module needs differs from "drtype=": the key is rewritten and
// the user asked to power down.
TEST_F(StartupTest, AnotherFpgaVariantClosesTheServer)
{
    WriteIni("devices=1\r\ndrtype=0,0,0,0\r\ntype=6,4,4,4\r\n");
    TakeIni(1, {6, 4, 4, 4});
    Simulate("devices=1\noptions=0x38\n", 1);
    EXPECT_EQ(StartHardware(), 2);
    EXPECT_EQ(ReadIni(), "devices=1\r\ndrtype=1,0,0,0\r\ntype=6,4,4,4\r\n");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Please power down and restart to load right firmware!"});
    EXPECT_EQ(Logged("PostMainClose").size(), 1u);
    EXPECT_EQ(gModuleRecord[0].Absent, 1u);
}

TEST_F(StartupTest, AnFpgaImageOfTheOtherVariantIsNamed)
{
    WriteIni(Ini(1, "6,4,4,4"));
    TakeIni(1, {6, 4, 4, 4});
    gModule[0].drtype = 1;
    std::snprintf(gIni.drfpgafw, sizeof gIni.drfpgafw, "other.bin");
    Simulate("devices=1\noptions=0x38\nunit=12\n", 1);
    EXPECT_EQ(StartHardware(), 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"#12 wrong firmware! dual-rank not set!"});
}

// DDR memory that does not report ready: the modules are opened again; memory that is ready
// after the reopening or after a reset pulse is used, memory that never is is given up.
TEST_F(StartupTest, DdrMemoryThatIsNotReadyIsRestartedResetAndGivenUp)
{
    const struct {
        const char* fail;
        bool reset;  // "Trying to reset..!" shown
        bool given;  // "Working without DDR-RAM!"
    } cases[] = {{"reopen", false, false}, {"reset", true, false}, {"never", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fail);
        WriteIni(Ini(1, "6,4,4,4"));
        TakeIni(1, {6, 4, 4, 4});
        DoubleLog().clear();
        Simulate(std::string("devices=1\nddrfail=") + c.fail + "\n", 1);
        EXPECT_EQ(StartHardware(), 1);
        const auto infos = Logged("ShowWaitInfo ");
        auto shown = [&](const std::string& text) {
            return std::find(infos.begin(), infos.end(), text) != infos.end();
        };
        EXPECT_TRUE(shown("DDR-RAM not found or successfully initialized! \nRestarting..! 3000"));
        EXPECT_EQ(shown("DDR-RAM not found or successfully initialized! \nTrying to reset..! 3000"), c.reset);
        EXPECT_EQ(Shown("DDR-RAM not found or successfully initialized! \nWorking without DDR-RAM!"), c.given);
        EXPECT_EQ(gModule[0].DDR_USE, c.given ? 0 : 1);
        EXPECT_EQ((gModuleRecord[0].MemCtrlCopy & 0x20) != 0, !c.given);
        EXPECT_EQ(gModuleRecord[0].MemCtrlSetup, gModuleRecord[0].MemCtrlCopy);
        EXPECT_EQ(gModuleRecord[0].Opened, 1u);
        EXPECT_EQ(gModuleRecord[0].DigMaskByte, 0xFF);
        // The waits ran on the simulated clock: 3 s, and 3 s and 6 s more with the reset.
        EXPECT_GE(ElapsedMs(), c.reset ? 12000 : 3000);
        CloseModules();
    }
}
