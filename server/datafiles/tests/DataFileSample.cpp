// Writes spectrum 0 of a one-module server, with known counts and a known calibration, as a
// data file with its data beside it: "sample.asc" (ASCII) and "sample.csv" (CSV) in the current
// folder, for readers other than the server's own (tests/datafile_readers.py).
#include <cstdio>

#include "DataFiles.h"
#include "FakeRovud.h"
#include "ServerState.h"
#include "SettingValues.h"
#include "Settings.h"
#include "SpectrumMemory.h"
#include "SystemDefinition.h"

int main()
{
    ResetServer(1);
    gDef.nused = gDef.nbase;
    InstallFakeRovud();
    if (CreateSharedSections() != 1) return 1;
    ApplySystemDefinition(gDef.sysdef);
    if (AllocSpectra() != 0) return 1;

    // The same numbers as the script computes: counts (7 i^2 + 3) mod 100000, every fifth channel
    // 4000000000 more; x = -2.5 + 0.125 i.
    uint32_t* counts = SpecCounts(0);
    for (uint64_t i = 0; i < gSections.MappedChannels[0]; ++i)
        counts[i] = static_cast<uint32_t>((7 * i * i + 3) % 100000 + (i % 5 == 0 ? 4000000000u : 0u));
    SpecValues(0)[SpectrumValue::caloff] = -2.5;
    SpecValues(0)[SpectrumValue::calfact] = 0.125;
    gSetting[0].caluse = 1;

    gDat.autoinc = 0;
    gDat.sephead = 1;
    gIni.nomessages = 1; // the header is written twice: no overwrite question
    for (const int fmt : {0, 2}) {
        gDat.fmt = fmt;
        CopyText(SpecTexts(0)->datfile, sizeof SpecTexts(0)->datfile, "sample.qd");
        SaveSpectrumData(0, 0, 0);
    }
    std::printf("%llu channels\n", static_cast<unsigned long long>(gSections.MappedChannels[0]));
    return 0;
}
