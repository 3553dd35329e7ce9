// Opening, identifying and closing the modules.
#include <cstdio>
#include <cstring>

#include "DeviceFunctions.h"
#include "HardwareCommon.h"
#include "HardwareStartup.h"
#include "HardwareState.h"
#include "RegisterMutex.h"
#include "UsbLibrary.h"

namespace {

constexpr uint32_t kDefaultMinTransfer = 512;
constexpr uint32_t kBulkTimeoutMs = 500;
constexpr int kMinTransferNoticeMs = 4000;
// The memory word while the module is being identified.
constexpr uint32_t kIdentifyingMemory = 9;
constexpr uint32_t kMemoryWordStartup = 1u << 3;
constexpr uint16_t kFixedClockBit = 1u << 6;
constexpr uint16_t kKnownBoards[] = {0xC41, 0xC51, 0xC18, 0xC11};

bool KnownModel(uint32_t model) { return model >= 4 && model <= 6; }

bool KnownBoard(uint16_t id)
{
    for (uint16_t known : kKnownBoards)
        if (id == known) return true;
    return false;
}

bool PowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// A minimum transfer of 0 means 512; one that no readout buffer can hold whole multiples of
// (not a power of two from 8 to 65536) is replaced by 512 and reported once.
uint32_t CheckedMinTransfer(int m, uint32_t reported)
{
    if (reported == 0) return kDefaultMinTransfer;
    if (PowerOfTwo(reported) && reported >= 8 && reported <= 65536) return reported;
    if (!gHardware.MinTransferReported[m]) {
        gHardware.MinTransferReported[m] = 1;
        HardwareWaitInfo(kMinTransferNoticeMs, "Module %c reports a minimum transfer of %u bytes; 512 bytes are used",
                         'A' + m, reported);
    }
    return kDefaultMinTransfer;
}

void SetCapabilityDefaults(ModuleRecord& rec)
{
    rec.Capabilities = kDefaultCapabilities;
    rec.Options = kDefaultOptions;
}

// Closes the module's semaphore and device; the records are the caller's business.
void CloseDevice(int m)
{
    CloseRegisterMutex(m);
    if (IsFxHandle(gFxHandle[m]) && gFx.fxclose) gFx.fxclose(m, &gFxDevTable);
    gFxHandle[m] = 0;
}

void MarkClosed(int m)
{
    gModuleRecord[m].Absent = 1;
    gModuleRecord[m].Opened = 0;
}

// What a module knows of its device from the opening, moved with the device to another index.
void MoveDevice(int to, int from)
{
    ModuleRecord& t = gModuleRecord[to];
    const ModuleRecord& f = gModuleRecord[from];
    gFxHandle[to] = gFxHandle[from];
    t.Opened = f.Opened;
    t.Absent = f.Absent;
    t.Capabilities = f.Capabilities;
    t.Capabilities2 = f.Capabilities2;
    t.Options = f.Options;
    t.MinTransfer = f.MinTransfer;
    t.DevWord24 = f.DevWord24;
    t.DevWord28 = f.DevWord28;
    t.BulkTimeout = f.BulkTimeout;
    t.Ctrl0Copy = f.Ctrl0Copy;
    CloseRegisterMutex(to);
    if (t.Opened) CreateRegisterMutex(to);
}

// An unknown model: the device leaves the list, and those behind it move down one index.
void RemoveDevice(int m)
{
    CloseDevice(m);
    MarkClosed(m);
    gTav[m].memmode = 0;
    const int count = std::min<int>(static_cast<int>(gFxDevTable.DeviceCount), kMaxModules);
    for (int k = m; k + 1 < count; ++k) MoveDevice(k, k + 1);
    const int last = count - 1;
    if (last >= m) {
        CloseRegisterMutex(last);
        gFxHandle[last] = 0;
        MarkClosed(last);
    }
    if (gFxDevTable.DeviceCount > 0) --gFxDevTable.DeviceCount;
}

// The "testonly=" memory word: 1, or 2..5 by "DDR_2GB=", and the start-up bit.
uint32_t TestMemoryWord(int m)
{
    return DdrMemoryWord(gModule[m].DDR_2GB, 1) | kMemoryWordStartup;
}

} // namespace

int OpenModules()
{
    gFxDevTable.DeviceCount = 0;
    gFxDevTable.Word8 = 0;
    std::memset(gFxDevTable.Words16, 0, sizeof gFxDevTable.Words16);
    for (int m = 0; m < kMaxModules; ++m) {
        ModuleRecord& rec = gModuleRecord[m];
        const char* fpga = gModule[m].drtype ? gIni.drfpgafw : gIni.fpgafw;
        std::snprintf(gFxDevTable.FpgaFile, sizeof gFxDevTable.FpgaFile, "%s", fpga);
        if (!gFxHandle[m] && gFx.fxopen) gFxHandle[m] = gFx.fxopen(m, &gFxDevTable);
        if (IsFxHandle(gFxHandle[m]) && !CreateRegisterMutex(m)) CloseDevice(m);
        if (!IsFxHandle(gFxHandle[m])) {
            gFxHandle[m] = 0;
            MarkClosed(m);
            rec.UnitNumber = 0;
            rec.UnitNumber16 = 0;
            SetCapabilityDefaults(rec);
            continue;
        }
        const FxDeviceRecord& device = gFxDevTable.Device[m];
        rec.Absent = 0;
        rec.Opened = 1;
        rec.Capabilities = device.Capabilities;
        rec.Capabilities2 = device.Capabilities2;
        rec.Options = device.Options;
        rec.DevWord24 = device.DevWord24;
        rec.DevWord28 = device.DevWord28;
        rec.MinTransfer = CheckedMinTransfer(m, device.MinTransfer);
        rec.BulkTimeout = kBulkTimeoutMs;
        // The FPGA configuration was loaded anew: control 0 is 0 again. The copy is the
        // server's own and never taken from a read (register 0 reads as the board id).
        rec.Ctrl0Copy = 0;
    }
    return 0;
}

void CloseModules()
{
    for (int m = kMaxModules - 1; m >= 0; --m) CloseRegisterMutex(m);
    for (int m = kMaxModules - 1; m >= 0; --m) {
        if (IsFxHandle(gFxHandle[m]) && gFx.fxclose) gFx.fxclose(m, &gFxDevTable);
        gFxHandle[m] = 0;
    }
}

int IdentifyModule(int module, int* found)
{
    if (!ValidModule(module)) return -1;
    ModuleRecord& rec = gModuleRecord[module];
    // 1. - 2.
    rec.RegisterShadow[3] = 0;
    if (!rec.Opened) return -1;
    if (gIni.testonly != 1) {
        int status;
        ReadRegister(module, 0, &status);
        ReadRegister(module, 3, &status);
        if (rec.RegisterShadow[3] == 0) ReadRegister(module, 0, &status);
        if (rec.RegisterShadow[3] == 0) {
            CloseDevice(module);
            MarkClosed(module);
            return -1;
        }
    }
    // 3. - 5.
    if (found) *found = 1;
    gTav[module].memmode = kIdentifyingMemory;
    const uint32_t model = rec.RegisterShadow[1] >> 8;
    if (!KnownModel(model)) {
        RemoveDevice(module);
        return -1;
    }
    int result = 0;
    if (static_cast<int32_t>(model) != gModule[module].type) {
        gModule[module].type = static_cast<int32_t>(model);
        rec.SavedDelaysState = -1;
        result = 1;
    }
    rec.ModelType = model;
    // 6. The board: an unknown one is closed; its fixed-clock bit is kept.
    rec.BoardFixedClock = 0;
    const uint16_t board = rec.RegisterShadow[0];
    if (!KnownBoard(board)) {
        CloseDevice(module);
        MarkClosed(module);
        return -1;
    }
    if (board & kFixedClockBit) rec.BoardFixedClock = 1;
    // 7. Test-only mode takes the default capabilities.
    if (gIni.testonly) {
        SetCapabilityDefaults(rec);
        if (found) *found = 1;
        gTav[module].memmode = TestMemoryWord(module);
    }
    return result;
}

void RefreshRegisterShadow(int module)
{
    // Each read fills its group of four: registers 0, 3, 6, ... 93 cover shadow words 0..95.
    for (unsigned n = 0; n <= 93; n += 3) {
        int status;
        ReadRegister(module, n, &status);
    }
}
