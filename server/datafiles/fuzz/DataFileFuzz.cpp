// Arbitrary files through the data loader: as a single spectrum's data file, as a LUM file, as
// the separate data file of a header, loaded, added and subtracted plainly and through the
// calibrations, in every format. Besides the sanitizers, every run checks what the rest of the
// server relies on: a data file's header never runs a command, the loader leaves no operation
// or loading flag behind, and the spectra's sections stay as the layout says.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Doubles.h"
#include "FakeRovud.h"
#include "MemorySections.h"
#include "ServerState.h"
#include "DataBlocks.h"
#include "DataFiles.h"
#include "DataLib.h"
#include "FuzzInput.h"
#include "FuzzServer.h"
#include "SettingKeys.h"
#include "SettingValues.h"
#include "SettingsReader.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "SystemDefinition.h"

namespace {

using fuzzserver::gDir;
using fuzzserver::Reset;
using fuzzserver::Write;
uint64_t gHash;
bool gDataMode;

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "data file fuzz: %s\n", what);
        std::abort();
    }
}

// A data file's header never reaches the command interpreter; a settings file run through the
// loader does, and some of its commands start runs or press "End".
int FuzzCommand(const char* line, int)
{
    Check(!gDataMode, "a line of a data file's header was run as a command");
    const uint64_t h = gHash ^ static_cast<unsigned char>(line[0]) * 0x9E3779B97F4A7C15ull;
    switch (h % 7) {
    case 0: return -1;
    case 1: gShell.WaitInfoCancel = 1; return 0;
    default: return 0;
    }
}

void CheckState()
{
    Check(gReader.DataLoadOp == 0, "the operation was left for the settings reader");
    Check(gDef.nused >= 0 && gDef.nused <= kMaxSpectra, "nused out of range");
    for (int s = 0; s < kMaxSpectra; ++s) {
        const bool mapped = gSections.views[s].countsview != nullptr;
        Check(mapped == (gSections.MappedChannels[s] != 0), "a counts view without channels, or channels without a view");
        if (mapped) Check(SectionBytes("KORV_S0_" + std::to_string(s)) >= 4 * gSections.MappedChannels[s], "a view beyond its section");
    }
}

// What a refused load must leave as it was: the records, the layout and the counts.
struct Unchanged {
    std::vector<SettingData> settings{std::begin(gSetting), std::end(gSetting)};
    std::vector<TAVSetting> modules{std::begin(gTav), std::end(gTav)};
    DatSetting data = gDat;
    std::vector<uint64_t> channels{std::begin(gSections.MappedChannels), std::end(gSections.MappedChannels)};
    std::vector<std::vector<uint32_t>> counts;
    Unchanged()
    {
        for (int s = 0; s < kMaxSpectra; ++s) {
            const uint32_t* c = SpecCounts(s);
            counts.emplace_back(c, c + (c ? gSections.MappedChannels[s] : 0));
        }
    }
    bool operator==(const Unchanged& o) const
    {
        return std::memcmp(settings.data(), o.settings.data(), sizeof gSetting) == 0 &&
               std::memcmp(modules.data(), o.modules.data(), sizeof gTav) == 0 &&
               std::memcmp(&data, &o.data, sizeof data) == 0 && channels == o.channels && counts == o.counts;
    }
};

bool LayoutRefused()
{
    for (const std::string& line : DoubleLog())
        if (line.rfind("ServerMessageBox Not enough memory!", 0) == 0) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzserver::gCommand = FuzzCommand;
    fuzzserver::Initialize("korv_data_fuzz_");
    return 0;
}

extern "C" const char* const* KorvFuzzTokens()
{
    return KeyTableTokens({"\r\n", "\n", "[TDAT0,64 ]", "[TDAT7,64 ]", "[CDAT1,64 ]", "[TDAT99,1 ]", "[DATA]",
                          "[DISPLAY]", "XRANGE=", "XRANGE=7", "-1", "4294967295", "4294967296", "1e308",
                          "nan", "0x7", "\t", " ", "1.5\t", "3 2 17", "range=128", "range=2000000000",
                          "fmt=dat", "lumfmt=csv", "sephead=1", "caluse=7", "calfact=0", "xdim=3",
                          "active=3", "param=8000", "start", "[KORV A] 1 FW 3.54 SV 1.235 "});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gHash = InputHash(data, size);
    const uint64_t h = gHash;
    Reset(h);

    // The input is the header file, or, without one, the separate data file of every format.
    const bool header = ((h >> 40) & 3) != 0;
    for (const char* name : {"fz.qd", "fz.lum", "fz.asc", "fz.dat", "fz.csv", "fz.ASC"})
        std::filesystem::remove(gDir / name);
    if (header) {
        Write("fz.qd", data, size);
        Write("fz.lum", data, size);
    }
    const size_t half = (h >> 42) & 1 ? size / 2 : 0;
    for (const char* name : {"fz.asc", "fz.dat", "fz.csv", "fz.ASC"}) Write(name, data + half, size - half);

    static const int kOps[] = {0, 1, -1, 2, -2};
    const int op = kOps[(h >> 44) % 5];
    const int kind = static_cast<int>((h >> 47) % 3);
    const int s = static_cast<int>((h >> 49) % kMaxSpectra);
    const int settingsFile = (h >> 55) % 8 == 0;
    const std::string base = (gDir / "fz").string();
    CopyText(gDat.lumname, sizeof gDat.lumname, (base + ".lum").c_str());
    if (SpectrumTexts* t = SpecTexts(s)) CopyText(t->datfile, sizeof t->datfile, (base + ".asc").c_str());

    gDataMode = !settingsFile;
    const Unchanged before;
    DoubleLog().clear();
    const bool loaded = LoadSpectrumData(s, settingsFile, op, kind);
    CheckState();
    // A data file refused (not there, or not whole) leaves everything as it was; a header that
    // asks for a layout that cannot be made is refused after the clearing (a known limit).
    if (!settingsFile && !loaded && !LayoutRefused()) Check(Unchanged{} == before, "a refused load changed something");
    if (!settingsFile) Check((gShell.AutomationState & 1u) == 0, "the loading flag was left set");
    for (int resumes = 0; settingsFile && gReader.SuspendCode == 1 && resumes < 3; ++resumes) {
        LoadSpectrumData(s, 1, 0, kind);
        CheckState();
    }
    if (settingsFile && gReader.SuspendCode == 0) Check((gShell.AutomationState & 1u) == 0, "a finished settings file left its flag");
    gDataMode = false;
    return 0;
}
