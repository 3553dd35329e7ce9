/*
 * Routes the USB library's entry points in gFx to a simulated bus, so that hardware code runs
 * without a device. The constructor installs free functions that find the fixture through gSimFx,
 * count the calls and forward them to its bus. Bus and hardware code share one time source, either
 * the steady clock with real sleeps or a counter that delays move through AdvanceMs. The
 * destructor undoes the installation.
 */
#include "SimFx.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "HardwareClock.h"
#include "HardwareStartup.h"
#include "DeviceFunctions.h"
#include "ModuleRecord.h"
#include "UsbLibrary.h"

SimFx* gSimFx;

namespace {

intptr_t Open(int m, void* t) { return gSimFx->bus->Open(m, t); }
int Close(int m, void* t) { return gSimFx->bus->Close(m, t); }
int Write(int m, void* t, const void* b, int len, uint32_t* n)
{
    // Sorted by length alone: 16 bytes count as a request, every other length lands in writes4.
    if (len == 16) {
        ++gSimFx->writes16;
        const std::lock_guard<std::mutex> lock(gSimFx->requestLock);
        std::memcpy(gSimFx->lastRequest, b, 16);
    } else {
        ++gSimFx->writes4;
    }
    return gSimFx->bus->Write(m, t, b, len, n);
}
int Read(int m, void* t, void* rec, uint32_t* n)
{
    ++gSimFx->reads;
    return gSimFx->bus->Read(m, t, rec, n);
}
int ReadBuf(int m, void* t, void* b, int len, uint32_t* n, int to)
{
    ++gSimFx->bulkReads;
    // A nonzero hook result replaces the transfer: the bus is not asked and the count reads 0.
    if (gSimFx->bulkHook)
        if (const int r = gSimFx->bulkHook(m)) {
            *n = 0;
            return r;
        }
    const int r = gSimFx->bus->ReadBuf(m, t, b, len, n, to);
    if (gSimFx->onBulkData && *n) gSimFx->onBulkData(m, b, *n);
    return r;
}
int ReadEe(int m, void* t, uint32_t a, int len, void* b) { return gSimFx->bus->ReadEeprom(m, t, a, len, b); }
int WriteEe(int m, void* t, uint32_t a, int len, const void* b) { return gSimFx->bus->WriteEeprom(m, t, a, len, b); }
int FwId(int m, void* t, char* s)
{
    ++gSimFx->fwids;
    return gSimFx->bus->GetFwId(m, t, s);
}
int Gpif(int m, void* t, char* s)
{
    ++gSimFx->gpifs;
    return gSimFx->bus->GpifReset(m, t, s);
}

// The counter holds nanoseconds, so 2,500,000 reads as 2 ms.
int64_t SimNowMs() { return gSimFx->clock.load() / 1000000; }
void SimDelayMs(int ms) { gSimFx->AdvanceMs(ms); }
const HardwareClock kSimClock{SimNowMs, SimDelayMs};

int64_t RealNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
int64_t RealNowMs() { return RealNs() / 1000000; }
void RealDelayMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
const HardwareClock kRealClock{RealNowMs, RealDelayMs};

} // namespace

SimFx::SimFx(const std::string& config, bool real) : realClock(real)
{
    // One fixture at a time: a second would take over this pointer, and whichever ends first
    // clears it.
    gSimFx = this;
    if (real)
        bus = std::make_unique<ferrox::SimBus>(ferrox::SimClock{RealNs, RealDelayMs}, &control);
    else
        bus = std::make_unique<ferrox::SimBus>(ferrox::SimClock{[this] { return clock.load(); },
                                                                 [this](int ms) { AdvanceMs(ms); }},
                                               &control);
    bus->Configure(config);
    gFx = FxEntryPoints{Open, Close, Write, Read, ReadBuf, ReadEe, WriteEe, FwId, Gpif};
    SetHardwareClock(real ? &kRealClock : &kSimClock);
}

SimFx::~SimFx()
{
    // Closing comes first, because the forwarding functions dereference gSimFx.
    CloseModules();
    SetHardwareClock(nullptr);
    gFx = FxEntryPoints{};
    gSimFx = nullptr;
}

int SimFx::OpenModules()
{
    // Table and records are emptied so that reopening starts afresh.
    gFxDevTable = FxDevTable{};
    for (ModuleRecord& rec : gModuleRecord) ClearModuleRecord(rec);
    ::OpenModules();
    return static_cast<int>(gFxDevTable.DeviceCount);
}

void SimFx::CloseModules()
{
    ::CloseModules();
}
