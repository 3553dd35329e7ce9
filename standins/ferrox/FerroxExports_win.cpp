// The exports of the simulated USB3 device library "ferrox.dll": the nine entry points, the
// configuration file, the clock and the named test control block.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "SimBus.h"

namespace {

using ferrox::SimBus;

// Nanoseconds since the performance counter's own zero point, not wall time, so only differences
// between two results mean anything. The simulated bus uses it as its clock.
int64_t NowNs()
{
    // Read once, at the first call: the counter's frequency does not change while the system runs.
    static const LONGLONG freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    // The product is formed in floating point because ticks times 1e9 would soon overflow 64 bits:
    // at 10 MHz that happens after about 9.2e9 ticks, some 15 minutes.
    return static_cast<int64_t>(static_cast<long double>(c.QuadPart) * 1e9L / static_cast<long double>(freq));
}

std::string DllFolder()
{
    HMODULE self = nullptr;
    // Finds the module by an address inside it, so the DLL's file name does not matter. The
    // reference count stays as it is, so no FreeLibrary is due.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&DllFolder), &self);
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
    // A result of MAX_PATH means a truncated path. It is treated like a failure (0) and gives an
    // empty folder, which makes the file name relative to the current directory.
    std::string p(path, n < MAX_PATH ? n : 0);
    size_t slash = p.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

// The configuration: the file named by FERROXSIM_INI, else "ferroxsim.ini" beside the DLL;
// without either, the built-in defaults (one model-6 module).
std::string ReadConfigText()
{
    char env[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableA("FERROXSIM_INI", env, MAX_PATH);
    // For a value that does not fit, n is the size needed, so a too long variable is ignored like
    // an unset or empty one.
    std::string path = n > 0 && n < MAX_PATH ? std::string(env) : DllFolder() + "ferroxsim.ini";
    std::ifstream f(path, std::ios::binary);
    // A file named by the variable that cannot be opened also ends here; the one beside the DLL is
    // not tried instead.
    if (!f) return std::string();
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

struct Library {
    FerroxControlBlock local{};          // used when the named section cannot be made
    FerroxControlBlock* control = &local;
    HANDLE mapping = nullptr;
    std::string mappedName;
    // Starts on the private block, which is declared earlier and therefore already zeroed.
    SimBus bus{ferrox::SimClock{NowNs, [](int ms) { Sleep(static_cast<DWORD>(ms)); }}, &local};
    CRITICAL_SECTION cs;
    Library() { InitializeCriticalSection(&cs); }

    void MapControl(const std::string& name)
    {
        // Keeps the existing view when the name is unchanged. While the private block is in use,
        // each call tries the mapping again.
        if (name == mappedName && control != &local) return;
        // Opens the section if a harness has already created it, so either side may start first.
        HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(FerroxControlBlock), name.c_str());
        void* view = h ? MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(FerroxControlBlock)) : nullptr;
        if (!view) {
            if (h) CloseHandle(h);
            return; // keep what is in use
        }
        if (control != &local) UnmapViewOfFile(control);
        if (mapping) CloseHandle(mapping);
        mapping = h;
        control = static_cast<FerroxControlBlock*>(view);
        mappedName = name;
        bus.SetControl(control);
    }

    // Read at every fxopen while no device is open, so that a changed file takes effect at the
    // next opening of the modules.
    void Configure()
    {
        EnterCriticalSection(&cs);
        if (!bus.AnyOpen()) {
            std::string text = ReadConfigText();
            // This parse serves only to get the block's name; the block is switched first, so that
            // the bus is configured with it in place.
            MapControl(ferrox::ParseSimConfig(text).controlName);
            bus.Configure(text);
        }
        LeaveCriticalSection(&cs);
    }
};

Library& Lib()
{
    static Library* lib = new Library; // never destroyed: calls may come during process exit
    return *lib;
}

} // namespace

extern "C" {

intptr_t fxopen(int module, void* table)
{
    try {
        Lib().Configure();
        return Lib().bus.Open(module, table);
    } catch (...) {
        // No exception may cross the C interface, so any failure, even one while reading the
        // configuration, is reported as a missing device.
        return ferrox::kStatusNoDevice;
    }
}

int fxclose(int module, void* table)
{
    try {
        return Lib().bus.Close(module, table);
    } catch (...) {
        return ferrox::kStatusNoDevice;
    }
}

int writefx(int module, void* table, const void* buf, int len, uint32_t* transferred)
{
    try {
        return Lib().bus.Write(module, table, buf, len, transferred);
    } catch (...) {
        return ferrox::kStatusNoDevice;
    }
}

int readfx(int module, void* table, void* rec, uint32_t* transferred)
{
    try {
        return Lib().bus.Read(module, table, rec, transferred);
    } catch (...) {
        return ferrox::kStatusNoDevice;
    }
}

int readfxbuf(int module, void* table, void* buf, int len, uint32_t* transferred, int timeoutMs)
{
    try {
        return Lib().bus.ReadBuf(module, table, buf, len, transferred, timeoutMs);
    } catch (...) {
        return ferrox::kStatusNoDevice;
    }
}

int readeeprom(int module, void* table, uint32_t address, int len, void* buf)
{
    try {
        return Lib().bus.ReadEeprom(module, table, address, len, buf);
    } catch (...) {
        return ferrox::kStatusNoDevice;
    }
}

int writeeeprom(int module, void* table, uint32_t address, int len, const void* buf)
{
    try {
        return Lib().bus.WriteEeprom(module, table, address, len, buf);
    } catch (...) {
        return ferrox::kStatusNoDevice;
    }
}

int getfwid(int module, void* table, char* text)
{
    try {
        return Lib().bus.GetFwId(module, table, text);
    } catch (...) {
        return ferrox::kStatusNoDevice;
    }
}

// Like every entry point but fxopen, it leaves the configuration alone.
int gpifreset(int module, void* table, char* text)
{
    try {
        return Lib().bus.GpifReset(module, table, text);
    } catch (...) {
        return ferrox::kStatusNoDevice;
    }
}

} // extern "C"
