// Placeholders of the module hardware (see CMakeLists.txt). StartHardware and CloseModules do a
// little more, so that the program runs with the simulated modules: the modules are opened
// and closed, nothing else.
#include <algorithm>
#include <cstdio>

#include "Hardware.h"
#include "Settings.h"

namespace {

// fxopen loads the FPGA configuration named in the device table.
constexpr char kFpgaFile[] = "veror_fpga_03_54.bin";
constexpr char kDualRankFpgaFile[] = "veror_fpga_db_20_03_57.bin";

bool OpenModule(int m)
{
    ModuleRecord& rec = gModuleRecord[m];
    const char* fpga = gModule[m].drtype ? kDualRankFpgaFile : kFpgaFile;
    std::snprintf(gFxDevTable.FpgaFile, sizeof gFxDevTable.FpgaFile, "%s", fpga);
    if (!gFxHandle[m] && gFx.fxopen) gFxHandle[m] = gFx.fxopen(m, &gFxDevTable);
    if (IsFxHandle(gFxHandle[m]) && !CreateRegisterMutex(m)) {
        if (gFx.fxclose) gFx.fxclose(m, &gFxDevTable);
        gFxHandle[m] = 0;
    }
    if (!IsFxHandle(gFxHandle[m])) {
        gFxHandle[m] = 0;
        rec.Absent = 1;
        rec.Opened = 0;
        return false;
    }
    const FxDeviceRecord& device = gFxDevTable.Device[m];
    rec.Absent = 0;
    rec.Opened = 1;
    rec.ModelType = device.Word20;
    rec.DevWord24 = device.DevWord24;
    rec.DevWord28 = device.DevWord28;
    rec.MinTransfer = device.MinTransfer ? device.MinTransfer : 512;
    rec.BulkTimeout = 500;
    return true;
}

} // namespace

int StartHardware()
{
    const int devices = ModuleCount();
    if (!LoadUsbLibrary()) {
        // No module can be opened: each is named in the missing-modules message.
        for (int m = 0; m < devices; ++m) gModuleRecord[m].Absent = 1;
        return 0;
    }
    gFxDevTable.DeviceCount = 0;
    gFxDevTable.Word8 = 0;
    std::fill(std::begin(gFxDevTable.Words16), std::end(gFxDevTable.Words16), 0);
    bool found = false;
    for (int m = 0; m < devices; ++m) found = OpenModule(m) || found;
    if (!found) CloseModules();
    return found ? 1 : 0;
}

int OpenModules()
{
    const int devices = ModuleCount();
    for (int m = 0; m < devices; ++m) OpenModule(m);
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

// Programming, calibrations and runs: nothing is done; no run ever starts.
void CalcBinFactors(int) {}
int WriteCalDelays(int) { return 0; }
int CalibrateDelays(int) { return 0; }
void Set80psMode(int) {}
void Set100psMode(int) {}
void SetDacThresholds(int) {}
int SetModuleHardware(int, int) { return 0; }
void UpdateDigOutputs() {}
void HaltSystem(int) {}
// No start waits for the GO-Line: the poll only takes the flag word, as the real poll does first.
void PollDigInputs() { TriggerWait.exchange(0); }

// Device functions, PLL and calibrations of the control language: nothing reaches a module.
void SoftwareStart(int) {}
void PulseDacs(int) {}
uint16_t SetupPll(int, int) { return 0; }
void PulseDigOut(int) {}
void WaitDigInputOff(int, int) {}
int SetDigOutByte(int, uint32_t) { return 0; }
int WriteFirmwareFile(const char*, void*) { return -1; }
int CalibrateDelaysByRun(int) { return 0; }

// The controller firmware update: nothing is started.
int LoadFx3Firmware(void*, int) { return 1; }
