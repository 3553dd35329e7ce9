// ferrox.dll loaded by name and used through its exports, with its configuration file and the
// named test control block.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FerroxSimControl.h"
#include "ModuleExports.h"
#include "SimTestBus.h"

namespace {

using FxOpen = intptr_t (*)(int, void*);
using FxClose = int (*)(int, void*);
using WriteFx = int (*)(int, void*, const void*, int, uint32_t*);
using ReadFx = int (*)(int, void*, void*, uint32_t*);
using ReadFxBuf = int (*)(int, void*, void*, int, uint32_t*, int);
using GetFwId = int (*)(int, void*, char*);

// The cast goes through void* because converting FARPROC straight to another function type draws a
// compiler warning. A name the DLL does not export gives a null pointer, which shows only when it
// is called.
template <typename F>
F Bind(HMODULE dll, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

// Each test loads the DLL afresh with a configuration file and a control block name that carry the
// process id, so test processes running side by side do not share either. The modules are not
// opened in SetUp: a test may first replace the configuration.
class FerroxDll : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        ini_ = std::string(tmp) + "ferrox_dll_ut_" + std::to_string(GetCurrentProcessId()) + ".ini";
        control_ = "FERROX_DLL_UT_" + std::to_string(GetCurrentProcessId());
        // Lines before [device1] apply to both devices; the section then overrides board and
        // firmware id for module 1 alone, so module 0 keeps its default board.
        WriteIni("devices=2\ncontrol=" + control_ + "\nrate=20000\n[device1]\nboard=0xC41\nfwid=FXFW-V1K\n");
        // Must be set before the first fxopen, which is when the configuration is read.
        SetEnvironmentVariableA("FERROXSIM_INI", ini_.c_str());
        dll_ = LoadLibraryA("ferrox.dll");
        ASSERT_NE(dll_, nullptr);
        open_ = Bind<FxOpen>(dll_, "fxopen");
        close_ = Bind<FxClose>(dll_, "fxclose");
        write_ = Bind<WriteFx>(dll_, "writefx");
        read_ = Bind<ReadFx>(dll_, "readfx");
        readbuf_ = Bind<ReadFxBuf>(dll_, "readfxbuf");
        fwid_ = Bind<GetFwId>(dll_, "getfwid");
        // The FPGA file name sits at byte 280 of the device table, beyond the 64 bytes that
        // OpenAll clears, so it survives reopening.
        std::strcpy(reinterpret_cast<char*>(table_) + 280, "veror_fpga_03_54.bin");
    }
    void TearDown() override
    {
        for (int m = 3; m >= 0; --m) close_(m, table_);
        if (dll_) FreeLibrary(dll_);
        DeleteFileA(ini_.c_str());
        SetEnvironmentVariableA("FERROXSIM_INI", nullptr);
    }
    void WriteIni(const std::string& text) { std::ofstream(ini_, std::ios::binary) << text; }
    void OpenAll()
    {
        // Clears the device count at the start of the table, so that a count read afterwards comes
        // from this opening and not from an earlier one.
        std::memset(table_, 0, 64);
        // Four opens are tried whatever the configured number of devices; the results are ignored,
        // and tests check the count in the table instead.
        for (int m = 0; m < 4; ++m) open_(m, table_);
    }
    void WriteReg(int m, unsigned n, uint16_t v)
    {
        // The value comes first, then the address; 0x8000 marks a register write. Register 0x3A
        // with 0xFF00 goes out as {0xFF00, 0x803A}.
        uint16_t w[2] = {v, static_cast<uint16_t>(0x8000 + n)};
        uint32_t t = 0;
        EXPECT_EQ(write_(m, table_, w, 4, &t), 0);
        EXPECT_EQ(t, 4u);
    }
    uint16_t ReadReg(int m, unsigned n)
    {
        // Registers are requested in aligned groups of four, with addresses lacking 0x8000 so that
        // nothing is written. For n = 6 the group starts at 4, and the value is taken from rec + 4
        // + 4 * 2 = byte 12.
        uint16_t b = static_cast<uint16_t>(n & ~3u);
        uint16_t req[8] = {0, b, 0, uint16_t(b + 1), 0, uint16_t(b + 2), 0, uint16_t(b + 3)};
        uint32_t t = 0;
        write_(m, table_, req, 16, &t);
        uint8_t rec[20] = {16};
        // 0xFFFF stands for a failed or short read, so a comparison with an expected register
        // value fails.
        if (read_(m, table_, rec, &t) != 0 || t != 16) return 0xFFFF;
        uint16_t v;
        std::memcpy(&v, rec + 4 + 4 * (n - b), 2);
        return v;
    }
    // Returns null when no section of that name exists, so call it after OpenAll. The caller
    // unmaps the view.
    const FerroxControlBlock* MapControl()
    {
        HANDLE h = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, control_.c_str());
        if (!h) return nullptr;
        void* view = MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(FerroxControlBlock));
        CloseHandle(h); // the view keeps the section
        return static_cast<const FerroxControlBlock*>(view);
    }

    std::string ini_, control_;
    HMODULE dll_ = nullptr;
    FxOpen open_;
    FxClose close_;
    WriteFx write_;
    ReadFx read_;
    ReadFxBuf readbuf_;
    GetFwId fwid_;
    uint8_t table_[480] = {};
};

} // namespace

TEST_F(FerroxDll, ExportsExactlyTheNineEntryPoints)
{
    // Comparing whole sets catches an additional export as well as a missing one.
    std::set<std::string> want = {"fxopen", "fxclose", "writefx", "readfx", "readfxbuf",
                                  "readeeprom", "writeeeprom", "getfwid", "gpifreset"};
    EXPECT_EQ(ExportedNames(dll_), want);
}

TEST_F(FerroxDll, ConfigurationFileAndControlBlock)
{
    OpenAll();
    uint32_t count;
    std::memcpy(&count, table_, 4);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ReadReg(1, 0), 0xC41);
    char id[32] = {};
    EXPECT_EQ(fwid_(1, table_, id), 8);
    EXPECT_STREQ(id, "FXFW-V1K");

    HANDLE h = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, control_.c_str());
    ASSERT_NE(h, nullptr);
    auto* c = static_cast<FerroxControlBlock*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(FerroxControlBlock)));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Magic, kFerroxControlMagic);
    EXPECT_EQ(c->Devices, 2u);
    EXPECT_EQ(c->ConfigErrors, 0u);
    EXPECT_EQ(ReadReg(0, 6) & 0x0800, 0);
    // Inputs set in the control block take effect at the next call, without reopening.
    c->Module[0].GoActive = 1;
    EXPECT_EQ(ReadReg(0, 6) & 0x0800, 0x0800);
    // Taken just before the write, so it is also the entry the write will fill, modulo the log
    // size.
    uint32_t before = c->WriteLogNext;
    WriteReg(0, 0x3A, 0xFF00);
    EXPECT_EQ(c->WriteLogNext, before + 1);
    EXPECT_EQ(c->WriteLog[before % kFerroxWriteLogSize].Value, 0xFF00);

    // A run: the counters of the control block follow, bulk reads deliver words.
    WriteReg(0, 0x13, 2001);
    // Time registers hold 2v + 1, so 2001 means v = 1000 clock periods.
    WriteReg(0, 0x16, 2001);
    WriteReg(0, 0x0C, 0x00FF);
    WriteReg(0, 0x0F, 0x09);
    WriteReg(0, 0x00, 0x0001);
    WriteReg(0, 0x07, 0x0002);
    // Words are generated from elapsed time at the next call: 20 ms at 20000 sweeps per second
    // makes about 400 sweeps due.
    Sleep(20);
    uint8_t buf[65536];
    uint32_t n = 0;
    EXPECT_EQ(readbuf_(0, table_, buf, sizeof buf, &n, 500), 0);
    EXPECT_GT(n, 0u);
    EXPECT_EQ(n % 512, 0u);
    EXPECT_GT(c->Module[0].Sweeps, 0u);
    EXPECT_EQ(c->Module[0].Running, 1u);
    // Paused: an empty FIFO gives nothing after at most the idle wait, not the time-out.
    c->Module[0].Paused = 1;
    WriteReg(0, 0x07, 0x0001);
    // Empties the FIFO first, so that the timed read below really finds nothing.
    while (readbuf_(0, table_, buf, sizeof buf, &n, 500) == 0 && n > 0) {
    }
    DWORD t0 = GetTickCount();
    EXPECT_EQ(readbuf_(0, table_, buf, sizeof buf, &n, 500), 0);
    EXPECT_EQ(n, 0u);
    // 400 ms lies below the 500 ms time-out, so a read that waited it out would fail here.
    EXPECT_LT(GetTickCount() - t0, 400u);
    c->Module[0].InjectBulkError = 1;
    EXPECT_LT(readbuf_(0, table_, buf, sizeof buf, &n, 500), 0);
    UnmapViewOfFile(c);
    CloseHandle(h);
}

TEST_F(FerroxDll, ConfigurationIsReadAgainWhenAllDevicesAreClosed)
{
    OpenAll();
    EXPECT_EQ(ReadReg(0, 0), 0xC11);
    WriteIni("devices=1\ncontrol=" + control_ + "\nboard=0xC18\n");
    open_(0, table_); // devices open: the configuration in force stays
    EXPECT_EQ(ReadReg(0, 0), 0xC11);
    // Every module must be closed, since one left open keeps the old configuration in force.
    for (int m = 3; m >= 0; --m) close_(m, table_);
    OpenAll();
    uint32_t count;
    std::memcpy(&count, table_, 4);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(ReadReg(0, 0), 0xC18);
}

// Four modules read by four threads at once through the exports: what the readers received is
// what the control block says each module generated and handed out.
TEST_F(FerroxDll, FourModulesReadAtOnceAgreeWithTheControlBlock)
{
    // The fourth module's sweeps are replayed (fixed counts at pattern times).
    WriteIni("devices=4\ncontrol=" + control_ + "\nrate=40000\nevents=1\nddrbytes=16777216\nmintransfer=16384\n"
             "[device3]\ncounts=fixed\ntimes=pattern\n");
    // Nothing is open yet, so this opening takes the file just written, not the one from SetUp.
    OpenAll();
    const FerroxControlBlock* c = MapControl();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Devices, 4u);
    const uint16_t formats[4] = {0x09, 0x18, 0x05, 0x1C};
    for (int m = 0; m < 4; ++m) {
        WriteReg(m, 0x13, 2001); // window of 1000 bins
        WriteReg(m, 0x16, 2001);
        WriteReg(m, 0x0C, 0x00FF);
        WriteReg(m, 0x0F, formats[m]);
        WriteReg(m, 0x00, 0x0008); // FIFO reset
        WriteReg(m, 0x00, 0x0001);
        WriteReg(m, 0x07, 0x0002); // run
    }
    std::atomic<bool> stop{false};
    std::vector<uint8_t> got[4];
    std::vector<std::thread> readers;
    // Appends to got[m] without a lock: only reader m uses it until the join, and only the main
    // thread afterwards. A failed read counts as no bytes.
    auto read = [&](int m, std::vector<uint8_t>& buf) {
        uint32_t n = 0;
        if (readbuf_(m, table_, buf.data(), static_cast<int>(buf.size()), &n, 500) != 0) n = 0;
        got[m].insert(got[m].end(), buf.begin(), buf.begin() + n);
        return n;
    };
    for (int m = 0; m < 4; ++m)
        readers.emplace_back([&, m] {
            std::vector<uint8_t> buf(65536);
            while (!stop.load()) read(m, buf);
        });
    // About 12000 sweeps fall due in 300 ms at 40000 per second, well above the 1000 starts
    // required below.
    Sleep(300);
    // Runs are stopped while the readers still work; what they leave in the FIFOs is collected
    // after the join.
    for (int m = 0; m < 4; ++m) WriteReg(m, 0x07, 0x0000);
    stop.store(true);
    for (std::thread& t : readers) t.join();
    std::vector<uint8_t> buf(65536);
    for (int m = 0; m < 4; ++m) {
        SCOPED_TRACE(m);
        // Stops once less than the minimum transfer of 16384 bytes is left, which only a flush
        // releases.
        while (read(m, buf) > 0) {
        }
        WriteReg(m, 0x00, 0x0003); // flush the tail below one transfer
        WriteReg(m, 0x00, 0x0001);
        while (read(m, buf) > 0) {
        }
        // Keeps the comparison below from passing on a nearly empty stream.
        EXPECT_GT(ferrox::test::CountStream(got[m], formats[m]).starts, 1000u);
        EXPECT_EQ(ferrox::test::CompareWithControl(got[m], formats[m], c->Module[m]), "");
        EXPECT_EQ(c->Module[m].FifoBytes, 0u);
    }
    UnmapViewOfFile(c);
}
