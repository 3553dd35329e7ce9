// The readout threads against ferrox.dll loaded by name (the program's binding), under Wine:
// the list file holds every word the library handed out, followed by the trailer, and the
// decoders counted every sweep and event that the simulator reports in its control block.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "FerroxSimControl.h"
#include "Hardware.h"
#include "ModalUi.h"
#include "ReadoutFixture.h"
#include "RegisterMutex.h"
#include "Settings.h"
#include "StatusRecords.h"
#include "UsbLibrary.h"

namespace {

// The library's bulk read, with what it hands out recorded by the fixture.
ReadoutTest* gTest;
// The library's own read entry, saved by OpenByName before RecordingRead takes its place in gFx.
int (*gLibraryRead)(int, void*, void*, int, uint32_t*, int);
// Runs on the thread that reads the module, so what it records must go in under dataLock.
// Arguments and result pass through unchanged, so the caller sees the library's own behaviour.
int RecordingRead(int m, void* table, void* buffer, int length, uint32_t* n, int timeout)
{
    const int r = gLibraryRead(m, table, buffer, length, n, timeout);
    // The byte count decides, not r: bytes reported along with an error code are recorded too. The
    // bound on m matches the four entries of handed.
    if (*n && m >= 0 && m < 4) {
        std::lock_guard<std::mutex> hold(gTest->dataLock);
        const auto* p = static_cast<const uint8_t*>(buffer);
        gTest->handed[m].insert(gTest->handed[m].end(), p, p + *n);
    }
    return r;
}

// Binds ferrox.dll through LoadUsbLibrary and leaves the base's fx null. The base TearDown
// therefore skips its own closing of handles, and this class has to close module 0 itself.
class ReadoutFerroxTest : public ReadoutTest {
protected:
    void SetUp() override
    {
        ReadoutTest::SetUp();
        gTest = this;
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        // The process id keeps two test processes running at once from sharing an ini file or a
        // control block.
        ini_ = std::string(tmp) + "readout_ferrox_ut_" + std::to_string(GetCurrentProcessId()) + ".ini";
        control_ = "READOUT_FERROX_UT_" + std::to_string(GetCurrentProcessId());
        SetEnvironmentVariableA("FERROXSIM_INI", ini_.c_str());
        SetModalUiHook([](const ModalUiRequest*, void*) -> INT_PTR { return IDOK; }, nullptr);
    }
    void TearDown() override
    {
        // The threads must be joined before the handle they read from is closed. TearDown also has
        // to work when OpenByName never ran or stopped halfway, hence the tests for a valid
        // handle, a bound fxclose and a mapped view.
        ReadoutStop[0] = 1;
        ReadoutDone[0] = 1;
        EndModuleThreads(0);
        CloseRegisterMutex(0);
        if (IsFxHandle(gFxHandle[0]) && gFx.fxclose) gFx.fxclose(0, &gFxDevTable);
        gFxHandle[0] = 0;
        ReadoutTest::TearDown();
        // Comes after the joins and fxclose, as both need the library's code still loaded.
        FreeUsbLibrary();
        if (view_) UnmapViewOfFile(view_);
        if (mapping_) CloseHandle(mapping_);
        // Cleared because the test calls TearDown and SetUp on the same object for each case; a
        // stale pointer would be unmapped twice.
        view_ = nullptr;
        mapping_ = nullptr;
        SetModalUiHook(nullptr, nullptr);
        DeleteFileA(ini_.c_str());
    }
    // One model-4 module of ferrox.dll with the fixed pattern, programmed for `code`.
    void OpenByName(uint16_t code, int rate)
    {
        StartRun({.timePatch = code, .range = 1024});
        // The temporary stream closes at the end of this statement, so the whole ini is written
        // before the library is loaded.
        std::ofstream(ini_, std::ios::binary | std::ios::trunc)
            << "devices=1\ncontrol=" << control_ << "\nmodel=4\ncaps=0x0AC40000\nrate=" << rate
            << "\ncounts=fixed\nevents=2\ntimes=pattern\ntags=fixed:3\n";
        ASSERT_EQ(LoadUsbLibrary(), 1);
        // Save first, then replace: the other way round RecordingRead would call itself without
        // end.
        gLibraryRead = gFx.readfxbuf;
        gFx.readfxbuf = RecordingRead;
        gFxDevTable = FxDevTable{};
        gFxHandle[0] = gFx.fxopen(0, &gFxDevTable);
        ASSERT_TRUE(IsFxHandle(gFxHandle[0]));
        mapping_ = OpenFileMappingA(FILE_MAP_READ, FALSE, control_.c_str());
        ASSERT_NE(mapping_, nullptr);
        view_ = MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, sizeof(FerroxControlBlock));
        ASSERT_NE(view_, nullptr);
        gDat.savedata = SaveFlags::ListFile;
        gDat.lumfmt = text ? 0 : 1;
        ModuleRecord& rec = gModuleRecord[0];
        rec.Opened = 1;
        rec.MinTransfer = gFxDevTable.Device[0].MinTransfer;
        rec.BulkTimeout = 200;
        ASSERT_TRUE(CreateRegisterMutex(0));
        // A window of 15 clock periods (960 bins at speed code 6).
        const uint16_t prog[][2] = {{0x8013, 2 * 15 + 1}, {0x8015, 0}, {0x800C, 0x00FE}, {0x800E, 0x1F},
                                    {0x800F, code},       {0x8000, 8}, {0x8000, 1}};
        for (const auto& p : prog) ASSERT_EQ(WriteRegister(0, p[0], p[1]), 0);
        // Mirrors the last value the loop wrote to 0x8000.
        rec.Ctrl0Copy = 1;
        gModule[0].DDR_USE = 1;
        const std::string name = ListName(0);
        std::snprintf(rec.ListFileName, sizeof rec.ListFileName, "%s", name.c_str());
        // Binary mode keeps the header's LF, which ListData searches for, and the temporary closes
        // before the append stream opens.
        std::ofstream(name, std::ios::binary) << kListHeader;
        rec.ListFileStream = std::fopen(name.c_str(), text ? "a+t" : "a+b");
        ASSERT_NE(rec.ListFileStream, nullptr);
    }
    const FerroxModuleControl& Sim() const { return static_cast<const FerroxControlBlock*>(view_)->Module[0]; }

    std::string ini_;
    std::string control_;
    HANDLE mapping_ = nullptr;
    void* view_ = nullptr;
};

TEST_F(ReadoutFerroxTest, ListFileHoldsWhatTheLibraryHandedOut)
{
    struct Case {
        const char* name;
        uint16_t code;
        bool text;
    };
    const Case cases[] = {{"0x18 binary", 0x18, false}, {"0x9 text", 0x9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so each case first undoes the setup before it;
        // the last one is undone by the framework.
        TearDown();
        SetUp();
        text = c.text;
        OpenByName(c.code, 20000);
        Launch(0);
        Pump(300);
        StopModule(0);
        ASSERT_TRUE(WaitFinished(0));
        Finish(0);
        const uint32_t width = c.code == 0x18 ? 4 : 8;
        const FerroxModuleControl& sim = Sim();
        EXPECT_EQ(sim.WordsDropped, 0u);
        EXPECT_EQ(sim.WordsRead, sim.WordsGenerated);
        const std::vector<uint8_t> out = HandedOut(0);
        EXPECT_EQ(out.size(), sim.WordsRead * width);
        // 20000 sweeps per second for 300 ms make about 6000, so a bound of 1000 leaves room for a
        // slow start.
        EXPECT_GT(sim.Sweeps, 1000u);
        EXPECT_EQ(gStatus[0].starts, static_cast<double>(sim.Sweeps));
        uint64_t events = 0;
        for (int k = 0; k < 7; ++k) events += Total(k);
        EXPECT_EQ(events, sim.Events);
        std::string data = ListData(0);
        if (text) {
            // Lines end in CR LF; the words that are not 0, then three trailer lines.
            data.erase(std::remove(data.begin(), data.end(), '\r'), data.end());
            std::string words;
            char line[24];
            for (size_t i = 0; i < out.size() / width; ++i) {
                uint64_t w = 0;
                std::memcpy(&w, out.data() + i * width, width);
                if (!w) continue;
                std::snprintf(line, sizeof line, "%016llx\n", static_cast<unsigned long long>(w));
                words += line;
            }
            // Checked before the count below, whose start iterator would otherwise lie past the
            // end.
            ASSERT_GE(data.size(), words.size());
            EXPECT_TRUE(data.compare(0, words.size(), words) == 0);
            EXPECT_EQ(std::count(data.begin() + static_cast<std::ptrdiff_t>(words.size()), data.end(), '\n'), 3);
        } else {
            // The trailer takes 24 bytes, and its first byte is 0x61.
            ASSERT_EQ(data.size(), out.size() + 24);
            EXPECT_TRUE(std::memcmp(data.data(), out.data(), out.size()) == 0);
            EXPECT_EQ(static_cast<uint8_t>(data[out.size()]), 0x61);
        }
    }
}

} // namespace
