// Register access and bulk reads against the simulated modules.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ModuleRecord.h"
#include "RegisterMutex.h"
#include "Settings.h"
#include "SimFx.h"
#include "UsbLibrary.h"
#include "UsbTransport.h"

namespace {

// The log is a ring: WriteLogNext keeps counting and the remainder picks the slot. `from` must lie
// no more than kFerroxWriteLogSize entries back, or newer writes appear in place of the
// overwritten ones.
std::vector<std::pair<uint16_t, uint16_t>> LoggedWrites(const FerroxControlBlock& c, uint32_t from)
{
    std::vector<std::pair<uint16_t, uint16_t>> out;
    for (uint32_t i = from; i < c.WriteLogNext; ++i)
        out.emplace_back(c.WriteLog[i % kFerroxWriteLogSize].Reg, c.WriteLog[i % kFerroxWriteLogSize].Value);
    return out;
}

} // namespace

TEST(UsbTransport, GroupOfARegister)
{
    // A read covers four consecutive registers, starting at a multiple of 4. The last of such a
    // four starts two below itself instead: 0x23 gives 0x21, so the group is 0x21 to 0x24.
    const unsigned cases[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 4}, {0x1C, 0x1C}, {0x1F, 0x1D},
                                 {0x23, 0x21}, {0x24, 0x24}, {0x6F, 0x6D}};
    for (const auto& c : cases) EXPECT_EQ(RegisterGroupStart(c[0]), c[1]) << c[0];
}

TEST(UsbTransport, ReadsSendTheGroupAndFillTheShadow)
{
    SimFx fx("");
    ASSERT_EQ(fx.OpenModules(), 1);
    ModuleRecord& rec = gModuleRecord[0];
    int status = 1;
    EXPECT_EQ(ReadRegister(0, 3, &status), 0x0360);
    EXPECT_EQ(status, 0);
    // A request is eight words, four pairs of a zero and a register number; register 3 lies in the
    // group 1 to 4.
    const uint16_t group3[8] = {0, 1, 0, 2, 0, 3, 0, 4};
    EXPECT_EQ(std::memcmp(fx.lastRequest, group3, 16), 0);
    EXPECT_EQ(rec.RegisterShadow[1] >> 8, 6);
    EXPECT_EQ(rec.RegisterShadow[4], 0);
    ReadRegister(0, 0x1C, &status);
    EXPECT_EQ(fx.lastRequest[1], 0x1C);
    EXPECT_EQ(fx.lastRequest[7], 0x1F);

    EXPECT_EQ(WriteRegister(0, 0x8024, 0x0F0F), 0);
    EXPECT_EQ(rec.RegisterShadow[0x24], 0x0F0F);
    WriteRegister(0, 0x8021, 0x1111);
    WriteRegister(0, 0x8022, 0x2222);
    // The shadow is spoilt on both sides of the group, so that the checks show which entries the
    // read refills: 0x21 to 0x24 get the module's values, 0x20 and 0x25 keep 0xDEAD.
    for (unsigned r = 0x20; r <= 0x25; ++r) rec.RegisterShadow[r] = 0xDEAD;
    EXPECT_EQ(ReadRegister(0, 0x23, &status), 0x0010); // GO-Line input inactive
    EXPECT_EQ(fx.lastRequest[1], 0x21);
    EXPECT_EQ(rec.RegisterShadow[0x21], 0x1111);
    EXPECT_EQ(rec.RegisterShadow[0x22], 0x2222);
    EXPECT_EQ(rec.RegisterShadow[0x24], 0x0F0F);
    EXPECT_EQ(rec.RegisterShadow[0x20], 0xDEAD);
    EXPECT_EQ(rec.RegisterShadow[0x25], 0xDEAD);
    EXPECT_EQ(rec.BulkReadActive, 0u);
}

TEST(UsbTransport, ShortEmptyRotatedAndFailedAnswers)
{
    SimFx fx("");
    fx.OpenModules();
    FerroxModuleControl& c = fx.control.Module[0];
    ModuleRecord& rec = gModuleRecord[0];
    int status;

    // Two pairs only: the named registers are stored, the others are not.
    rec.RegisterShadow[2] = rec.RegisterShadow[3] = 0xBEEF;
    c.InjectReadShort = 2;
    EXPECT_EQ(ReadRegister(0, 1, &status), 0x0600);
    // A register whose pair is missing reads as 65535 while the status stays 0, so the status
    // alone does not tell that a value arrived.
    EXPECT_EQ(ReadRegister(0, 2, &status), 65535);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rec.RegisterShadow[2], 0xBEEF);

    // No byte: one retry with a new request.
    int w = fx.writes16, r = fx.reads;
    c.InjectReadEmpty = 1;
    EXPECT_EQ(ReadRegister(0, 3, &status), 0x0360);
    EXPECT_EQ(fx.writes16 - w, 2);
    EXPECT_EQ(fx.reads - r, 2);

    // Out of order: one more read without a request.
    w = fx.writes16, r = fx.reads;
    c.InjectReadRotate = 1;
    EXPECT_EQ(ReadRegister(0, 0, &status), 0x0C11);
    EXPECT_EQ(fx.writes16 - w, 1);
    EXPECT_EQ(fx.reads - r, 2);
    // The NoLock read does not look at the order.
    w = fx.writes16, r = fx.reads;
    c.InjectReadRotate = 1;
    // ReadRegisterNoLock leaves the semaphore to its caller, so the test takes and releases it
    // around the call.
    ASSERT_TRUE(TakeRegisterMutex(0, 1, 1));
    EXPECT_EQ(ReadRegisterNoLock(0, 0, &status), 0x0C11);
    ReleaseRegisterMutex(0);
    EXPECT_EQ(fx.reads - r, 1);
    fx.control.Module[0].InjectReadRotate = 0;
    fx.bus->Write(0, &gFxDevTable, fx.lastRequest, 16, nullptr); // a fresh request clears the pending one

    // Failure twice: the status of the retry, 65535.
    c.InjectReadError = 2;
    EXPECT_EQ(ReadRegister(0, 0, &status), 65535);
    EXPECT_LT(status, 0);
}

TEST(UsbTransport, IndexAtTheDeviceCountAndAbsentModules)
{
    SimFx fx("devices=2\n");
    ASSERT_EQ(fx.OpenModules(), 2);
    // Device 1 stays open and only the count drops, so index 1 is refused by the comparison with
    // the count and not for want of a device.
    gFxDevTable.DeviceCount = 1;
    int w4 = fx.writes4, w16 = fx.writes16;
    int status = 0;
    EXPECT_EQ(WriteRegister(1, 0x8024, 1), -1);
    // A refused read returns 0 with status -1, whereas a transfer that fails twice returns 65535.
    // The unchanged counters below show that nothing reached the library.
    EXPECT_EQ(ReadRegister(1, 0, &status), 0);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(WriteRegister(-1, 0x8024, 1), -1);
    EXPECT_EQ(ReadRegister(7, 0, &status), 0);
    EXPECT_EQ(fx.writes4, w4);
    EXPECT_EQ(fx.writes16, w16);
    // An absent module is not written but can be read (before it is identified).
    gModuleRecord[0].Absent = 1;
    EXPECT_EQ(WriteRegister(0, 0x8024, 1), -1);
    EXPECT_EQ(ReadRegister(0, 0, &status), 0x0C11);
}

TEST(UsbTransport, FailedWriteStillUpdatesTheShadow)
{
    SimFx fx("");
    fx.OpenModules();
    fx.control.Module[0].InjectWriteError = 1;
    EXPECT_LT(WriteRegister(0, 0x8039, 0x1234), 0);
    // The shadow holds the value asked for, not the one the module has. It is checked before the
    // read, because a read refills the shadow from the module.
    EXPECT_EQ(gModuleRecord[0].RegisterShadow[0x39], 0x1234);
    int status;
    EXPECT_EQ(ReadRegister(0, 0x39, &status), 0); // the module never got it
}

TEST(UsbTransport, StreamStatusOnlyAbove0x360)
{
    // 0x360 is the last firmware number that gets no write and 0x361 the first that gets one.
    for (uint16_t fw : {0x360, 0x361}) {
        SimFx fx("firmware=" + std::to_string(fw) + "\n");
        fx.OpenModules();
        int status;
        // Register 3 carries the firmware number, and this read puts it in the shadow before the
        // call under test.
        ReadRegister(0, 3, &status);
        gModuleRecord[0].Ctrl0Copy = 0x0141;
        uint32_t from = fx.control.WriteLogNext;
        SetStreamStatus(0, 2);
        auto writes = LoggedWrites(fx.control, from);
        if (fw == 0x360) {
            EXPECT_TRUE(writes.empty());
        } else {
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_EQ(writes[0].first, 0x00);
            // From 0x0141, with bits 0, 6 and 8, status 2 replaces bit 8 by bit 9 and leaves bits
            // 0 and 6: 0x0241.
            EXPECT_EQ(writes[0].second, 0x0241); // bit 9 set, bit 8 clear
        }
        // The status bits go to the module only; the copy keeps its old value for later writes
        // built from it.
        EXPECT_EQ(gModuleRecord[0].Ctrl0Copy, 0x0141);
    }
}

TEST(UsbTransport, FirmwareIdDecidesTheInterfaceReset)
{
    struct Case {
        const char* id;
        int length, v11;
    } cases[] = {{"FXFW-V11", 8, 1}, {"FXFW-V1K", 8, 1}, {"FXFW-V1L", 8, 1}, {"FXFW-V1M", 8, 0}, {"FXFW-V1", 7, 0}};
    // v11 serves twice: as the expected answer of IsFx3FwV11 and as the number of reset calls that
    // reach the library. For the other ids GpifReset returns -1 without a call and leaves the text
    // empty.
    for (const Case& k : cases) {
        SimFx fx(std::string("fwid=") + k.id + "\ngpifid=GPIF-OK\n");
        fx.OpenModules();
        char text[10] = {};
        EXPECT_EQ(GetFirmwareId(0, text), k.length);
        EXPECT_STREQ(text, k.id);
        EXPECT_EQ(IsFx3FwV11(0), k.v11) << k.id;
        std::memset(text, 0, sizeof text);
        EXPECT_EQ(GpifReset(0, text), k.v11 ? 0 : -1);
        EXPECT_STREQ(text, k.v11 ? "GPIF-OK" : "");
        EXPECT_EQ(fx.gpifs.load(), k.v11);
    }
    SimFx fx("fwid=ABCDEFGHIJKL\n");
    fx.OpenModules();
    char text[10];
    // The result is the id's full length, 12, even though the text is cut to fit ten bytes with
    // its terminator. It must not be used as the length of the text.
    EXPECT_EQ(GetFirmwareId(0, text), 12);
    EXPECT_STREQ(text, "ABCDEFGHI"); // at most 9 characters
    gModuleRecord[0].Absent = 1;
    EXPECT_EQ(GetFirmwareId(0, text), -1);
}

TEST(UsbTransport, TraceOfTheWordsInServiceMode)
{
    SimFx fx("");
    fx.OpenModules();
    char buf[256] = {};
    char* cursor = buf;
    int status;
    gIni.factory = 0;
    // Outside service mode the trace writes nothing and the cursor stays where it was.
    ReadRegisterTrace(0, 3, &status, &cursor, buf + sizeof buf);
    EXPECT_EQ(cursor, buf);
    gIni.factory = 1;
    EXPECT_EQ(ReadRegisterTrace(0, 3, &status, &cursor, buf + sizeof buf), 0x0360);
    gIni.factory = 0;
    // The answer's pairs are value first, then register number: "0360 0003" is register 3 with
    // 0x0360. The cursor moves on past what was written.
    EXPECT_STREQ(buf, "write: 0000 0001 0000 0002 0000 0003 0000 0004\n"
                      "read:  0600 0001 0000 0002 0360 0003 0000 0004 \n");
    // A short buffer is never overrun.
    char small[20];
    std::memset(small, 'x', sizeof small);
    cursor = small;
    gIni.factory = 1;
    // The end passed is four bytes short of the array, so the byte at 16 shows an overrun. The
    // cursor may reach 15 at most, which leaves room for the terminator.
    ReadRegisterTrace(0, 3, &status, &cursor, small + 16);
    gIni.factory = 0;
    EXPECT_EQ(small[16], 'x');
    EXPECT_LE(cursor, small + 15);
}

TEST(UsbTransport, BulkReadsInWholeTransfersAndTheFlushedTail)
{
    SimFx fx("rate=1000\nevents=1\ncounts=fixed\nmintransfer=512\n");
    fx.OpenModules();
    ModuleRecord& rec = gModuleRecord[0];
    // A 64-bit format, two inputs, armed: 3 words per sweep.
    const uint16_t prog[][2] = {{0x8007, 1}, {0x8013, 2001}, {0x8016, 2001}, {0x800C, 3}, {0x800F, 9},
                                {0x8000, 8}, {0x8000, 1}, {0x8007, 2}};
    for (const auto& p : prog) ASSERT_EQ(WriteRegister(0, p[0], p[1]), 0);
    // The flush pulse below is built from this copy, so it has to match the 1 last written to
    // register 0; otherwise the pulse would change other bits too.
    rec.Ctrl0Copy = 1;
    // At 1000 sweeps a second, 30 ms give about 30 sweeps of 3 words of 8 bytes, some 720 bytes:
    // more than one transfer of 512 and less than two.
    fx.AdvanceMs(30);
    WriteRegister(0, 0x8007, 1);
    uint64_t have = fx.bus->Device(0)->FifoBytes();
    ASSERT_GT(have, 512u);
    ASSERT_LT(have, 1024u);
    std::vector<uint8_t> buf(8192);
    uint32_t n = 0;
    EXPECT_EQ(ReadBulkData(0, buf.data(), 8192, &n), 0);
    // Although 8192 bytes were asked for, only the whole transfer comes; the rest stays in the
    // FIFO.
    EXPECT_EQ(n, 512u);
    EXPECT_EQ(rec.BulkReadActive, 1u);
    // Below one transfer: nothing until the flush pulse.
    EXPECT_EQ(ReadBulkData(0, buf.data(), 512, &n), 0);
    // No data is no error: the result is 0 and only the count tells.
    EXPECT_EQ(n, 0u);
    // Bit 1 set and cleared again is the flush pulse, which releases the part transfer. These
    // register writes also end the BulkReadActive state that the bulk read began.
    WriteRegister(0, 0x8000, rec.Ctrl0Copy | 2);
    WriteRegister(0, 0x8000, rec.Ctrl0Copy);
    EXPECT_EQ(rec.BulkReadActive, 0u);
    EXPECT_EQ(ReadBulkData(0, buf.data(), 512, &n), 0);
    EXPECT_EQ(n, have - 512);
    EXPECT_EQ(n % 8, 0u);
    EXPECT_EQ(ReadBulkData(0, buf.data(), 512, &n), 0);
    EXPECT_EQ(n, 0u);
    fx.control.Module[0].InjectBulkError = 1;
    EXPECT_LT(ReadBulkData(0, buf.data(), 512, &n), 0);
    // A failed read sets the count to 0, so a caller that adds up counts takes in nothing from it.
    EXPECT_EQ(n, 0u);
}

TEST(UsbTransport, BusySemaphoreSkipsEveryTransaction)
{
    SimFx fx("");
    fx.OpenModules();
    ModuleRecord& rec = gModuleRecord[0];
    ASSERT_TRUE(TakeRegisterMutex(0, 1, 1));
    int w4 = fx.writes4, w16 = fx.writes16, b = fx.bulkReads;
    // Each starting value differs from the one expected, so a call that did not run or left the
    // status alone is noticed.
    int wr = 0, rd = 1, st = 0, bulk = 0;
    uint16_t shadowBefore = rec.RegisterShadow[0x24];
    auto t0 = std::chrono::steady_clock::now();
    // The calls run on threads of their own while this one holds the semaphore. Side by side they
    // share one wait of about 2 s instead of adding up to three.
    std::thread a([&] { wr = WriteRegister(0, 0x8024, 0x5555); });
    std::thread r([&] { rd = ReadRegister(0, 0, &st); });
    std::thread k([&] {
        uint8_t buf[512];
        uint32_t n;
        bulk = ReadBulkData(0, buf, 512, &n);
    });
    a.join();
    r.join();
    k.join();
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ReleaseRegisterMutex(0);
    EXPECT_EQ(wr, -1);
    EXPECT_EQ(rd, 0);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(bulk, -1);
    EXPECT_GE(waited, 1.9); // 1000 waits of 2 ms
    // A write that never got the semaphore leaves the shadow alone, unlike one whose transfer
    // failed.
    EXPECT_EQ(rec.RegisterShadow[0x24], shadowBefore);
    EXPECT_EQ(fx.writes4, w4);
    EXPECT_EQ(fx.writes16, w16);
    EXPECT_EQ(fx.bulkReads, b);
    EXPECT_EQ(WriteRegister(0, 0x8024, 0x5555), 0); // free again
}

// Threads of one module never see each other's answers: every transaction holds the semaphore.
TEST(UsbTransport, ConcurrentTransactionsOfOneModuleStayWhole)
{
    SimFx fx("devices=4\nrate=20000\n");
    ASSERT_EQ(fx.OpenModules(), 4);
    for (int m = 0; m < 4; ++m) {
        WriteRegister(m, 0x8013, 2001);
        WriteRegister(m, 0x800C, 0xFF);
        WriteRegister(m, 0x800F, 9);
        WriteRegister(m, 0x8000, 1);
        WriteRegister(m, 0x8007, 2);
    }
    std::atomic<int> wrong{0};
    std::atomic<bool> done{false};
    std::atomic<uint64_t> bytes{0};
    std::vector<std::thread> threads;
    // At least 200 transactions each, and on until the bulk readers have had data, so that the
    // transactions overlap bulk transfers however the threads are scheduled.
    for (int m = 0; m < 4; ++m)
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&, m, i] {
                for (int k = 0; k < 200 || (bytes == 0 && k < 1000000); ++k) {
                    // Thread i of a module uses register 0x40 + i alone, so it must read back
                    // exactly what it wrote. The four registers share read groups, so a mixed-up
                    // answer would show. For m = 3, i = 2, k = 5 the value is 32005; larger ones
                    // wrap to 16 bits on both sides of the comparison.
                    uint16_t v = static_cast<uint16_t>(m * 10000 + i * 1000 + k);
                    WriteRegister(m, static_cast<uint16_t>(0x8040 + i), v);
                    int st;
                    if (ReadRegister(m, 0x40 + i, &st) != v || st != 0) ++wrong;
                }
            });
    // Simulated time moves only through this thread. Without it the FIFOs would stay empty and the
    // writers would run on to their limit of 1000000 rounds.
    std::thread clock([&] {
        while (!done) {
            fx.AdvanceMs(0.2);
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> readers;
    for (int m = 0; m < 4; ++m)
        readers.emplace_back([&, m] {
            std::vector<uint8_t> buf(1 << 16);
            while (!done) {
                uint32_t n = 0;
                ReadBulkData(m, buf.data(), 1 << 16, &n);
                bytes += n;
            }
        });
    // The writers are joined first, as they may still wait for bulk data that the clock and the
    // readers supply. Setting done earlier could stop that supply.
    for (std::thread& t : threads) t.join();
    done = true;
    clock.join();
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(bytes.load(), 0u);
}

TEST(UsbTransport, UnboundEntryPointsReportFailure)
{
    SimFx fx("");
    fx.OpenModules();
    // The modules are open with valid handles, so the missing entry points alone cause the
    // failures. The results equal those of a refused index, and the count goes from 5 to 0.
    gFx = FxEntryPoints{};
    int status = 0;
    uint32_t n = 5;
    char text[10];
    uint8_t buf[512];
    EXPECT_EQ(WriteRegister(0, 0x8024, 1), -1);
    EXPECT_EQ(ReadRegister(0, 0, &status), 0);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ReadBulkData(0, buf, 512, &n), -1);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(GetFirmwareId(0, text), -1);
    EXPECT_EQ(GpifReset(0, text), -1);
}
