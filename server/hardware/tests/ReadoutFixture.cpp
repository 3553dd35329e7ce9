/*
 * Runs the readout threads against a simulated library inside the test process, with the test
 * thread in the role of the main window. Open binds the simulation, opens and programs the modules
 * and prepares their list files. Launch then starts threads and acquisition, WaitFinished runs
 * queued jobs until the finish notice is logged, and Finish joins the threads, writes the trailer
 * and closes the file. The bytes handed out are gathered under dataLock, for comparison with the
 * list file.
 */
#include "ReadoutFixture.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "Doubles.h"
#include "Hardware.h"
#include "MainJobs.h"
#include "RegisterMutex.h"
#include "Settings.h"
#include "StatusRecords.h"
#include "UsbLibrary.h"

void ReadoutTest::SetUp()
{
    EvalFixture::SetUp();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Names of parameterized tests contain slashes, which would turn into subfolders.
    for (char& c : name)
        if (c == '/') c = '_';
    folder_ = std::filesystem::temp_directory_path() / ("korv_readout_" + name);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    FakeMainThreadId = std::this_thread::get_id();
    FakeMainWindowOn = true;
    // A test may run SetUp several times on one object, so bytes from the case before must go.
    for (std::vector<uint8_t>& h : handed) h.clear();
}

void ReadoutTest::TearDown()
{
    for (int m = 0; m < kMaxModules; ++m) {
        // Threads end first, since they may still be writing the list file closed below. Finish
        // leaves the stream null, so it is not closed twice.
        ReadoutStop[m] = 1;
        ReadoutDone[m] = 1;
        EndModuleThreads(m);
        if (gModuleRecord[m].ListFileStream) std::fclose(gModuleRecord[m].ListFileStream);
        gModuleRecord[m].ListFileStream = nullptr;
        CloseRegisterMutex(m);
    }
    // Handles are closed through gFx while the simulation behind it still exists; without fx this
    // fixture has opened none.
    if (fx) {
        for (int m = 0; m < kMaxModules; ++m)
            if (IsFxHandle(gFxHandle[m])) gFx.fxclose(m, &gFxDevTable);
        for (intptr_t& h : gFxHandle) h = 0;
    }
    fx.reset();
    FakeMainWindowOn = false;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    EvalFixture::TearDown();
}

void ReadoutTest::Open(int modules, uint16_t code, int rate, int events, const std::string& extra)
{
    RunSetup setup{.modules = modules, .timePatch = code, .range = 1024};
    StartRun(setup);
    std::ostringstream config;
    config << "devices=" << modules << "\nmodel=4\ncaps=0x0AC40000\nrate=" << rate << "\ncounts=fixed\nevents=" << events
           << "\ntimes=pattern\ntags=fixed:3\n"
           << extra;
    fx = std::make_unique<SimFx>(config.str(), true);
    // Called on the thread that reads, hence the lock. A test may put its own hook in this place
    // after Open.
    fx->onBulkData = [this](int m, const void* data, uint32_t bytes) {
        std::lock_guard<std::mutex> hold(dataLock);
        const auto* p = static_cast<const uint8_t*>(data);
        handed[m].insert(handed[m].end(), p, p + bytes);
    };
    gFxDevTable = FxDevTable{};
    gDat.savedata = SaveFlags::ListFile;
    gDat.lumfmt = text ? 0 : 1;
    // Every device is opened before any is used, as the start-up does.
    for (int m = 0; m < modules; ++m) {
        gFxHandle[m] = gFx.fxopen(m, &gFxDevTable);
        ASSERT_TRUE(IsFxHandle(gFxHandle[m])) << gFxHandle[m] << " module " << m;
    }
    for (int m = 0; m < modules; ++m) {
        ModuleRecord& rec = gModuleRecord[m];
        rec.Opened = 1;
        rec.MinTransfer = gFxDevTable.Device[m].MinTransfer;
        rec.BulkTimeout = 200;
        ASSERT_TRUE(CreateRegisterMutex(m));
        // The window (15 clock periods of 64 bins: 960 bins), the inputs of codes 9..15, the tag
        // mask, the format and a FIFO reset.
        const uint16_t prog[][2] = {{0x8013, 2 * 15 + 1}, {0x8015, 0}, {0x800C, 0x00FE}, {0x800E, 0x1F},
                                    {0x800F, code},       {0x8000, 8}, {0x8000, 1}};
        for (const auto& p : prog) ASSERT_EQ(WriteRegister(m, p[0], p[1]), 0);
        rec.Ctrl0Copy = 1;
        rec.CtrlCopy = 0;
        gModule[m].DDR_USE = 1;
        const std::string name = ListName(m);
        std::snprintf(rec.ListFileName, sizeof rec.ListFileName, "%s", name.c_str());
        {
            // The block closes the header file before the stream below opens for append.
            std::ofstream header(name, std::ios::binary);
            header << kListHeader;
        }
        rec.ListFileStream = std::fopen(name.c_str(), text ? "a+t" : "a+b");
        ASSERT_NE(rec.ListFileStream, nullptr);
    }
}

// The order matters: the threads need their buffers, and the first buffer is released only after
// the control write has started the module, so that the first read finds it acquiring.
void ReadoutTest::Launch(int m, uint16_t ctrl)
{
    ASSERT_EQ(CreateReadoutBuffers(m), 0);
    ASSERT_EQ(StartReadoutThreads(m, 0), 0);
    gModuleRecord[m].CtrlCopy = ctrl;
    ASSERT_EQ(WriteRegister(m, 0x8007, ctrl), 0);
    gStatus[m].state = 1;
    ReleaseFirstBuffer(m);
}

void ReadoutTest::Pump(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        RunMainJobs();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool ReadoutTest::WaitFinished(int m, int ms)
{
    // The notice carries the part of the run that the readout belonged to.
    const std::string line =
        "PostMainCommand " + std::to_string(kReadoutFinishedCmd[m]) + " " + std::to_string(ReadoutGeneration[m].load());
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        // Jobs run outside the log lock, so that a job that logs can take it.
        RunMainJobs();
        {
            std::lock_guard<std::mutex> hold(DoubleLogLock());
            // The whole line must match, so a notice from another generation does not count.
            for (const std::string& l : DoubleLog())
                if (l == line) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void ReadoutTest::Finish(int m)
{
    ReadoutStop[m] = 1;
    ReadoutDone[m] = 1;
    EndModuleThreads(m);
    // Written after the join, so that no thread can put data behind the trailer.
    WriteListTrailer(m);
    ModuleRecord& rec = gModuleRecord[m];
    if (rec.ListFileStream) std::fclose(rec.ListFileStream);
    rec.ListFileStream = nullptr;
}

std::string ReadoutTest::ListName(int m) const
{
    return (folder_ / ("list" + std::to_string(m) + ".lst")).string();
}

std::string ReadoutTest::ListData(int m) const
{
    // Binary mode, so CR LF in text lists reaches the caller as stored. The marker is 7 characters
    // long, hence at + 7; a file without it yields an empty string.
    std::ifstream in(ListName(m), std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = all.find("[DATA]\n");
    return at == std::string::npos ? std::string() : all.substr(at + 7);
}

std::vector<uint8_t> ReadoutTest::HandedOut(int m)
{
    std::lock_guard<std::mutex> hold(dataLock);
    return handed[m];
}

std::vector<std::string> ReadoutTest::Logged(const std::string& prefix)
{
    std::lock_guard<std::mutex> hold(DoubleLogLock());
    std::vector<std::string> out;
    // Searching from position 0 matches only at the start: prefix "PostMainCommand 830" leaves "
    // 1" of "PostMainCommand 830 1".
    for (const std::string& l : DoubleLog())
        if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
    return out;
}
