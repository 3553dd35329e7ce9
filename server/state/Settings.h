// The server's settings: the records it exchanges with its clients, kept in static storage
// and read and written in place by the whole server, and the values of "KORV.INI".
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "SettingsRecords.h"

// Index = spectrum 0..63.
extern SettingData gSetting[kMaxSpectra];
// Index = module 0..3.
extern TAVSetting gTav[kMaxModules];
extern DatSetting gDat;
extern ReplaySetting gReplay;
// Whether list-file replay is on (gReplay.use), asked from any thread: the readout, the
// decoders and the status publication read it while the user-interface thread may switch it.
inline bool ReplayOn() { return std::atomic_ref<int32_t>(gReplay.use).load(std::memory_order_relaxed) != 0; }
inline void SetReplayOn(bool on) { std::atomic_ref<int32_t>(gReplay.use).store(on ? 1 : 0, std::memory_order_relaxed); }
extern DefData gDef;
extern CDefData gCDef;
extern ScSetting gScSetting[kMaxModules];
extern ScInfo gScInfo[kMaxModules];

// Per-module values kept beside the records, most from "KORV.INI".
struct ModuleValues {
    int32_t tofnum;     // inputs of the module, 1..8; inputs tofnum..7 are inactive
    int32_t speedsel;   // "speed=" as written; 4 selects the 80 ps clock, any other value 100 ps
    int32_t speed;      // speed code 3..7: speedsel + 3 for 0..3, else 7
    uint32_t PllValue;  // the module's clock as a stored PLL value
    int64_t lstchan;    // last channel (largest time value of a sweep)
    int32_t type;       // model type expected: 4, 5 or 6
    int32_t drtype;     // nonzero: the dual-rank FPGA variant
    int32_t ovenosc;    // the module has an oven-controlled oscillator
    int32_t DDR_USE;
    int32_t DDR_2GB;
    int32_t MIN_RATE;
    int32_t TEST_MODE;
};
extern ModuleValues gModule[kMaxModules];

// Server-wide values: the start-up values of "KORV.INI" and the server-wide values of the
// module, scaler and run keys of settings files.
struct StartupValues {
    int32_t devices;       // modules, 1..4
    int32_t fastcalib;
    char fpgafw[200];
    char drfpgafw[200];
    int32_t watchpriority;
    int32_t evalpriority;
    int32_t blocksize;     // bytes of each readout buffer
    int32_t factory;
    int32_t testonly;
    int32_t folding;
    int32_t lstconv;
    int32_t replver;
    int32_t nomessages;
    int32_t updaterate;    // ms, at least 10
    int32_t lowpass;
    int32_t usexadc;
    int32_t streamstatus;
    int32_t iplowbyte;     // shown negated in the remote status of a module without unit number
    char evaldll[64];
    int32_t showstarts;    // 1 unless module A is a model 6 that is told otherwise
    uint32_t sclog;        // scaler log bits
    int32_t sclogrefresh;  // a scaler log row every n-th refresh
    int32_t lastrun;       // last run number of a run sequence
    int32_t RunCounter;    // run number of the sequence
};
extern StartupValues gIni;

// The built-in values of "KORV.INI" before the file is read.
void InitStartupValues();

// The number of modules, 1..4 ("devices=", clamped where it is read). Every count, division
// and index by module goes through this accessor, never through gIni.devices itself.
inline int ModuleCount()
{
    return std::clamp(gIni.devices, 1, kMaxModules);
}

// Module of input spectrum s (s modulo the number of modules).
inline int ModuleOfInput(int s) { return s % ModuleCount(); }
// Spectrum of input k (0..7) of module m.
inline int InputSpectrum(int m, int k) { return m + k * ModuleCount(); }
