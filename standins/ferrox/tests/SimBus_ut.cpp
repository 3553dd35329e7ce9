// The device table, the register wire protocol and the controller calls of the simulated bus.
#include <gtest/gtest.h>

#include <cstring>

#include "SimTestBus.h"

using namespace ferrox;
using namespace ferrox::test;

namespace {
// Copies four bytes from any offset, aligned or not, in the machine's byte order. Nothing checks
// the length, so at + 4 must stay inside the buffer.
uint32_t U32(const uint8_t* t, size_t at)
{
    uint32_t v;
    std::memcpy(&v, t + at, 4);
    return v;
}
} // namespace

TEST(SimBus, OpenCountsDevicesAndFillsTheirRecords)
{
    SimTestBus b("devices=3\nmintransfer=1024\n[device1]\nmintransfer=0\ncaps=0x0A940000\noptions=0x38\n");
    EXPECT_EQ(b.OpenAll(), 3);
    // The table has a 64-byte header, whose first word is the open count, then one 36-byte record
    // per device: caps at +0, options at +8, mintransfer at +12. Device 1's transfer size is thus
    // at 64 + 36 + 12 = 112.
    EXPECT_EQ(U32(b.Table(), 64 + 12), 1024u);
    EXPECT_EQ(U32(b.Table(), 64 + 36 + 12), 0u); // 0 is passed on; the server makes it 512
    EXPECT_EQ(U32(b.Table(), 64 + 36 + 0), 0x0A940000u);
    EXPECT_EQ(U32(b.Table(), 64 + 36 + 8), 0x38u);
    EXPECT_EQ(U32(b.Table(), 64 + 0), 0x0AC40000u);
    // A successful open returns 0x100 plus the index. This failed one must leave the count alone,
    // so that the three opens above and the repeated one below add up to 4.
    EXPECT_EQ(b.Open(3), -1);
    // A repeated open of an index works and counts again.
    EXPECT_EQ(b.Open(1), 0x101);
    EXPECT_EQ(U32(b.Table(), 0), 4u);
    EXPECT_EQ(b.Control().Module[2].Opened, 1u);
    EXPECT_EQ(b.Control().Devices, 3u);
}

TEST(SimBus, OpenFailuresAndTheDualRankImage)
{
    SimTestBus b("devices=2\n[device1]\nopenerror=-20\n");
    // The name is in the table before the open. With it bit 7 of register 6 reads set; the bus
    // called plain, whose table gets no name here, reads the bit clear.
    std::strcpy(reinterpret_cast<char*>(b.Table()) + kTableFpgaName, "C:\\fw\\veror_fpga_db_20_03_57.bin");
    EXPECT_EQ(b.Open(0), 0x100);
    EXPECT_EQ(b.Open(1), -20);
    EXPECT_EQ(U32(b.Table(), 0), 1u);
    EXPECT_EQ(b.Read(0, 6) & 0x80, 0x80);
    EXPECT_EQ(b.Read(1, 6), 0xFFFF); // not open: no answer

    SimTestBus plain("");
    EXPECT_EQ(plain.OpenAll(), 1);
    EXPECT_EQ(plain.Read(0, 6) & 0x80, 0);

    SimTestBus strict("requirefpga=1\n");
    EXPECT_EQ(strict.OpenAll(), 0); // the named FPGA file does not exist here
}

TEST(SimBus, IdentificationRegisters)
{
    // The sections configure devices 0 to 3 in turn. C and D give no model, so they show the
    // default 6.
    SimTestBus b("devices=4\n[A]\nboard=0xC41\nmodel=4\n[B]\nboard=0xC51\nmodel=5\nfirmware=0x361\n"
                 "[C]\nboard=0xC18\n[D]\nboard=0xC11\n");
    ASSERT_EQ(b.OpenAll(), 4);
    const uint16_t boards[4] = {0xC41, 0xC51, 0xC18, 0xC11};
    const int models[4] = {4, 5, 6, 6};
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(b.Read(m, 0), boards[m]);
        EXPECT_EQ(b.Read(m, 1) >> 8, models[m]);
        EXPECT_NE(b.Read(m, 3), 0);
        EXPECT_EQ(b.Read(m, 5), 0x0020);
        EXPECT_EQ(b.Read(m, 9), 0x20 | (2 << 6)); // DDR in use, size code 2
        EXPECT_TRUE(b.Read(m, 6) & 0x4000);        // memory ready
        EXPECT_EQ(b.Read(m, 6) & 0x28, 0x28);      // PLL and timing clocks locked
    }
    EXPECT_EQ(b.Read(1, 3), 0x361);
}

TEST(SimBus, ReadRequestsAreAnsweredInRequestOrder)
{
    SimTestBus b("");
    b.OpenAll();
    b.Write(0, 0x24, 0x1234);
    b.Write(0, 0x21, 7);
    // Each request is a pair of 16-bit words, 0 and the register number, so 16 bytes ask for four
    // registers. The answer has the value in place of the 0, which puts register 0x24 in a[7] and
    // its value in a[6].
    uint16_t req[8] = {0, 0x21, 0, 0x22, 0, 0x23, 0, 0x24};
    uint32_t t = 0;
    ASSERT_EQ(b.Bus().Write(0, b.Table(), req, 16, &t), 0);
    uint8_t rec[20] = {16};
    ASSERT_EQ(b.Bus().Read(0, b.Table(), rec, &t), 0);
    ASSERT_EQ(t, 16u);
    uint16_t a[8];
    std::memcpy(a, rec + 4, 16);
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(a[1], 0x21);
    EXPECT_EQ(a[7], 0x24);
    EXPECT_EQ(a[6], 0x1234);
    EXPECT_EQ(U32(rec, 0), 16u); // the length field is left alone
    // No request pending: no bytes, status 0.
    EXPECT_EQ(b.Bus().Read(0, b.Table(), rec, &t), 0);
    EXPECT_EQ(t, 0u);
    // Registers above 0x6F read 0; writes there are not register writes.
    EXPECT_EQ(b.Read(0, 0x70), 0);
    b.Write(0, 0x70, 5);
    EXPECT_EQ(b.Read(0, 0x70), 0);
    // Bad arguments.
    EXPECT_EQ(b.Bus().Write(0, b.Table(), req, 8, &t), kStatusBadArgument);
    EXPECT_EQ(b.Bus().Write(0, nullptr, req, 16, &t), kStatusNoDevice);
    EXPECT_EQ(b.Bus().Write(-1, b.Table(), req, 16, &t), kStatusNoDevice);
}

TEST(SimBus, InjectedAnswerFaults)
{
    SimTestBus b("");
    b.OpenAll();
    FerroxModuleControl& c = b.Control().Module[0];
    uint16_t req[8] = {0, 0, 0, 1, 0, 2, 0, 3};
    uint8_t rec[20] = {16};
    uint32_t t = 0;
    auto ask = [&] { b.Bus().Write(0, b.Table(), req, 16, &t); };
    auto answer = [&](uint16_t* firstReg) {
        int st = b.Bus().Read(0, b.Table(), rec, &t);
        // Bytes 6 and 7 are the register number of the first pair, behind the 4-byte length and
        // the 2-byte value. For an empty answer they mean nothing, so that case checks t alone.
        std::memcpy(firstReg, rec + 6, 2);
        return st;
    };
    uint16_t r0;
    c.InjectReadEmpty = 1;
    ask();
    EXPECT_EQ(answer(&r0), 0);
    EXPECT_EQ(t, 0u);
    // A short answer brings 8 bytes, two of the four pairs, still with status 0: only the byte
    // count tells it from a full one.
    c.InjectReadShort = 1;
    ask();
    EXPECT_EQ(answer(&r0), 0);
    EXPECT_EQ(t, 8u);
    // Rotated: the first pair is the group's second register; the next read without a new
    // request brings the answer in order.
    c.InjectReadRotate = 1;
    ask();
    EXPECT_EQ(answer(&r0), 0);
    EXPECT_EQ(r0, 1);
    EXPECT_EQ(answer(&r0), 0);
    EXPECT_EQ(r0, 0);
    EXPECT_EQ(t, 16u);
    c.InjectReadError = 1;
    ask();
    EXPECT_EQ(answer(&r0), kStatusReadError);
    c.InjectWriteError = 1;
    EXPECT_EQ(b.Write(0, 0x24, 9), kStatusWriteError);
    EXPECT_EQ(b.Read(0, 0x24), 0); // the write was lost
    // One read uses up each of these injections, so none is left over for a later request.
    EXPECT_EQ(c.InjectReadEmpty + c.InjectReadShort + c.InjectReadRotate + c.InjectReadError, 0u);
}

TEST(SimBus, PeriodicInjectionsFromTheConfiguration)
{
    SimTestBus b("reademptyevery=3\nbulkerrorevery=2\n");
    b.OpenAll();
    int empties = 0;
    for (int i = 0; i < 9; ++i) {
        int st;
        // An empty answer shows as 0xFFFF with status 0; the status check keeps failed reads out
        // of the count. Nine reads span three periods of 3, so the total is 3 wherever the period
        // starts.
        if (b.Read(0, 0, &st) == 0xFFFF && st == 0) ++empties;
    }
    EXPECT_EQ(empties, 3);
    uint8_t buf[512];
    int st1, st2;
    b.BulkRead(0, buf, 512, &st1);
    b.BulkRead(0, buf, 512, &st2);
    // The sum accepts the error on either call, as long as the other returns 0.
    EXPECT_EQ(st1 + st2, kStatusBulkError);
}

TEST(SimBus, DroppedDeviceMovesTheOnesBehindItDown)
{
    SimTestBus b("devices=3\n[device1]\nmodel=3\n[device2]\nboard=0xC18\n");
    ASSERT_EQ(b.OpenAll(), 3);
    EXPECT_EQ(b.Read(1, 1) >> 8, 3);
    // The server closes the model-3 device and lowers the count in its table.
    b.Bus().Close(1, b.Table());
    // The lowered count, not the close alone, is what shifts the indexes: the next test closes a
    // device without it and index 1 stays where it was.
    uint32_t two = 2;
    std::memcpy(b.Table(), &two, 4);
    EXPECT_EQ(b.Read(1, 0), 0xC18); // index 1 is now the third device
    EXPECT_EQ(b.Read(2, 0), 0xFFFF);
    // Closing everything and opening anew finds all three devices again.
    b.Bus().Close(1, b.Table());
    b.Bus().Close(0, b.Table());
    EXPECT_EQ(b.OpenAll(), 3);
}

TEST(SimBus, AbsentModuleWithoutCountChangeKeepsIndexes)
{
    SimTestBus b("devices=2\n[device1]\nboard=0xC18\n");
    ASSERT_EQ(b.OpenAll(), 2);
    b.Bus().Close(0, b.Table()); // closed, but the count is kept
    EXPECT_EQ(b.Read(1, 0), 0xC18);
}

TEST(SimBus, ControllerIdsAndEeprom)
{
    SimTestBus b("devices=2\n[device1]\nfwid=FXFW-V1M\ngpifid=GPIF-01\ndacoffsets=1,-2,3,-4,5,-6,7,-8\n");
    b.OpenAll();
    char text[32] = {};
    EXPECT_EQ(b.Bus().GetFwId(0, b.Table(), text), 8);
    EXPECT_STREQ(text, "FXFW-V11");
    EXPECT_EQ(b.Bus().GetFwId(1, b.Table(), text), 8);
    EXPECT_EQ(text[7], 'M');
    EXPECT_EQ(b.Bus().GpifReset(1, b.Table(), text), 0);
    EXPECT_STREQ(text, "GPIF-01");

    uint8_t page[256];
    for (uint32_t at : {kEepromUnit1, kEepromUnit2, kEepromUnit3}) {
        b.Bus().ReadEeprom(1, b.Table(), at, 256, page);
        EXPECT_EQ(page[0] | page[1] << 8, 101);
    }
    // Eight 16-bit offsets, low byte first, take bytes 0 to 15, so the marker follows at byte 16.
    b.Bus().ReadEeprom(0, b.Table(), kEepromOffsets, 256, page);
    EXPECT_EQ(page[16] | page[17] << 8, 0xFFFF); // no offsets: marker 0xFFFF
    b.Bus().ReadEeprom(1, b.Table(), kEepromOffsets, 256, page);
    EXPECT_EQ(int16_t(page[2] | page[3] << 8), -2);
    EXPECT_EQ(page[16] | page[17] << 8, 0);

    uint8_t block[64];
    std::memset(block, 0xA5, sizeof block);
    EXPECT_EQ(b.Bus().WriteEeprom(0, b.Table(), 0, 64, block), 0);
    // The block starts 32 bytes before the offsets and would run 32 bytes into them. One that
    // starts exactly there, like the 36-byte block below, is accepted.
    EXPECT_EQ(b.Bus().WriteEeprom(0, b.Table(), kEepromOffsets - 32, 64, block), -1); // image into the offsets
    EXPECT_EQ(b.Bus().WriteEeprom(0, b.Table(), 0x3FFF0, 64, block), -1);             // beyond the end
    EXPECT_EQ(b.Bus().WriteEeprom(0, b.Table(), kEepromOffsets, 36, block), 0);
    b.Bus().ReadEeprom(0, b.Table(), 0, 64, page);
    EXPECT_EQ(page[63], 0xA5);
    // The EEPROM survives closing and opening.
    b.Bus().Close(1, b.Table());
    b.Bus().Close(0, b.Table());
    b.OpenAll();
    b.Bus().ReadEeprom(0, b.Table(), 0, 64, page);
    EXPECT_EQ(page[0], 0xA5);
}

TEST(SimBus, WriteLogRecordsEveryRegisterWrite)
{
    SimTestBus b("");
    b.OpenAll();
    b.Write(0, 0x3A, 0xFF00);
    b.Write(0, 0x24, 0x0F0F);
    const FerroxControlBlock& c = b.Control();
    // Opening the device logs nothing, so the two writes are the whole log. Seq counts from 1 and
    // the array from 0, hence Seq 2 in entry 1.
    ASSERT_EQ(c.WriteLogNext, 2u);
    EXPECT_EQ(c.WriteLog[0].Reg, 0x3A);
    EXPECT_EQ(c.WriteLog[0].Value, 0xFF00);
    EXPECT_EQ(c.WriteLog[1].Seq, 2u);
    EXPECT_EQ(c.WriteLog[1].Reg, 0x24);
}

TEST(SimBus, ConfigurationIsKeptWhileDevicesAreOpen)
{
    SimTestBus b("devices=1\n");
    b.OpenAll();
    EXPECT_FALSE(b.Bus().Configure("devices=2\n"));
    b.Bus().Close(0, b.Table());
    EXPECT_TRUE(b.Bus().Configure("devices=2\n"));
    EXPECT_EQ(b.OpenAll(), 2);
    // The refused text is not counted: the two loads are the constructor's and the accepted one.
    EXPECT_EQ(b.Control().ConfigLoads, 2u);
}

TEST(SimBus, OneToFourDevices)
{
    for (int n = 1; n <= 4; ++n) {
        SimTestBus b("devices=" + std::to_string(n) + "\nboard=0xC51\nmodel=5\n");
        EXPECT_EQ(b.OpenAll(), n);
        for (int m = 0; m < n; ++m) EXPECT_EQ(b.Read(m, 0), 0xC51);
        // Below four devices, the first index past the last must not answer; with four, module 3
        // is simply read again.
        EXPECT_EQ(b.Read(n == 4 ? 3 : n, 0), n == 4 ? 0xC51 : 0xFFFF);
    }
    SimTestBus none("devices=0\n");
    EXPECT_EQ(none.OpenAll(), 0);
}
