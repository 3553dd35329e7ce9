// Throughput of the server's readout: the real Fifo Watch and Buffer Write threads of one and of
// four simulated modules of ferrox.dll (loaded by name), binary list files into a folder (give a
// memory-backed one, e.g. a tmpfs reached through Wine's Z: drive, so that the disk does not
// decide the figure) and the decoders on. Each run is stopped with StopModule, drained and
// finished as the main window does; then per module the MB/s of event words, the comparison
// with the simulator's control block (words handed out, dropped, sweeps and events against the
// decoded starts and events) and where the readout threads spent their time.
//
// The second measurement: a fixed word rate per module ("rate=" sweeps per second of one event on each of
// 7 inputs) into a FIFO of the real module's size, four modules, at least 1e8 words in all;
// the highest rate at which no word is dropped for a full FIFO is searched.
//
// The format code (default 0x9) and the decoders' path ("auto", "scalar" for the word-by-word
// loop only, "batched" for the vector pass wherever a block allows it) can be chosen, so that
// the two paths can be compared on the same machine; each run prints the process's CPU time
// over its wall time (the simulated modules run in this process too, so that figure holds the
// simulator's share as well as the readout's).
//
//   readout_bench [seconds] [folder] [fixed rates: 0 none, 1 the search, N > 1 one run of four
//                 modules at N sweeps/s each for [seconds]] [format] [path]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "DecodePath.h"
#include "Doubles.h"
#include "EvalRun.h"
#include "FerroxSimControl.h"
#include "Hardware.h"
#include "MainJobs.h"
#include "ModuleRecord.h"
#include "RegisterMutex.h"
#include "Settings.h"
#include "StatusRecords.h"
#include "UsbLibrary.h"

namespace {

constexpr char kControl[] = "KORV_READOUT_BENCH";
constexpr int kInputs = 7;     // codes 9..15
constexpr int kSweepWords = 8; // a start marker and one event per input

struct BenchSetup {
    uint16_t format = 0x9;
    unsigned wordBytes = 8; // 4 for the 32-bit formats
};
BenchSetup gSetup;

// Process CPU time (user + kernel) in seconds.
double ProcessCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto seconds = [](const FILETIME& f) {
        return static_cast<double>((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}

EvalRun& TheRun()
{
    static EvalRun run;
    return run;
}

const FerroxControlBlock* Control()
{
    static const FerroxControlBlock* c = nullptr;
    if (!c)
        if (HANDLE h = OpenFileMappingA(FILE_MAP_READ, FALSE, kControl))
            c = static_cast<const FerroxControlBlock*>(MapViewOfFile(h, FILE_MAP_READ, 0, 0, sizeof(FerroxControlBlock)));
    return c;
}

std::string IniPath()
{
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    return std::string(path) + "korv_readout_bench.ini";
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Pump(double seconds)
{
    const double end = Now() + seconds;
    while (Now() < end) {
        RunMainJobs();
        Sleep(2);
    }
}

struct Result {
    double seconds = 0;
    double cpuSeconds = 0; // process CPU time over the same span as `seconds`
    unsigned long long batchedBlocks = 0; // decoder blocks (or chunks) walked by the batched path
    bool finished[kMaxModules] = {};
};

// One run of `modules` modules: simulation configured by `lines`, list files in `folder`,
// stopped after `seconds` (or, with `words` > 0, once every module made that many words).
Result Run(int modules, const std::string& lines, const std::string& folder, double seconds, uint64_t words = 0)
{
    TheRun().Start({.modules = modules, .timePatch = gSetup.format, .range = 8192});
    FakeMainThreadId = std::this_thread::get_id();
    FakeMainWindowOn = true;
    DoubleLogOff = false;
    {
        std::ofstream(IniPath(), std::ios::binary)
            << "devices=" << modules << "\ncontrol=" << kControl << "\nmodel=4\ncaps=0x0AC40000\n" << lines;
    }
    SetEnvironmentVariableA("FERROXSIM_INI", IniPath().c_str());
    Result result;
    if (!LoadUsbLibrary()) return result;
    gFxDevTable = FxDevTable{};
    for (int m = 0; m < modules; ++m) gFxHandle[m] = gFx.fxopen(m, &gFxDevTable);
    gDat.savedata = SaveFlags::ListFile;
    gDat.lumfmt = 1;
    for (int m = 0; m < modules; ++m) {
        ModuleRecord& rec = gModuleRecord[m];
        rec.Opened = 1;
        rec.MinTransfer = gFxDevTable.Device[m].MinTransfer;
        rec.BulkTimeout = 200;
        CreateRegisterMutex(m);
        // A window of 4000 bins, 7 inputs (codes 9..15), the format, a FIFO reset.
        const uint16_t prog[][2] = {{0x8013, 2 * 4000 + 1}, {0x8015, 0}, {0x800C, 0x00FE}, {0x800E, 0x1F},
                                    {0x800F, gSetup.format}, {0x8000, 8}, {0x8000, 1}};
        for (const auto& p : prog) WriteRegister(m, p[0], p[1]);
        rec.Ctrl0Copy = 1;
        gModule[m].DDR_USE = 1;
        const std::string name = folder + "/bench" + std::to_string(m) + ".lst";
        std::snprintf(rec.ListFileName, sizeof rec.ListFileName, "%s", name.c_str());
        rec.ListFileStream = std::fopen(name.c_str(), "wb");
        if (rec.ListFileStream) std::fputs("[DATA]\r\n", rec.ListFileStream);
        CreateReadoutBuffers(m);
        StartReadoutThreads(m, 0);
    }
    const double t0 = Now();
    const double cpu0 = ProcessCpuSeconds();
    const unsigned long long batched0 = BatchedBlocks();
    for (int m = modules - 1; m >= 0; --m) {
        gModuleRecord[m].CtrlCopy = 2;
        WriteRegister(m, 0x8007, 2);
        gStatus[m].state = 1;
    }
    for (int m = 0; m < modules; ++m) ReleaseFirstBuffer(m);
    if (words) {
        const FerroxControlBlock* c = Control();
        for (;;) {
            Pump(0.05);
            bool done = c != nullptr;
            for (int m = 0; c && m < modules; ++m)
                if (c->Module[m].WordsGenerated < words) done = false;
            if (done || Now() - t0 > 600) break;
        }
    } else {
        Pump(seconds);
    }
    for (int m = 0; m < modules; ++m) StopModule(m);
    result.seconds = Now() - t0;
    result.cpuSeconds = ProcessCpuSeconds() - cpu0;
    result.batchedBlocks = BatchedBlocks() - batched0;
    DoubleLog().clear();
    const double end = Now() + 20;
    while (Now() < end) {
        RunMainJobs();
        int left = 0;
        {
            std::lock_guard<std::mutex> hold(DoubleLogLock());
            for (int m = 0; m < modules; ++m) {
                const std::string line = "PostMainCommand " + std::to_string(kReadoutFinishedCmd[m]) + " 0";
                result.finished[m] = std::find(DoubleLog().begin(), DoubleLog().end(), line) != DoubleLog().end();
                left += !result.finished[m];
            }
        }
        if (!left) break;
        Sleep(2);
    }
    for (int m = 0; m < modules; ++m) {
        ReadoutStop[m] = 1;
        ReadoutDone[m] = 1;
        EndModuleThreads(m);
        WriteListTrailer(m);
        ModuleRecord& rec = gModuleRecord[m];
        if (rec.ListFileStream) std::fclose(rec.ListFileStream);
        rec.ListFileStream = nullptr;
    }
    return result;
}

void Close(int modules)
{
    for (int m = modules - 1; m >= 0; --m) {
        CloseRegisterMutex(m);
        if (IsFxHandle(gFxHandle[m])) gFx.fxclose(m, &gFxDevTable);
        gFxHandle[m] = 0;
    }
    FreeUsbLibrary();
}

uint64_t DecodedEvents(int m, int modules)
{
    uint64_t sum = 0;
    for (int k = 0; k < kInputs; ++k) sum += TheRun().Total(m + k * modules);
    return sum;
}

void Report(int modules, const Result& r)
{
    const FerroxControlBlock* c = Control();
    double bytes = 0;
    for (int m = 0; m < modules; ++m) bytes += static_cast<double>(gReadoutCounters[m].Bytes.load());
    std::printf("%d module(s), %.2f s, process CPU %.2f s = %.0f %% of one core, %.2f CPU s per GB of event words\n",
                modules, r.seconds, r.cpuSeconds, 100.0 * r.cpuSeconds / r.seconds,
                bytes > 0 ? r.cpuSeconds / (bytes / 1e9) : 0.0);
    std::printf("  batched-path blocks: %llu\n", r.batchedBlocks);
    std::printf("  %-6s %8s %10s %10s %8s %11s %11s %7s %7s %7s %7s\n", "module", "MB/s", "read MB", "sim MB", "dropped",
                "sweeps", "starts", "read %", "list %", "eval %", "finish");
    for (int m = 0; m < modules; ++m) {
        const ReadoutCounters& rc = gReadoutCounters[m];
        const double mb = static_cast<double>(rc.Bytes.load()) / 1e6;
        const double busy = r.seconds * 1e9;
        std::printf("  %-6c %8.1f %10.1f %10.1f %8llu %11llu %11.0f %7.1f %7.1f %7.1f %7s\n", 'A' + m, mb / r.seconds, mb,
                    c ? static_cast<double>(c->Module[m].WordsRead) * gSetup.wordBytes / 1e6 : 0.0,
                    c ? static_cast<unsigned long long>(c->Module[m].WordsDropped) : 0ull,
                    c ? static_cast<unsigned long long>(c->Module[m].Sweeps) : 0ull, gStatus[m].starts,
                    100.0 * static_cast<double>(rc.ReadNs.load()) / busy, 100.0 * static_cast<double>(rc.ListNs.load()) / busy,
                    100.0 * static_cast<double>(rc.EvalNs.load()) / busy, r.finished[m] ? "yes" : "NO");
        // Each thread's waits for the other and its processor time, as shares of its own life.
        const auto share = [](const std::atomic<uint64_t>& part, const std::atomic<uint64_t>& life) {
            return life.load() ? 100.0 * static_cast<double>(part.load()) / static_cast<double>(life.load()) : 0.0;
        };
        std::printf("         Fifo Watch: status steps %.1f %%, waits for a free buffer %.1f %%, processor %.1f %%; "
                    "Buffer Write: waits for data %.1f %%, processor %.1f %%\n",
                    share(rc.StatusNs, rc.WatchNs), share(rc.FreeWaitNs, rc.WatchNs), share(rc.WatchCpuNs, rc.WatchNs),
                    share(rc.FilledWaitNs, rc.WriteNs), share(rc.WriteCpuNs, rc.WriteNs));
        if (c) {
            const auto& s = c->Module[m];
            const bool whole = s.WordsRead == s.WordsGenerated && s.WordsDropped == 0 &&
                               static_cast<double>(s.Sweeps) == gStatus[m].starts && DecodedEvents(m, modules) == s.Events &&
                               rc.Bytes.load() == s.WordsRead * gSetup.wordBytes;
            std::printf("         events: simulator %llu, decoded %llu; %s; Fifo Watch paused %llu ms\n",
                        static_cast<unsigned long long>(s.Events), static_cast<unsigned long long>(DecodedEvents(m, modules)),
                        whole ? "every word and event arrived" : "LOSS", static_cast<unsigned long long>(rc.PauseMs.load()));
        }
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const std::string folder = argc > 2 ? argv[2] : ".";
    const double fixedRate = argc > 3 ? std::atof(argv[3]) : 1;
    const bool search = fixedRate == 1;
    gSetup.format = static_cast<uint16_t>(argc > 4 ? std::strtoul(argv[4], nullptr, 0) : 0x9);
    // Formats 0x18 and 0x1C are the 32-bit ones.
    gSetup.wordBytes = gSetup.format == 0x18 || gSetup.format == 0x1C ? 4 : 8;
    const std::string path = argc > 5 ? argv[5] : "auto";
    if (path == "scalar") SetDecodePath(DecodePath::Scalar);
    else if (path == "batched") SetDecodePath(DecodePath::Avx2);
    else SetDecodePath(DecodePath::Auto);
    const char* pathName = ActiveDecodePath() == DecodePath::Scalar ? "word-by-word loop"
                           : ActiveDecodePath() == DecodePath::Sse2 ? "batched (SSE2)"
                                                                     : "batched (AVX2)";
    std::printf("Readout of simulated modules, format 0x%X (%u-bit), 7 inputs, decoders: %s, binary list files in %s\n",
                gSetup.format, gSetup.wordBytes * 8, pathName, folder.c_str());
    std::printf("Columns read/list/eval: share of the run's time the module's threads spent in bulk reads, list\n"
                "writing and decoding (read runs on the Fifo Watch thread, list and eval on the Buffer Write thread).\n\n");
    const std::string maxRate = "rate=max\ncounts=fixed\ntimes=pattern\nevents=1\nmintransfer=16384\nddrbytes=16777216\n";
    for (int modules : {1, 4}) {
        const Result r = Run(modules, maxRate, folder, seconds);
        Report(modules, r);
        Close(modules);
    }
    if (fixedRate > 1) {
        std::printf("\nFixed rate, four modules at %.0f sweeps/s (%.1f MB/s) each, FIFO of the real module's size\n",
                    fixedRate, fixedRate * kSweepWords * gSetup.wordBytes / 1e6);
        const std::string lines = "rate=" + std::to_string(static_cast<long long>(fixedRate)) +
                                  "\ncounts=fixed\ntimes=pattern\nevents=1\nddrsize=2\n";
        Report(4, Run(4, lines, folder, seconds));
        Close(4);
    }
    if (!search) return 0;
    // Fixed rates: 8 words per sweep (a start marker and one event per input), the DDR
    // FIFO of a module of memory size code 2, the default minimum transfer.
    std::printf("\nFixed rate, four modules, FIFO of the real module's size, >= 1e8 words in all\n");
    std::printf("  %12s %10s %10s %8s %7s %s\n", "sweeps/s", "MB/s each", "dropped", "seconds", "CPU %", "");
    double good = 0, bad = 0;
    double rate = 100000;
    for (int step = 0; step < 8; ++step) {
        const std::string lines = "rate=" + std::to_string(static_cast<long long>(rate)) +
                                  "\ncounts=fixed\ntimes=pattern\nevents=1\nddrsize=2\n";
        const Result r = Run(4, lines, folder, 0, 25000000);
        uint64_t dropped = 0;
        const FerroxControlBlock* c = Control();
        for (int m = 0; m < 4; ++m) dropped += c ? c->Module[m].WordsDropped : 1;
        std::printf("  %12.0f %10.1f %10llu %8.1f %7.0f %s\n", rate, rate * kSweepWords * gSetup.wordBytes / 1e6,
                    static_cast<unsigned long long>(dropped), r.seconds, 100.0 * r.cpuSeconds / r.seconds,
                    dropped ? "drops" : "no drop");
        std::fflush(stdout);
        Close(4);
        if (dropped) bad = rate;
        else good = rate;
        rate = bad ? (good + bad) / 2 : rate * 2;
    }
    std::printf("Highest fixed rate without a drop: %.0f sweeps/s per module, %.1f MB/s of event words per module\n", good,
                good * kSweepWords * gSetup.wordBytes / 1e6);
    return 0;
}
