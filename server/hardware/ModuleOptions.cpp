// What an identified module offers (inputs, speed, FIFO memory, FPGA variant, reference clock),
// checked against "KORV.INI"; the keys that differ are rewritten.
#include <cstdio>

#include "DeviceFunctions.h"
#include "HardwareCommon.h"
#include "HardwareStartup.h"
#include "Notify.h"
#include "RefClock.h"
#include "Scalers.h"
#include "ShellState.h"
#include "SettingsReader.h"
#include "ModuleRegisters.h"

namespace {

// Bits of the capability word.
constexpr int kSpeedShift = 16;     // bits 16-18: speed code
constexpr int kInputsShift = 19;    // bits 19-22: number of inputs
constexpr int kMemoryShift = 24;    // bits 24-26: FIFO memory size
constexpr uint32_t kTopSpeed = 4;   // speed codes of 4 and more: the 80 ps mode
constexpr int kSpeedOffset = 3;     // the server keeps "speed=" n as n + 3
// Option word bit 4: the memory needs the dual-rank FPGA variant.
constexpr uint32_t kNeedsDualRank = 1u << 4;
// Memory control (register 0x09): bit 5 DDR memory in use, bits 6-8 its size code.
constexpr uint16_t kDdrInUse = 1u << 5;
constexpr uint16_t kDdrSizeMask = 7u << 6;
// Reference clock register of a board with a fixed clock: bits 2-3 the reference.
constexpr uint16_t kRefMask = 0x000C;
constexpr uint16_t kRefOven = 8;
constexpr uint16_t kRefExternal = 12;

// "DDR_2GB=" 1, 2, 4, 8 to the size code 1, 3, 4, 5 of register 0x09.
uint16_t DdrSizeCode(int32_t ddr2gb)
{
    switch (ddr2gb) {
    case 1: return 1;
    case 2: return 3;
    case 4: return 4;
    case 8: return 5;
    default: return 0;
    }
}

// The largest memory size for "DDR_2GB=" 0, 1, 2, 4, 8.
uint32_t MemorySizeLimit(int32_t ddr2gb)
{
    switch (ddr2gb) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 4: return 4;
    default: return 5;
    }
}

// 7. The FIFO memory that the capability word names.
void TakeFifoMemory(int m)
{
    ModuleValues& v = gModule[m];
    ModuleRecord& rec = gModuleRecord[m];
    switch ((rec.Capabilities >> kMemoryShift) & 7) {
    case 0: v.DDR_2GB = 0; v.DDR_USE = 0; rec.MemorySize = 0; break;
    case 1: v.DDR_2GB = 0; rec.MemorySize = 1; break;
    case 2: v.DDR_2GB = 1; rec.MemorySize = 2; break;
    case 3:
    case 7: v.DDR_2GB = 2; rec.MemorySize = 3; break;
    case 4: v.DDR_2GB = 4; rec.MemorySize = 4; break;
    case 5: v.DDR_2GB = 8; rec.MemorySize = 5; break;
    default: return; // code 6 leaves the memory alone
    }
    SetFifoMemorySize(m);
}

// 8. The inputs the module offers; a field of 0 or above 8 is taken as 1 to 8, so that no input
// spectrum index of the module goes wrong.
int CheckInputs(int m, int result)
{
    ModuleValues& v = gModule[m];
    int32_t inputs = static_cast<int32_t>((gModuleRecord[m].Capabilities >> kInputsShift) & 15);
    inputs = std::clamp(inputs, 1, kMaxInputs);
    if (v.type == static_cast<int32_t>(kTwoInputModel)) {
        v.tofnum = 2;
        return result;
    }
    if (v.tofnum == inputs) return result;
    v.tofnum = inputs;
    result = 2;
    if (WriteIniList("tofnum=", [](int k) { return gModule[k].tofnum; }) != 0) result = 1;
    gModuleRecord[m].SavedDelaysState = -1;
    return result;
}

// 9. The speed code; 4 and above is the module with the 80 ps mode.
int CheckSpeed(int m, int result)
{
    ModuleValues& v = gModule[m];
    ModuleRecord& rec = gModuleRecord[m];
    uint32_t code = (rec.Capabilities >> kSpeedShift) & 7;
    rec.Can80ps = code >= kTopSpeed ? 1 : 0;
    if (code > kTopSpeed) code = kTopSpeed;
    const int32_t internal = static_cast<int32_t>(code) + kSpeedOffset;
    if (v.speed == internal) return result;
    v.speed = internal;
    v.speedsel = static_cast<int32_t>(code);
    if (result == 0) result = 2;
    if (WriteIniList("speed=", [](int k) { return gModule[k].speed - kSpeedOffset; }) != 0) result = 1;
    rec.SavedDelaysState = -1;
    return result;
}

// 11. The count of base spectra follows the largest input count.
void RecountBaseSpectra()
{
    const int devices = ConfiguredModules();
    int largest = 0, sum = 0;
    for (int m = 0; m < devices; ++m) {
        largest = std::max(largest, gModule[m].tofnum);
        sum += gModule[m].tofnum;
    }
    const int32_t nbase = largest * devices;
    gDef.nbase = nbase;
    gDef.nused = nbase;
    gCDef.nbaseslots = nbase;
    gReader.InputCountSum = sum;
}

} // namespace

void SetFifoMemorySize(int module)
{
    if (!ValidModule(module)) return;
    ModuleRecord& rec = gModuleRecord[module];
    const ModuleValues& v = gModule[module];
    if (!v.DDR_USE) rec.MemorySize = 0;
    rec.MemorySize = std::min(rec.MemorySize, MemorySizeLimit(v.DDR_2GB));
    if (rec.Absent) return;
    gTav[module].memmode = (gTav[module].memmode & ~7u) | rec.MemorySize;
    uint16_t ctrl = static_cast<uint16_t>(rec.MemCtrlCopy & ~(kDdrInUse | kDdrSizeMask));
    if (rec.MemorySize != 0) ctrl |= static_cast<uint16_t>(kDdrInUse | rec.MemorySize << 6);
    rec.MemCtrlSetup = ctrl;
    WriteCopy(module, kMemCtrl, rec.MemCtrlCopy, ctrl);
}

int ReadModuleOptions(int module)
{
    if (!ValidModule(module)) return 0;
    ModuleRecord& rec = gModuleRecord[module];
    ModuleValues& v = gModule[module];
    // 1. Control 0 is not taken from the read: register 0 reads as the board id.
    RefreshRegisterShadow(module);
    rec.ClockCtrlCopy = rec.RegisterShadow[5];
    rec.MemCtrlCopy = rec.RegisterShadow[9];
    // 2. The DDR memory in use and its size.
    if (!(rec.MemCtrlCopy & kDdrInUse) && v.DDR_USE) {
        rec.MemCtrlCopy &= static_cast<uint16_t>(~kDdrSizeMask);
        rec.MemCtrlCopy |= static_cast<uint16_t>(kDdrInUse | DdrSizeCode(v.DDR_2GB) << 6);
    }
    rec.MemCtrlSetup = rec.MemCtrlCopy;
    // 3. - 5.
    if (!gIni.testonly) ReadUnitNumber(module);
    rec.FwMajor = static_cast<uint8_t>(rec.RegisterShadow[3] >> 8);
    rec.FwMinor = static_cast<uint8_t>(rec.RegisterShadow[3]);
    if (rec.Capabilities & kCounters) gShell.ScalerModuleCount = ConfiguredModules();
    // 6. A dual-rank memory that the setting does not name: the firmware must be reloaded.
    const int32_t dualRank = (rec.Options & kNeedsDualRank) ? 1 : 0;
    if (dualRank != (v.drtype ? 1 : 0)) {
        v.drtype = dualRank;
        return -2;
    }
    // 7. - 9.
    TakeFifoMemory(module);
    int result = CheckInputs(module, 0);
    result = CheckSpeed(module, result);
    // 10. A board with a fixed clock: the oven oscillator only with its reference.
    if (rec.BoardFixedClock) {
        const uint16_t reference = rec.RegisterShadow[8] & kRefMask;
        if (reference != kRefOven) v.ovenosc = 0;
        if (reference == kRefExternal) gTav[module].extclk = 1;
    } else {
        SetupRefClock(module, 0);
    }
    // 11. - 12.
    if (result != 0) RecountBaseSpectra();
    if (result != 1) return 0;
    ServerWinExec(kNotepadIni);
    CloseModules();
    PostMainClose();
    return 2;
}
