// Clock, PLL, monitor ADCs, DACs, the hardware delay calibration and the memory of a
// simulated module.
#include <gtest/gtest.h>

#include "SimTestBus.h"

using namespace ferrox;
using namespace ferrox::test;

namespace {

// The server's PLL SPI transfer of one 24-bit word.
void PllWord(SimTestBus& b, uint32_t word)
{
    b.Write(0, 0x34, static_cast<uint16_t>(word >> 16));
    b.Write(0, 0x33, static_cast<uint16_t>(word));
    b.Write(0, 0x30, 1);
    b.Write(0, 0x30, 0);
}

// Programs the PLL for f MHz and pulses its reset; returns status 0.
uint16_t SetupPll(SimTestBus& b, unsigned f)
{
    PllWord(b, (0x06u << 16) | ((f >> 6) << 8) | (((f & 63) << 2) | 1));
    PllWord(b, 0x0FF924);
    PllWord(b, 0x007D02);
    b.Write(0, 0x05, 0x00A8);
    b.Write(0, 0x05, 0x00B8);
    b.Write(0, 0x05, 0x00A8);
    return b.Read(0, 6);
}

uint16_t Measure(SimTestBus& b, uint16_t ref)
{
    b.Write(0, 0x08, ref);
    b.Write(0, 0x08, ref | 0x10);
    EXPECT_TRUE(b.Read(0, 6) & 0x0400); // measuring
    b.Clock().AdvanceMs(3);
    EXPECT_FALSE(b.Read(0, 6) & 0x0400);
    return b.Read(0, 0x0A);
}

} // namespace

TEST(SimDevice, PllLocksOnlyToTheFrequencyOfItsReference)
{
    SimTestBus b("extclk=5\n");
    b.OpenAll();
    EXPECT_EQ(b.Read(0, 6) & 0x28, 0x28); // locked to the internal reference at open
    b.Write(0, 0x08, 0x0008); // oven oscillator
    EXPECT_EQ(b.Read(0, 6) & 0x28, 0); // another reference: lock lost
    EXPECT_EQ(SetupPll(b, 10) & 0x28, 0x28);
    b.Write(0, 0x08, 0x0004); // internal 10 MHz
    EXPECT_EQ(b.Read(0, 0x30), 0x7D02); // SPI read data: the last word
    EXPECT_EQ(SetupPll(b, 100) & 0x28, 0);
    b.Write(0, 0x08, 0x000C); // external 5 MHz
    EXPECT_EQ(SetupPll(b, 5) & 0x28, 0x28);

    SimTestBus retry("pllfail=retry\n");
    retry.OpenAll();
    retry.Write(0, 0x08, 0x0008);
    EXPECT_EQ(SetupPll(retry, 10) & 0x28, 0);
    EXPECT_EQ(SetupPll(retry, 10) & 0x28, 0x28);

    SimTestBus never("pllfail=never\n");
    never.OpenAll();
    EXPECT_EQ(never.Read(0, 6) & 0x28, 0);
    EXPECT_EQ(SetupPll(never, 10) & 0x28, 0);
}

TEST(SimDevice, ReferenceFrequencyMeasurement)
{
    SimTestBus b("extclk=4.9\novenmhz=9\n");
    b.OpenAll();
    EXPECT_EQ(Measure(b, 0x04), 2000);
    EXPECT_EQ(Measure(b, 0x08), 1800);
    EXPECT_EQ(Measure(b, 0x0C), 980);
    SimTestBus none("oven=0\n");
    none.OpenAll();
    EXPECT_EQ(Measure(none, 0x08), 0);
    EXPECT_EQ(Measure(none, 0x0C), 0);
}

TEST(SimDevice, MonitorAdcCodes)
{
    SimTestBus b("");
    b.OpenAll();
    auto fpga = [&](unsigned c) {
        b.Write(0, 0x35, static_cast<uint16_t>(2 * c));
        b.Write(0, 0x35, static_cast<uint16_t>(2 * c | 1));
        b.Write(0, 0x35, static_cast<uint16_t>(2 * c));
        return b.Read(0, 0x36) >> 4;
    };
    auto ext = [&](unsigned c) {
        uint16_t s = static_cast<uint16_t>(0x34 | ((c | 8) << 8));
        b.Write(0, 0x35, s);
        return b.Read(0, 0x36) >> 4;
    };
    EXPECT_EQ(fpga(0), 2586);  // 45 degrees
    EXPECT_EQ(fpga(1), 1365);  // 1.0 V
    EXPECT_EQ(fpga(16), 2671); // 12 V
    EXPECT_EQ(fpga(18), 2438); // 3.3 V
    EXPECT_EQ(fpga(26), 2438); // channel 26 shares the low byte 0x34 with the external selects
    EXPECT_EQ(ext(3), 665);    // 40 degrees
    EXPECT_EQ(ext(0), 2438);   // 3.3 V
}

TEST(SimDevice, DacTransferWaitsForItsReadyBit)
{
    SimTestBus b("spipolls=3\n");
    b.OpenAll();
    b.Write(0, 0x38, 1048 << 4);
    b.Write(0, 0x37, 0x30 | 5);
    b.Write(0, 0x30, 4);
    int polls = 0;
    while (!(b.Read(0, 0x31) & 4) && polls < 10) ++polls;
    EXPECT_EQ(polls, 3);
    b.Write(0, 0x30, 0);
    EXPECT_EQ(b.Bus().Device(0)->DacCode(5), 1048);
    EXPECT_EQ(b.Read(0, 0x30), 1048 << 4);
}

TEST(SimDevice, HardwareDelayCalibration)
{
    SimTestBus b("skew=1,2,-3,0,0,0,0,4\ncalms=200\n");
    b.OpenAll();
    b.Write(0, 0x40, 0x1E1E);
    b.Write(0, 0x30, 8);
    b.Clock().AdvanceMs(150);
    EXPECT_EQ(b.Read(0, 0x31) & 0x0A, 0);
    EXPECT_EQ(b.Read(0, 0x40), 0x1E1E); // the taps until the calibration is done
    b.Clock().AdvanceMs(60);
    EXPECT_EQ(b.Read(0, 0x31) & 0x0A, 0x08);
    EXPECT_EQ(b.Read(0, 0x40), 0xFEFF); // high byte code 9 (-2), low byte code 8 (-1)
    EXPECT_EQ(b.Read(0, 0x41), 0x0003);
    EXPECT_EQ(b.Read(0, 0x43), 0xFC00);
    b.Write(0, 0x30, 0);
    EXPECT_EQ(b.Read(0, 0x40), 0x1E1E);

    SimTestBus err("caloutcome=error\ncalms=0\n");
    err.OpenAll();
    err.Write(0, 0x30, 8);
    EXPECT_EQ(err.Read(0, 0x31) & 0x0A, 0x0A);
    err.Write(0, 0x30, 16);
    EXPECT_EQ(err.Read(0, 0x31) & 0x0A, 0);

    SimTestBus never("caloutcome=never\ncalms=0\n");
    never.OpenAll();
    never.Write(0, 0x30, 8);
    never.Clock().AdvanceMs(2000);
    EXPECT_EQ(never.Read(0, 0x31) & 0x0A, 0);
}

TEST(SimDevice, MemoryReadyAndItsFailures)
{
    SimTestBus never("ddrfail=never\n");
    never.OpenAll();
    EXPECT_EQ(never.Read(0, 6) & 0x4000, 0);
    never.Write(0, 0x09, 0x0000); // working without DDR memory: the internal FIFO is ready
    EXPECT_EQ(never.Read(0, 6) & 0x4000, 0x4000);

    SimTestBus reset("ddrfail=reset\nddrresetms=5\n");
    reset.OpenAll();
    EXPECT_EQ(reset.Read(0, 6) & 0x4000, 0);
    reset.Write(0, 0x05, 0x0021);
    reset.Write(0, 0x05, 0x0020);
    EXPECT_EQ(reset.Read(0, 6) & 0x4000, 0);
    reset.Clock().AdvanceMs(6);
    EXPECT_EQ(reset.Read(0, 6) & 0x4000, 0x4000);

    SimTestBus reopen("ddrfail=reopen\n");
    reopen.OpenAll();
    EXPECT_EQ(reopen.Read(0, 6) & 0x4000, 0);
    reopen.Bus().Close(0, reopen.Table());
    reopen.OpenAll();
    EXPECT_EQ(reopen.Read(0, 6) & 0x4000, 0x4000);
}
