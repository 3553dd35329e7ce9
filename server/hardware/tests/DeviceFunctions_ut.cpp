// The device functions against the simulated modules: dig I/O, software start, thresholds,
// monitor ADCs, time registers, EEPROM, LED register and the closing of the modules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "DeviceFunctions.h"
#include "Doubles.h"
#include "Evaluation.h"
#include "HardwareFixture.h"
#include "HardwareStartup.h"
#include "HardwareState.h"
#include "Messages.h"
#include "ModuleRecord.h"
#include "RunFlags.h"
#include "Settings.h"
#include "TimeBase.h"
#include "UsbLibrary.h"

namespace {

// The DAC codes written, by channel (0x8038 = code << 4, then 0x8037 = channel | 0x30).
std::map<int, int> DacCodes(const std::vector<std::pair<uint16_t, uint16_t>>& writes)
{
    std::map<int, int> codes;
    int code = -1;
    for (const auto& [reg, value] : writes) {
        if (reg == 0x38) code = value >> 4;
        if (reg == 0x37) codes[value & 0x0F] = code;
    }
    return codes;
}

void WriteEepromWord(int m, uint32_t address, uint16_t value)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    gFx.writeeeprom(m, &gFxDevTable, address, 2, bytes);
}

} // namespace

class DeviceTest : public HardwareTest {};

TEST_F(DeviceTest, PulseDigOutTogglesBitThreeForAtMostOneSecond)
{
    for (const auto& [ms, waited] : {std::pair{-5, 1000}, {5000, 1000}, {0, 0}, {250, 250}}) {
        SCOPED_TRACE(ms);
        OpenSimulated("devices=1\n");
        gModuleRecord[0].DigOutByte = 0x01;
        gModuleRecord[0].DigMaskByte = 0xFF;
        PulseDigOut(ms);
        EXPECT_EQ(Values(0, 0x24), (std::vector<uint16_t>{0xFF09, 0xFF01}));
        EXPECT_EQ(ElapsedMs(), waited);
    }
}

// The dig outputs of module A from its digio: the running pattern or the fixed byte, inverted,
// driven or open, and the GO-Line input bit kept an input.
TEST_F(DeviceTest, UpdateDigOutputsComputesThePortOfModuleA)
{
    const struct {
        uint32_t digio;
        uint32_t digval;
        uint16_t port; // written to 0x8024, mask in the high byte
    } cases[] = {
        {0x0D, 0, 0xFFFA},    // modules A and C running: 0x05, inverted, driven
        {0x12, 0x2C, 0xC300}, // fixed byte, open outputs, GO-Line input
        {0x0A, 0x2C, 0xFF2C},
        {0x01, 0, 0xFA00},    // running pattern, open outputs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digio);
        OpenSimulated("devices=3\n", 3);
        gTav[0].digio = c.digio;
        gTav[0].digval = c.digval;
        gStatus[0].state = StatusState::Running;
        gStatus[2].state = StatusState::Running;
        UpdateDigOutputs();
        EXPECT_EQ(Values(0, 0x24), std::vector<uint16_t>{c.port});
        EXPECT_EQ(gModuleRecord[0].DigInByte, Values(0, 0x23).empty() ? gModuleRecord[0].DigInByte : 0);
    }
    // Without any of bits 0, 1 and 4 the port is left alone.
    OpenSimulated("devices=1\n");
    gTav[0].digio = 0x0C;
    UpdateDigOutputs();
    EXPECT_TRUE(Values(0, 0x24).empty());
}

// The GO-Line control bits of each module's control register: bit 7 released while the module
// does not run (digio bit 10), bit 6 with the sweep preset.
TEST_F(DeviceTest, UpdateDigOutputsSetsTheGoLineBitsOfEveryModule)
{
    OpenSimulated("devices=2\n", 2);
    gTav[0].digio = 0x600;               // bits 9 and 10
    gTav[0].prena = PresetEnable::Sweeps;
    gTav[1].digio = 0x620;               // and bit 5: a prepared module counts as running
    ModulePrepared[1] = 1;
    gModuleRecord[0].CtrlCopy = 0x0001;
    gModuleRecord[1].CtrlCopy = 0x0081;
    UpdateDigOutputs();
    EXPECT_EQ(Values(0, 0x07), std::vector<uint16_t>{0x00C1});
    EXPECT_EQ(Values(1, 0x07), std::vector<uint16_t>{0x0001});
    Mark();
    gModuleRecord[1].ModuleStopped = 1;
    UpdateDigOutputs();
    EXPECT_EQ(Values(1, 0x07), std::vector<uint16_t>{0x0081}) << "a stopped module does not run";
}

TEST_F(DeviceTest, SetDigOutByteAndTheSoftwareStart)
{
    OpenSimulated("devices=1\nloopback=1\n");
    // The outputs enabled read back; input bit 4 is the inactive GO-Line.
    EXPECT_EQ(SetDigOutByte(0, 0x0F0F), 0x1F);
    EXPECT_EQ(Values(0, 0x24), std::vector<uint16_t>{0x0F0F});
    gTav[0].digio = 4; // inverted
    Mark();
    SetDigOutByte(0, 0xFF0F);
    EXPECT_EQ(Values(0, 0x24), std::vector<uint16_t>{0xFFF0});
    EXPECT_EQ(SetDigOutByte(3, 0xFF), 0) << "not configured";

    Mark();
    gModuleRecord[0].CtrlCopy = 0x0007;
    SoftwareStart(0);
    EXPECT_EQ(Values(0, 0x07), (std::vector<uint16_t>{0x0003, 0x0007, 0x0003}));
}

TEST_F(DeviceTest, WaitDigInputOffReadsEveryFiveMillisecondsAndNamesATimeout)
{
    SimFx& sim = OpenSimulated("devices=1\n");
    sim.control.Module[0].Pin13 = 1;
    WaitDigInputOff(0, 100);
    EXPECT_GE(ElapsedMs(), 100);
    EXPECT_LE(ElapsedMs(), 110);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Timeout! dig 7 (pin 13) still ON"});
    DoubleLog().clear();
    sim.control.Module[0].Pin13 = 0;
    WaitDigInputOff(0, 100);
    EXPECT_TRUE(Boxes().empty());
}

// The thresholds with the module's offsets, limited to the DAC's 12 bits; model 5 has its two
// inputs on channels 2 and 5.
TEST_F(DeviceTest, ThresholdsWithOffsetsAreClampedToTheDac)
{
    OpenSimulated("devices=1\n");
    ModuleRecord& rec = gModuleRecord[0];
    gTav[0].vdac[0] = 0x1C000 | 0x0F00; // edge bits above the DAC part
    gTav[0].vdac[1] = 0x0F00;
    gTav[0].vdac[2] = 0x0800;
    rec.Thresholds[6] = 0x0100;
    rec.DacOffsets[0] = 300;
    rec.DacOffsets[1] = -4000;
    rec.DacOffsets[2] = -8;
    rec.DacOffsets[6] = 5;
    SetDacThresholds(0);
    const auto codes = DacCodes(Writes(0));
    EXPECT_EQ(codes.at(0), 4095);
    EXPECT_EQ(codes.at(1), 0);
    EXPECT_EQ(codes.at(2), 0x07F8);
    EXPECT_EQ(codes.at(6), 0x0105);
    EXPECT_EQ(codes.size(), 8u);
    EXPECT_EQ(rec.Thresholds[0], 0x0F00);

    OpenSimulated("devices=1\nmodel=5\n");
    gTav[0].vdac[0] = 100;
    gTav[0].vdac[1] = 200;
    gModuleRecord[0].DacOffsets[1] = 1;
    SetDacThresholds(0);
    EXPECT_EQ(DacCodes(Writes(0)), (std::map<int, int>{{2, 100}, {5, 201}}));

    // Nothing while the calibration by measurement owns the DACs, nor for an absent module.
    Mark();
    CalibBusy = 2;
    SetDacThresholds(0);
    CalibBusy = 0;
    gModuleRecord[0].Absent = 1;
    SetDacThresholds(0);
    SetDacThresholds(-1);
    EXPECT_TRUE(Writes(0).empty());
    EXPECT_EQ(ClampDac(0xFFFF), 0);
    EXPECT_EQ(ClampDac(0x7FFF), 4095);
}

TEST_F(DeviceTest, ADacSpiThatNeverReportsReadyCompletesAfterItsMessage)
{
    OpenSimulated("devices=1\nspipolls=-1\n");
    WriteDac(0, 3, 1234);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"still waiting for DAC_SPI_READY"});
    EXPECT_EQ(Values(0, 0x30), (std::vector<uint16_t>{4, 0}));
    DoubleLog().clear();
    gIni.nomessages = 1;
    WriteDac(0, 3, 1234);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(WriteDac(0, 8, 1), 0) << "no channel 8";
    EXPECT_EQ(WriteDac(4, 0, 1), 0) << "no module 4";
}

// The monitor values from the simulated ADCs: supplies in volts, temperatures in degrees.
TEST_F(DeviceTest, MonitorValuesAndTheTemperature)
{
    OpenSimulated("devices=1\nfpgatemp=45\nboardtemp=40\n");
    ASSERT_EQ(ReadMonitorValues(0), 0);
    const double* v = gHardware.MonitorValues[0];
    EXPECT_NEAR(v[0], 1.0, 0.002);
    EXPECT_NEAR(v[2], 12.0, 0.01);
    EXPECT_NEAR(v[4], 3.3, 0.002);
    EXPECT_NEAR(v[12], 3.3, 0.002);
    EXPECT_DOUBLE_EQ(v[10], 0.0) << "model 6 has no channel 26 value";
    EXPECT_NEAR(v[13], 45.0, 0.2);
    EXPECT_NEAR(v[15], 45.0, 0.2);
    EXPECT_NEAR(v[16], 3.3, 0.002);
    EXPECT_NEAR(v[19], 40.0, 0.2);
    EXPECT_NEAR(v[23], 40.0, 0.2);

    // Model 4: channel 26, no external ADC.
    ResetHardwareState();
    OpenSimulated("devices=1\nmodel=4\n");
    ASSERT_EQ(ReadMonitorValues(0), 0);
    EXPECT_NEAR(gHardware.MonitorValues[0][10], 3.3, 0.002);
    EXPECT_DOUBLE_EQ(gHardware.MonitorValues[0][16], 0.0);

    DoubleLog().clear();
    ASSERT_EQ(ReadModuleTemperature(0), 0);
    EXPECT_NEAR(values[0][SpectrumValue::temperature], 45.0, 0.2);
    EXPECT_EQ(Logged("PostFrameCommand "), std::vector<std::string>{std::to_string(FrameTemperature) + " 0"});

    gIni.usexadc = 0;
    EXPECT_EQ(ReadMonitorValues(0), -1);
    EXPECT_EQ(ReadModuleTemperature(0), -1);
    gIni.usexadc = 1;
    EXPECT_EQ(ReadMonitorValues(1), -1) << "not configured";
    EXPECT_EQ(ReadMonitorAdc(0, 128), 0);
    EXPECT_EQ(ReadExtAdc(0, 8), 0);
}

TEST_F(DeviceTest, TimeRegistersTakeFortyEightBitsLowestWordFirst)
{
    OpenSimulated("devices=1\n");
    ModuleRecord& rec = gModuleRecord[0];
    rec.FirstChanTime = 0xFFFF123456789ABCull;
    rec.SweepEndTime = 1;
    rec.HoldOffEndTime = 0x10000;
    rec.HwSweepPreset = 0x800000000000ull;
    WriteFirstChanRegs(0);
    WriteSweepEndRegs(0);
    WriteHoldOffRegs(0);
    WriteSweepPresetRegs(0);
    EXPECT_EQ(Writes(0), (std::vector<std::pair<uint16_t, uint16_t>>{
                             {0x10, 0x9ABC}, {0x11, 0x5678}, {0x12, 0x1234}, {0x13, 1}, {0x14, 0}, {0x15, 0},
                             {0x16, 0}, {0x17, 1}, {0x18, 0}, {0x19, 0}, {0x1A, 0}, {0x1B, 0x8000}}));
}

// The unit number: the first copy, unless the second differs from both others and the third
// is not erased.
TEST_F(DeviceTest, TheUnitNumberIsTwoOfThreeCopies)
{
    const struct {
        uint16_t a, b, c, unit;
    } cases[] = {{5, 5, 7, 5}, {5, 6, 7, 7}, {5, 6, 6, 5}, {5, 6, 0xFFFF, 5}, {0xFFFF, 0xFFFF, 0xFFFF, 65535}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + "," + std::to_string(c.b) + "," + std::to_string(c.c));
        OpenSimulated("devices=1\n");
        WriteEepromWord(0, 0x3FF00, c.a);
        WriteEepromWord(0, 0x3FE00, c.b);
        WriteEepromWord(0, 0x3FD00, c.c);
        ReadUnitNumber(0);
        EXPECT_EQ(gModuleRecord[0].UnitNumber, c.unit);
        EXPECT_EQ(gModuleRecord[0].UnitNumber16, c.unit);
        EXPECT_EQ(GetUnitNumber(0), c.unit);
        EXPECT_EQ(gTav[0].unitnumber, c.unit);
    }
    gModuleRecord[0].Absent = 1;
    ReadUnitNumber(0);
    EXPECT_EQ(gModuleRecord[0].UnitNumber, 0u);
}

// Offsets written to the EEPROM are there after the modules were closed and opened again; a
// block without its marker leaves the offsets as they are.
TEST_F(DeviceTest, ThresholdOffsetsSurviveClosingTheModules)
{
    OpenSimulated("devices=2\n", 2);
    const int16_t offsets[8] = {-300, 12, 0, 7, -1, 4000, -4000, 2};
    std::memcpy(gModuleRecord[1].DacOffsets, offsets, sizeof offsets);
    WriteDacOffsets(1);
    CloseModules();
    std::memset(gModuleRecord[1].DacOffsets, 0, sizeof offsets);
    OpenModules();
    ReadDacOffsets(1);
    EXPECT_EQ(std::memcmp(gModuleRecord[1].DacOffsets, offsets, sizeof offsets), 0);
    EXPECT_EQ(gModuleRecord[1].NoDacOffsets, 0u);

    // Module A's EEPROM holds no offsets at first.
    gModuleRecord[0].DacOffsets[0] = 99;
    ReadDacOffsets(0);
    EXPECT_EQ(gModuleRecord[0].NoDacOffsets, 1u);
    EXPECT_EQ(gModuleRecord[0].DacOffsets[0], 99);
}

TEST_F(DeviceTest, WriteAuxRegisterPutsTheLedPatternOrTheModulesOwnSetting)
{
    OpenSimulated("devices=1\n");
    gModuleRecord[0].AuxCopy = 0x0013;
    WriteAuxRegister(0, 0xFF);
    WriteAuxRegister(0, 0);
    EXPECT_EQ(Values(0, 0x3A), (std::vector<uint16_t>{0xFF00, 0x0013}));
}

// Closing: the semaphores first, then every device whose handle is a real one, the last first.
TEST_F(DeviceTest, CloseModulesNeverClosesAFailedHandle)
{
    OpenSimulated("devices=2\n", 2);
    static std::vector<int> closed;
    closed.clear();
    gFx.fxclose = [](int m, void*) {
        closed.push_back(m);
        return 0;
    };
    gFxHandle[1] = -2;
    gFxHandle[2] = -20;
    gFxHandle[3] = -1;
    CloseModules();
    EXPECT_EQ(closed, std::vector<int>{0});
    for (intptr_t h : gFxHandle) EXPECT_EQ(h, 0);
    EXPECT_EQ(gModuleRecord[0].Opened, 1u) << "the flags stay";
}
