// The hardware start-up of the server: every configured module opened, identified, checked
// against "KORV.INI", its DDR memory checked (with a restart and a reset of the memory), its
// time base selected and its threshold offsets loaded.
#include "HardwareStartup.h"

#include <cstdio>

#include "DeviceFunctions.h"
#include "Evaluation.h"
#include "HardwareClock.h"
#include "HardwareCommon.h"
#include "Notify.h"
#include "TimeBase.h"
#include "UsbLibrary.h"
#include "WaitInfo.h"
#include "ModuleRegisters.h"

namespace {

constexpr int kInitialisingPauseMs = 1000;
constexpr int kDdrWaitMs = 3000;
constexpr int kDdrResetWaitMs = 6000;
constexpr int kDdrMessageMs = 3000;
constexpr uint16_t kDualRankLoaded = 1u << 7;
constexpr uint16_t kMemoryReady = 1u << 14;
constexpr uint16_t kDdrInUse = 1u << 5;
constexpr uint16_t kDdrReset = 1u << 0;
constexpr uint16_t kClockCtrlStartupBit = 1u << 3;
constexpr uint32_t kMemoryWordStartup = 1u << 3;

enum StartResult { kNoHardware = 0, kModulesPresent = 1, kClosing = 2 };

int DeviceCount()
{
    return static_cast<int>(gFxDevTable.DeviceCount);
}

bool MemoryReady(int m)
{
    return (ReadOrShadow(m, kStatus0) & kMemoryReady) != 0;
}

// Identifies every device found. A device of unknown model leaves the list and the one behind
// it moves into its index, which is then identified in its turn. Bit 0 of the result: a model
// type differs from "type="; bit 1: a device was not identified.
int IdentifyAll(int* found)
{
    int flags = 0;
    for (int m = 0; m < std::min(DeviceCount(), kMaxModules);) {
        const int before = DeviceCount();
        const int result = IdentifyModule(m, found);
        if (result == 1) flags |= 1;
        if (result < 0) flags |= 2;
        if (DeviceCount() < before) continue;
        ++m;
    }
    return flags;
}

// The end of a start-up that cannot go on: the modules closed and marked absent, the configured
// modules' first spectra idle, the main window asked to close.
int CloseForRestart()
{
    CloseModules();
    for (int m = 0; m < ConfiguredModules(); ++m) {
        gStatus[m].state = 0;
        gModuleRecord[m].Absent = 1;
    }
    PostMainClose();
    return kClosing;
}

void WorkWithoutDdr(int m)
{
    ModuleRecord& rec = gModuleRecord[m];
    rec.MemCtrlCopy &= static_cast<uint16_t>(~kDdrInUse);
    WriteRegister(m, kMemCtrl, rec.MemCtrlCopy);
    rec.MemCtrlSetup = rec.MemCtrlCopy;
}

// The start-up values of the dig I/O port, the clock control copy and the memory word.
void SetStartupValues(int m)
{
    ModuleRecord& rec = gModuleRecord[m];
    const ModuleValues& v = gModule[m];
    rec.DigOutByte = 0;
    rec.DigMaskByte = 0xFF;
    rec.DigInByte = 0;
    rec.ClockCtrlCopy &= static_cast<uint16_t>(~kClockCtrlStartupBit);
    uint32_t word = static_cast<uint32_t>(v.DDR_USE);
    if (word != 0) word = DdrMemoryWord(v.DDR_2GB, word);
    gTav[m].memmode = word | kMemoryWordStartup;
}

// 11. The FPGA variant and the DDR memory of every configured, opened module. False when the
// memory of a module that uses it is not ready: the modules are restarted.
bool CheckDdr()
{
    for (int m = 0; m < ConfiguredModules(); ++m) {
        ModuleRecord& rec = gModuleRecord[m];
        if (!rec.Opened) continue;
        const uint16_t status0 = ReadOrShadow(m, kStatus0);
        const bool dualRank = (status0 & kDualRankLoaded) != 0;
        if (gModule[m].drtype && !dualRank) HardwareMessage("#%d wrong firmware! dual-rank not set!", rec.UnitNumber16);
        if (!gModule[m].drtype && dualRank) HardwareMessage("#%d wrong firmware! dual-rank set!", rec.UnitNumber16);
        if (!(status0 & kMemoryReady)) {
            if (!gModule[m].DDR_USE) {
                WorkWithoutDdr(m);
            } else {
                HardwareDelayMs(kDdrWaitMs);
                if (!MemoryReady(m)) return false;
            }
        }
        WriteRegister(m, kMemCtrl, rec.MemCtrlCopy);
        SetStartupValues(m);
    }
    return true;
}

// 13. The DDR memory of a module that did not report ready: the modules opened again, the
// memory waited for, reset, and given up. -1 when the start-up goes on, else its result.
int RestartModules(int* found)
{
    CloseModules();
    ShowWaitInfo(kDdrMessageMs, "DDR-RAM not found or successfully initialized! \nRestarting..!");
    OpenModules();
    if (IdentifyAll(found) != 0) return kNoHardware;
    if (DeviceCount() == 0) {
        CloseModules();
        return kNoHardware;
    }
    const int devices = ConfiguredModules();
    for (int m = 0; m < devices; ++m) {
        if (!gModuleRecord[m].Opened) continue;
        const int result = ReadModuleOptions(m);
        if (result > 0) return result;
        if (result < 0) return kNoHardware;
    }
    for (int m = 0; m < devices; ++m) {
        ModuleRecord& rec = gModuleRecord[m];
        if (!rec.Opened || MemoryReady(m)) continue;
        HardwareDelayMs(kDdrWaitMs);
        if (MemoryReady(m)) continue;
        WriteRegister(m, kClockCtrl, rec.ClockCtrlCopy | kDdrReset);
        ShowWaitInfo(kDdrMessageMs, "DDR-RAM not found or successfully initialized! \nTrying to reset..!");
        WriteRegister(m, kClockCtrl, static_cast<uint16_t>(rec.ClockCtrlCopy & ~kDdrReset));
        HardwareDelayMs(kDdrResetWaitMs);
        if (MemoryReady(m)) continue;
        MainWindowToFront();
        HardwareMessage("DDR-RAM not found or successfully initialized! \nWorking without DDR-RAM!");
        gModule[m].DDR_USE = 0;
        WorkWithoutDdr(m);
    }
    for (int m = 0; m < devices; ++m) SetStartupValues(m);
    return -1;
}

// 12. The time base of every configured module and its threshold offsets.
void SelectTimeBases()
{
    for (int m = 0; m < ConfiguredModules(); ++m) {
        if (gModuleRecord[m].Can80ps) {
            gModule[m].speed -= 1;
            Set80psMode(m);
        } else {
            Set100psMode(m);
        }
        ReadDacOffsets(m);
    }
}

} // namespace

int StartHardware()
{
    const int devices = ConfiguredModules();
    // 1. Without the library no module can be opened: each is named as missing.
    if (!LoadUsbLibrary()) {
        for (int m = 0; m < devices; ++m) gModuleRecord[m].Absent = 1;
        return kNoHardware;
    }
    // 2. - 4.
    gStatus[0].state = StatusState::Initialising;
    UpdateSpectrumStatus(0);
    HardwareDelayMs(kInitialisingPauseMs);
    OpenModules();
    int found = 0;
    const int identified = IdentifyAll(&found);
    // 5. - 7.
    if (identified & 1) WriteIniList("type=", [](int k) { return gModule[k].type; });
    if (gIni.testonly == 1) return found;
    if (DeviceCount() == 0 || !found) {
        CloseModules();
        return kNoHardware;
    }
    // 8. More modules plugged in than KORV.INI names.
    if (DeviceCount() > devices) {
        HardwareMessage("There are more modules plugged in! \nPlease edit KORV.INI and set right number of devices!");
        ServerWinExec(kNotepadIni);
        return CloseForRestart();
    }
    // 9. - 10.
    bool variantChanged = false;
    for (int m = 0; m < devices; ++m) {
        if (!gModuleRecord[m].Opened) continue;
        const int result = ReadModuleOptions(m);
        if (result == -2) variantChanged = true;
        else if (result == kClosing) return kClosing;
        else if (result < 0) return kNoHardware;
        if (gModule[m].type == static_cast<int32_t>(kTwoInputModel)) gModule[m].tofnum = 2;
    }
    if (variantChanged) {
        WriteIniList("drtype=", [](int k) { return gModule[k].drtype; });
        HardwareMessage("Please power down and restart to load right firmware!");
        return CloseForRestart();
    }
    // 11. and 13. The DDR memory checked; a module that needs it restarted.
    if (!CheckDdr()) {
        const int result = RestartModules(&found);
        if (result >= 0) return result;
    }
    // 12. The time base of every module.
    SelectTimeBases();
    if (!gModuleRecord[0].Opened) CloseModules();
    return found ? kModulesPresent : kNoHardware;
}
