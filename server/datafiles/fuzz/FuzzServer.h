// What the data-file fuzz targets share: a server of one to four modules with small spectra in
// plain-memory sections, set up by a hash of the input, and a folder of their own.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "DataFiles.h"
#include "Evaluation.h"
#include "DataLib.h"
#include "Doubles.h"
#include "FakeRovud.h"
#include "MemorySections.h"
#include "ServerState.h"
#include "SettingValues.h"
#include "SettingsReader.h"
#include "SpectrumMemory.h"
#include "SystemDefinition.h"

namespace fuzzserver {

inline std::filesystem::path gDir;
inline FakeRovud* gFake;
inline int (*gCommand)(const char*, int);

// The folder, the fake data-exchange library and the fixed sections, once per process. A header
// may ask for spectra of any size; the sections of this machine hold 1 MB each.
inline void Initialize(const char* tag)
{
    gDir = std::filesystem::temp_directory_path() / (std::string(tag) + std::to_string(getpid()));
    std::filesystem::create_directories(gDir);
    LimitSectionBytes(1 << 20);
    gFake = &InstallFakeRovud();
    CreateSharedSections();
}

inline void Write(const std::string& name, const uint8_t* data, size_t size)
{
    if (FILE* f = std::fopen((gDir / name).string().c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// A server of one to four modules with small spectra, laid out, some counts in them. The
// sections and the fake library stay from run to run, as a running server keeps them: the
// fixed ones are made once, a counts section is mapped anew only when its range changes
// (making them anew for every input would cost most of the run). The reset drops the fakes'
// hooks: the command hook is set again.
inline void Reset(uint64_t h)
{
    ResetServerStateKeepingSections();
    gFake->calls.clear();
    ExecCmdHook = gCommand;
    const int devices = 1 + static_cast<int>((h >> 8) % kMaxModules);
    gIni.devices = devices;
    gCDef.nmodules = devices;
    gDef.nbase = kMaxInputs * devices;
    gDef.nused = gDef.nbase;
    gDef.sysdef = static_cast<uint32_t>(h >> 12) & 0xFF;
    for (int m = 0; m < kMaxModules; ++m) {
        gTav[m].sweepmode = (h >> (16 + m)) & 1 ? 0xB086 : 0xB080;
        gTav[m].cycles = 1;
        gTav[m].sequences = 1;
    }
    for (int s = 0; s < gDef.nbase; ++s) {
        gSetting[s].range = gSetting[s].roimax = 64u << ((h >> 20) % 3);
        gSetting[s].active = 1;
        gDef.activewords[s] = 1;
    }
    if ((h >> 22) & 1) {
        const int d = gDef.nbase + 1;
        gSetting[d].active = KindCop;
        gSetting[d].param = 0x8000;
        gSetting[d].range = 64;
    }
    gDat.fmt = static_cast<int32_t>((h >> 24) % 5);
    gDat.lumfmt = static_cast<int32_t>((h >> 27) % 5);
    gDat.sephead = (h >> 30) & 1;
    gDat.autoinc = (h >> 31) & 1;
    UpdateCalcSpectra();
    ApplySystemDefinition(gDef.sysdef);
    AllocSpectra();
    for (int s = 0; s < kMaxSpectra; ++s)
        if (uint32_t* c = SpecCounts(s))
            for (uint64_t i = 0; i < gSections.MappedChannels[s]; ++i) c[i] = static_cast<uint32_t>(i * 7 + s);
    if (double* v = SpecValues(0)) {
        gSetting[0].caluse = (h >> 32) & 1 ? 1 : 7;
        v[SpectrumValue::calfact] = 0.5 + static_cast<double>((h >> 33) % 4);
    }
    // The sums and the maximum of those counts published, as the server's status update keeps them.
    for (int s = 0; s < kMaxSpectra; ++s)
        if (SpecCounts(s)) UpdateSpectrumStatus(s);
    gSections.LayoutChanged = 0;
    DoubleLog().clear();
}

} // namespace fuzzserver
