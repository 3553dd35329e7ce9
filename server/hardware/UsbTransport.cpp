/*
 * Register writes, grouped register reads and bulk reads go through the function pointers in gFx,
 * each guarded by range and binding checks. Both write paths meet in SendWrite and the three read
 * paths in DoRead, which hands the exchange to a ReadTransaction. The locked paths hold the
 * module's register semaphore around the exchange; the NoLock ones rely on their caller for that.
 * Values written, and those returned by successful reads, land in RegisterShadow, which
 * SetStreamStatus consults instead of asking the hardware.
 */
#include "UsbTransport.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "ModuleRecord.h"
#include "RegisterMutex.h"
#include "Settings.h"
#include "UsbLibrary.h"

// An entry left null is not bound, so the callers below test the pointers they need before using
// them.
FxEntryPoints gFx;
FxDevTable gFxDevTable;
intptr_t gFxHandle[kMaxModules];

namespace {

// A module the library counted; the absent flag is the caller's business.
bool Found(int module)
{
    return module >= 0 && module < kMaxModules && static_cast<uint32_t>(module) < gFxDevTable.DeviceCount;
}

int SendWrite(int module, uint16_t address, uint16_t value)
{
    ModuleRecord& rec = gModuleRecord[module];
    rec.BulkReadActive = 0;
    // Value first, then address: writing 1 to 0x8005 sends the bytes 01 00 05 80.
    const uint16_t words[2] = {value, address}; // little-endian on the wire
    uint32_t transferred = 0;
    int status = gFx.writefx(module, &gFxDevTable, words, sizeof words, &transferred);
    // The shadow takes the value whatever the status.
    unsigned n = address & 0xFF;
    // The low address byte is the register number, so 0x8013 updates shadow 0x13. The store is
    // atomic because other threads may load the shadow without the semaphore.
    if (n < kRegisterCount) std::atomic_ref<uint16_t>(rec.RegisterShadow[n]).store(value, std::memory_order_relaxed);
    return status;
}

bool WriteAllowed(int module) { return Found(module) && !gModuleRecord[module].Absent && gFx.writefx; }

// One group read: the request, the answer and an optional text trace. For register 7 the group
// starts at 5, so the request words are 0,5,0,6,0,7,0,8.
struct ReadTransaction {
    int module;
    unsigned n, first;
    uint16_t request[8];
    struct {
        uint32_t length;
        uint16_t words[8];
    } answer;
    uint32_t transferred = 0;
    int status = -1;
    char** cursor = nullptr;
    const char* end = nullptr;

    ReadTransaction(int m, unsigned reg) : module(m), n(reg), first(RegisterGroupStart(reg))
    {
        for (unsigned i = 0; i < 4; ++i) {
            request[2 * i] = 0;
            request[2 * i + 1] = static_cast<uint16_t>(first + i);
        }
    }
    void Print(const char* fmt, unsigned a = 0, unsigned b = 0)
    {
        if (!cursor || !*cursor || *cursor >= end) return;
        int k = std::snprintf(*cursor, static_cast<size_t>(end - *cursor), fmt, a, b);
        // snprintf returns the untruncated length. With 3 bytes left and 5 characters to print,
        // the cursor moves by 2 and stays on the terminator, below `end`.
        if (k > 0) *cursor += k < end - *cursor ? k : (end - *cursor) - 1;
    }
    void Send()
    {
        uint32_t t = 0;
        // This status is dropped; the Receive that follows decides whether the exchange worked.
        gFx.writefx(module, &gFxDevTable, request, sizeof request, &t);
        if (cursor) {
            Print("write: ");
            for (int i = 0; i < 8; ++i) Print(i < 7 ? "%04x " : "%04x\n", request[i]);
        }
    }
    void Receive()
    {
        transferred = 0;
        status = gFx.readfx(module, &gFxDevTable, &answer, &transferred);
    }
    uint16_t Finish()
    {
        uint16_t result = 65535;
        if (status != 0) return result;
        // Each pair is a value and its register, 4 bytes; a partial pair is ignored and the cap
        // keeps the loop inside `words`.
        uint32_t pairs = transferred / 4;
        if (pairs > 4) pairs = 4;
        if (cursor) Print("read:  ");
        for (uint32_t i = 0; i < pairs; ++i) {
            uint16_t value = answer.words[2 * i], reg = answer.words[2 * i + 1];
            if (cursor) Print("%04x %04x ", value, reg);
            if (reg >= first && reg < first + 4 && reg < kRegisterCount)
                std::atomic_ref<uint16_t>(gModuleRecord[module].RegisterShadow[reg]).store(value, std::memory_order_relaxed);
            if (reg == n) result = value;
        }
        if (cursor) Print("\n");
        return result;
    }
};

// kLocked and kTrace take the semaphore, but only kLocked checks that the answer starts with the
// requested group.
enum ReadKind { kLocked, kNoLock, kTrace };

uint16_t DoRead(int module, unsigned n, int* status, ReadKind kind, char** cursor, const char* end)
{
    int dummy;
    if (!status) status = &dummy;
    *status = -1;
    // The absent flag is not looked at: opened modules are read before they are identified.
    if (!Found(module) || !gFx.writefx || !gFx.readfx) return 0;
    ReadTransaction t(module, n);
    if (kind == kTrace && gIni.factory) {
        t.cursor = cursor;
        t.end = end;
    }
    if (kind != kNoLock && !TakeRegisterMutex(module, kRegisterWaitTries, kRegisterWaitMs)) return 0;
    gModuleRecord[module].BulkReadActive = 0;
    // The filler matches no group start, so words from an earlier attempt or uninitialised memory
    // cannot pass for an answer.
    for (uint16_t& w : t.answer.words) w = 0xFFFE;
    t.answer.length = 16;
    t.Send();
    t.Receive();
    // An empty or failed exchange is repeated once, request included.
    if (t.transferred == 0 || t.status < 0) {
        t.Send();
        t.Receive();
    }
    if (kind == kLocked && t.status == 0 && t.answer.words[1] != t.first) {
        // An answer that does not start with the group: read once more without asking again.
        t.Receive();
        // The group is not checked again after this. Finish matches pairs by register number, so a
        // wrong group yields 65535 even with status 0.
        if (t.transferred == 0 || t.status != 0) {
            t.Send();
            t.Receive();
        }
    }
    // Finish needs no semaphore: it works on this call's own answer and stores the shadows
    // atomically.
    if (kind != kNoLock) ReleaseRegisterMutex(module);
    uint16_t result = t.Finish();
    *status = t.status;
    return result;
}

void CopyId(char* text, const char* id)
{
    size_t n = strnlen(id, 9);
    std::memcpy(text, id, n);
    text[n] = '\0';
}

} // namespace

int WriteRegister(int module, uint16_t address, uint16_t value)
{
    if (!WriteAllowed(module)) return -1;
    if (!TakeRegisterMutex(module, kRegisterWaitTries, kRegisterWaitMs)) return -1;
    int status = SendWrite(module, address, value);
    ReleaseRegisterMutex(module);
    return status;
}

int WriteRegisterNoLock(int module, uint16_t address, uint16_t value)
{
    if (!WriteAllowed(module)) return -1;
    return SendWrite(module, address, value);
}

uint16_t ReadRegister(int module, unsigned n, int* status) { return DoRead(module, n, status, kLocked, nullptr, nullptr); }

uint16_t ReadRegisterNoLock(int module, unsigned n, int* status) { return DoRead(module, n, status, kNoLock, nullptr, nullptr); }

uint16_t ReadRegisterTrace(int module, unsigned n, int* status, char** cursor, const char* end)
{
    return DoRead(module, n, status, kTrace, cursor, end);
}

int ReadBulkData(int module, void* buffer, uint32_t length, uint32_t* transferred)
{
    uint32_t dummy;
    if (!transferred) transferred = &dummy;
    *transferred = 0;
    if (module < 0 || module >= kMaxModules || !gFx.readfxbuf) return -1;
    if (!TakeRegisterMutex(module, kRegisterWaitTries, kRegisterWaitMs)) return -1;
    ModuleRecord& rec = gModuleRecord[module];
    // Stays set after the return, until the next register transaction of this module clears it.
    rec.BulkReadActive = 1;
    int status = gFx.readfxbuf(module, &gFxDevTable, buffer, static_cast<int>(length), transferred,
                               static_cast<int>(rec.BulkTimeout));
    ReleaseRegisterMutex(module);
    if (status < 0) return status;
    // Status 0 with nothing transferred also returns 0, so callers must look at *transferred to
    // tell the two apart.
    return *transferred > 0 ? 0 : status;
}

int GetFirmwareId(int module, char* text)
{
    if (!gFx.getfwid || module < 0 || module >= kMaxModules || gModuleRecord[module].Absent) return -1;
    char local[256] = {};
    int result = gFx.getfwid(module, &gFxDevTable, local);
    // Guarantees a terminator before the text is examined as a string.
    local[sizeof local - 1] = '\0';
    if (text) CopyId(text, local);
    return result;
}

int IsFx3FwV11(int module)
{
    char id[10] = {};
    if (GetFirmwareId(module, id) != 8) return 0;
    return id[7] == '1' || id[7] == 'K' || id[7] == 'L';
}

int GpifReset(int module, char* text)
{
    if (!gFx.gpifreset || IsFx3FwV11(module) != 1) return -1;
    char local[256] = {};
    int result = gFx.gpifreset(module, &gFxDevTable, local);
    local[sizeof local - 1] = '\0';
    if (text) CopyId(text, local);
    return result;
}

void SetStreamStatus(int module, int mode)
{
    if (module < 0 || module >= kMaxModules) return;
    ModuleRecord& rec = gModuleRecord[module];
    // The shadows are written by whichever thread reads the module's registers.
    if (std::atomic_ref<uint16_t>(rec.RegisterShadow[3]).load(std::memory_order_relaxed) <= 0x360) return;
    uint16_t bits = mode == 1 ? 0x100 : mode == 2 ? 0x200 : mode == 3 ? 0x300 : 0;
    std::lock_guard<std::mutex> control0(Control0Lock(module));
    // With Ctrl0Copy 0x0101 and mode 2 this writes 0x0201. The copy is read under the control-0
    // lock, which is taken before the register semaphore.
    WriteRegister(module, 0x8000, static_cast<uint16_t>((rec.Ctrl0Copy & ~0x300) | bits));
}

std::mutex& Control0Lock(int module)
{
    static std::mutex locks[kMaxModules];
    // An out-of-range module shares lock 0. The mutex is not recursive, so a thread holding it
    // must not call SetStreamStatus for that module.
    return locks[module >= 0 && module < kMaxModules ? module : 0];
}
