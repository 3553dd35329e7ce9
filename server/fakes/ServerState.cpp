#include "ServerState.h"

#include <algorithm>

#include "Dialogs.h"
#include "Doubles.h"
#include "Hardware.h"
#include "ModuleRecord.h"
#include "Settings.h"
#include "SpectrumMemory.h"

void ResetServer(int devices)
{
    InitStartupValues();
    gIni.devices = devices;
    gDef = DefData{};
    gDef.nbase = kMaxInputs * devices;
    gCDef = CDefData{};
    gDat = DatSetting{};
    gReplay = ReplaySetting{};
    for (SettingData& d : gSetting) d = SettingData{};
    for (SettingData& d : DlgSpecHead) d = SettingData{};
    for (int m = 0; m < kMaxModules; ++m) {
        gTav[m] = TAVSetting{};
        gTav[m].sweepmode = 0xB080;
        gTav[m].cycles = 1;
        gTav[m].sequences = 1;
        for (uint32_t& v : gTav[m].vdac) v = 0x92C;
        ClearModuleRecord(gModuleRecord[m]);
        gModuleRecord[m].ModelType = 4;
        gModuleRecord[m].Thresholds[6] = 0x92C;
        gModuleRecord[m].Thresholds[7] = 0x92C;
    }
    for (int s = 0; s < gDef.nbase; ++s) {
        gSetting[s].range = 4096;
        gSetting[s].roimax = 4096;
        gSetting[s].active = 1;
        gDef.activewords[s] = 1;
        gDef.sysnums[s] = 1;
    }
    LayoutChanged = 0;
    CalibBusy = 0;
    DoubleLog().clear();
}

void ReleaseSections()
{
    for (int s = kMaxSpectra - 1; s >= 0; --s) FreeSpectrumMemory(s);
    CloseSharedSections();
    LayoutChanged = 0;
}

int LogIndex(const std::string& line)
{
    const auto& log = DoubleLog();
    const auto it = std::find(log.begin(), log.end(), line);
    return it == log.end() ? -1 : static_cast<int>(it - log.begin());
}

int LogCount(const std::string& line)
{
    const auto& log = DoubleLog();
    return static_cast<int>(std::count(log.begin(), log.end(), line));
}
