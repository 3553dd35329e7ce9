// Throughput of the simulated modules: how many bytes of event words one module, and each of
// four modules read at once, hands out through bulk reads with the FIFO refilled as fast as it
// is read ("rate=max"), for a 32-bit (0x18) and a 64-bit (0x9) word format, with the sweeps made
// by the reading call ("fast=0") and ahead by generator threads ("fast=1"). Two sweep contents:
// random (Poisson counts of mean 1 on 8 inputs, uniform times, the default), where making the
// sweeps costs most, and fixed (one event per input at pattern times), which the fast mode
// replays, so that copying and the calls are what remains. In the Windows build the calls go
// through ferrox.dll's exports, in the host build straight to the simulation.
//   ferrox_bench [seconds] [block bytes] [extra configuration lines, e.g. "fastthreads=3"]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FerroxSimControl.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "SimBus.h"
#endif

namespace {

struct Api {
    intptr_t (*open)(int, void*);
    int (*close)(int, void*);
    int (*write)(int, void*, const void*, int, uint32_t*);
    int (*readbuf)(int, void*, void*, int, uint32_t*, int);
};

struct Content {
    const char* name;
    const char* lines;
} const kContents[] = {
    {"random", "events=1\n"},
    {"fixed", "events=1\ncounts=fixed\ntimes=pattern\n"},
};

std::string Config(const Content& content, bool fast, const std::string& extra)
{
    return std::string("devices=4\n"
                       "control=FERROXSIM_BENCH\n"
                       "rate=max\n"
                       "mintransfer=16384\n"
                       "ddrbytes=16777216\n") +
           content.lines + "fast=" + (fast ? "1\n" : "0\n") + extra + "\n";
}

#ifndef _WIN32
ferrox::SimBus* gBus;
FerroxControlBlock gControl{};

Api Bind(const std::string& config)
{
    static ferrox::SimBus bus(
        ferrox::SimClock{[] {
                             return int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                std::chrono::steady_clock::now().time_since_epoch())
                                                .count());
                         },
                         [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }},
        &gControl);
    bus.Configure(config);
    gBus = &bus;
    return Api{[](int m, void* t) { return gBus->Open(m, t); },
               [](int m, void* t) { return gBus->Close(m, t); },
               [](int m, void* t, const void* b, int l, uint32_t* n) { return gBus->Write(m, t, b, l, n); },
               [](int m, void* t, void* b, int l, uint32_t* n, int to) { return gBus->ReadBuf(m, t, b, l, n, to); }};
}
const FerroxControlBlock* Control() { return &gControl; }
#else
// The configuration file is read again at the next opening while no module is open.
Api Bind(const std::string& config)
{
    static char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    std::strcat(path, "ferrox_bench.ini");
    std::ofstream(path, std::ios::binary) << config;
    SetEnvironmentVariableA("FERROXSIM_INI", path);
    static HMODULE dll = LoadLibraryA("ferrox.dll");
    if (!dll) {
        std::fprintf(stderr, "ferrox.dll not found\n");
        std::exit(1);
    }
    Api a;
    a.open = reinterpret_cast<decltype(a.open)>(reinterpret_cast<void*>(GetProcAddress(dll, "fxopen")));
    a.close = reinterpret_cast<decltype(a.close)>(reinterpret_cast<void*>(GetProcAddress(dll, "fxclose")));
    a.write = reinterpret_cast<decltype(a.write)>(reinterpret_cast<void*>(GetProcAddress(dll, "writefx")));
    a.readbuf = reinterpret_cast<decltype(a.readbuf)>(reinterpret_cast<void*>(GetProcAddress(dll, "readfxbuf")));
    return a;
}
const FerroxControlBlock* Control()
{
    static const FerroxControlBlock* c = [] {
        HANDLE h = OpenFileMappingA(FILE_MAP_READ, FALSE, "FERROXSIM_BENCH");
        return h ? static_cast<const FerroxControlBlock*>(MapViewOfFile(h, FILE_MAP_READ, 0, 0, sizeof(FerroxControlBlock)))
                 : nullptr;
    }();
    return c;
}
#endif

void WriteReg(const Api& a, int m, void* table, unsigned n, uint16_t v)
{
    uint16_t w[2] = {v, static_cast<uint16_t>(0x8000 + n)};
    uint32_t t;
    a.write(m, table, w, 4, &t);
}

// Programs a word format with an 8-input window of 4000 clock periods and arms the module.
void Arm(const Api& a, int m, void* table, uint16_t format)
{
    const uint16_t regs[][2] = {{0x07, 0x0001}, {0x10, 1},      {0x11, 0},      {0x12, 0},      {0x13, 2 * 4000 + 1},
                                {0x14, 0},      {0x15, 0},      {0x16, 2 * 4000 + 1}, {0x17, 0}, {0x18, 0},
                                {0x0C, 0x00FF}, {0x0D, 0},      {0x0B, 0x80FF}, {0x0F, format}, {0x00, 0x0008},
                                {0x00, 0x0001}, {0x07, 0x0002}};
    for (const auto& r : regs) WriteReg(a, m, table, r[0], r[1]);
}

// MB/s of event words per module, `modules` read at once by one thread each.
double Measure(const Api& a, void* table, int modules, double seconds, int block)
{
    std::vector<uint64_t> bytes(static_cast<size_t>(modules), 0);
    std::vector<std::thread> threads;
    auto t0 = std::chrono::steady_clock::now();
    for (int m = 0; m < modules; ++m)
        threads.emplace_back([&, m] {
            std::vector<uint8_t> buf(static_cast<size_t>(block));
            while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < seconds) {
                uint32_t n = 0;
                if (a.readbuf(m, table, buf.data(), block, &n, 500) < 0) break;
                bytes[static_cast<size_t>(m)] += n;
            }
        });
    for (std::thread& t : threads) t.join();
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    uint64_t total = 0;
    for (uint64_t b : bytes) total += b;
    return double(total) / elapsed / 1e6 / modules;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    int block = argc > 2 ? std::atoi(argv[2]) : 131072;
    std::string extra = argc > 3 ? argv[3] : "";
    static uint8_t table[480];
    std::printf("MB/s of event words per module, %d-byte reads, %.1f s each, rate=max, 8 inputs\n", block, seconds);
    std::printf("%-8s %-7s %-7s %12s %14s %10s\n", "sweeps", "mode", "words", "one module", "four at once", "in all");
    for (const Content& content : kContents)
    for (bool fast : {false, true}) {
        for (uint16_t format : {uint16_t(0x18), uint16_t(0x09)}) {
            Api a = Bind(Config(content, fast, extra));
            std::memset(table, 0, sizeof table);
            std::strcpy(reinterpret_cast<char*>(table) + 280, "veror_fpga_03_54.bin");
            for (int m = 0; m < 4; ++m) a.open(m, table);
            for (int m = 0; m < 4; ++m) Arm(a, m, table, format);
            double one = Measure(a, table, 1, seconds, block);
            double four = Measure(a, table, 4, seconds, block);
            std::printf("%-8s %-7s %-7s %12.1f %14.1f %10.1f\n", content.name, fast ? "fast" : "inline",
                        format == 0x18 ? "32-bit" : "64-bit", one, four, 4 * four);
            std::fflush(stdout);
            // Nothing may be lost at "rate=max"; in the fast mode, how many sweeps the generator
            // threads had made ahead (the rest the reading call made itself).
            if (const FerroxControlBlock* c = Control()) {
                uint64_t sweeps = 0, ahead = 0;
                for (int m = 0; m < 4; ++m) {
                    sweeps += c->Module[m].Sweeps;
                    ahead += c->Module[m].SweepsAhead;
                    if (c->Module[m].WordsDropped != 0)
                        std::printf("  module %d dropped %llu words\n", m, (unsigned long long)c->Module[m].WordsDropped);
                }
                if (fast) std::printf("%-8s %.0f%% of the sweeps made ahead or replayed\n", "", sweeps ? 100.0 * double(ahead) / double(sweeps) : 0.0);
            }
            for (int m = 3; m >= 0; --m) a.close(m, table);
        }
    }
    return 0;
}
