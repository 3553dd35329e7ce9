/*
 * Gives the settings records their storage and sets the start-up defaults, which must be in place
 * before values read from a file replace them.
 */
#include "Settings.h"

#include <cstring>

SettingData gSetting[kMaxSpectra];
TAVSetting gTav[kMaxModules];
DatSetting gDat;
ReplaySetting gReplay;
DefData gDef;
CDefData gCDef;
ScSetting gScSetting[kMaxModules];
ScInfo gScInfo[kMaxModules];
ModuleValues gModule[kMaxModules];
StartupValues gIni;

void InitStartupValues()
{
    // Assigning a fresh record first makes each field not named below zero, also on a repeated
    // call.
    gIni = StartupValues{};
    gIni.devices = 1;
    gIni.fastcalib = 1;
    std::strcpy(gIni.fpgafw, "veror_fpga_03_54.bin");
    std::strcpy(gIni.drfpgafw, "veror_fpga_db_20_03_57.bin");
    gIni.blocksize = 262144;
    gIni.folding = 1;
    gIni.replver = 1;
    gIni.updaterate = 1000;
    gIni.usexadc = 1;
    gIni.streamstatus = 3;
    gIni.showstarts = 1;
    gIni.sclogrefresh = 1;
    gIni.lastrun = 999;
    // Only the members named here change in gDef and gCDef; their other members keep what they
    // held.
    gDef.nbase = kMaxInputs;
    gCDef.nmodules = 1;
    gCDef.nbaseslots = kMaxInputs;
    for (ModuleValues& m : gModule) {
        m = ModuleValues{};
        m.tofnum = 8;
        m.speedsel = 4;
        m.speed = 6;
        m.type = 4;
        m.ovenosc = 1;
        m.DDR_USE = 1;
        m.DDR_2GB = 4;
        m.MIN_RATE = 1;
        m.TEST_MODE = 1;
    }
}
