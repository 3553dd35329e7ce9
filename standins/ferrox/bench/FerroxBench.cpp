// Throughput of the simulated modules: how many bytes of event words one module (and four at
// once) hands out through bulk reads, with the FIFO refilled as fast as it is read
// ("rate=max"). In the Windows build the calls go through ferrox.dll's exports, in the host
// build straight to the simulation.
//   ferrox_bench [seconds] [block bytes]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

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

const char kConfig[] =
    "devices=4\n"
    "control=FERROXSIM_BENCH\n"
    "rate=max\n"
    "events=1\n"
    "mintransfer=16384\n"
    "ddrbytes=16777216\n";

#ifndef _WIN32
ferrox::SimBus* gBus;
Api HostApi()
{
    static FerroxControlBlock control{};
    static ferrox::SimBus bus(ferrox::SimClock{[] {
                                                   return int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                                      std::chrono::steady_clock::now().time_since_epoch())
                                                                      .count());
                                               },
                                               [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }},
                              &control);
    bus.Configure(kConfig);
    gBus = &bus;
    return Api{[](int m, void* t) { return gBus->Open(m, t); },
               [](int m, void* t) { return gBus->Close(m, t); },
               [](int m, void* t, const void* b, int l, uint32_t* n) { return gBus->Write(m, t, b, l, n); },
               [](int m, void* t, void* b, int l, uint32_t* n, int to) { return gBus->ReadBuf(m, t, b, l, n, to); }};
}
#else
Api DllApi()
{
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    std::strcat(path, "ferrox_bench.ini");
    std::ofstream(path, std::ios::binary) << kConfig;
    SetEnvironmentVariableA("FERROXSIM_INI", path);
    HMODULE dll = LoadLibraryA("ferrox.dll");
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
#endif

void WriteReg(const Api& a, int m, void* table, unsigned n, uint16_t v)
{
    uint16_t w[2] = {v, static_cast<uint16_t>(0x8000 + n)};
    uint32_t t;
    a.write(m, table, w, 4, &t);
}

// Programs a 64-bit format with an 8-input window and arms the module.
void Arm(const Api& a, int m, void* table)
{
    const uint16_t regs[][2] = {{0x07, 0x0001}, {0x10, 1},      {0x11, 0},      {0x12, 0},      {0x13, 2 * 4000 + 1},
                                {0x14, 0},      {0x15, 0},      {0x16, 2 * 4000 + 1}, {0x17, 0}, {0x18, 0},
                                {0x0C, 0x00FF}, {0x0D, 0},      {0x0B, 0x80FF}, {0x0F, 0x09},   {0x00, 0x0008},
                                {0x00, 0x0001}, {0x07, 0x0002}};
    for (const auto& r : regs) WriteReg(a, m, table, r[0], r[1]);
}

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
#ifdef _WIN32
    Api a = DllApi();
#else
    Api a = HostApi();
#endif
    static uint8_t table[480];
    std::strcpy(reinterpret_cast<char*>(table) + 280, "veror_fpga_03_54.bin");
    for (int m = 0; m < 4; ++m) a.open(m, table);
    for (int m = 0; m < 4; ++m) Arm(a, m, table);
    double one = Measure(a, table, 1, seconds, block);
    double four = Measure(a, table, 4, seconds, block);
    std::printf("one module:   %.1f MB/s of event words\n", one);
    std::printf("four modules: %.1f MB/s per module\n", four);
    for (int m = 3; m >= 0; --m) a.close(m, table);
    return 0;
}
