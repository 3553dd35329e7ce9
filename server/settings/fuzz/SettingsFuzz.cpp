// Arbitrary lines and files through the settings interpreter and the file readers. Besides the
// sanitizers, every run checks what the rest of the server relies on: the index stays a
// spectrum (or the KORV.INI mode), and every value that later indexes a table stays in range.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Conditions.h"
#include "Doubles.h"
#include "EvalDll.h"
#include "IniFile.h"
#include "FakeProi.h"
#include "ModuleRecord.h"
#include "ServerState.h"
#include "FuzzInput.h"
#include "HeaderScan.h"
#include "SettingKeys.h"
#include "Settings.h"
#include "SettingsLoader.h"
#include "SettingsReader.h"
#include "ShellState.h"
#include "StatusRecords.h"

namespace {

std::string gFile;
uint64_t gHash;

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "settings fuzz: %s\n", what);
        std::abort();
    }
}

void CheckState(int index)
{
    Check(index >= kIniIndex && index < kMaxSpectra, "index outside the spectra");
    Check(gIni.devices >= 1 && gIni.devices <= kMaxModules, "devices out of range");
    for (const ModuleValues& m : gModule) {
        Check(m.tofnum >= 1 && m.tofnum <= kMaxInputs, "tofnum out of range");
        Check(m.type >= 4 && m.type <= 6, "type out of range");
        Check(m.speed >= 3 && m.speed <= 7, "speed code out of range");
    }
    Check(gDef.nbase >= 1 && gDef.nbase <= kMaxSpectra, "nbase out of range");
    Check(gDef.nused >= 0 && gDef.nused <= kMaxSpectra, "nused out of range");
    Check(gReader.ScalerModule >= 0 && gReader.ScalerModule < kMaxModules, "scaler module out of range");
    Check(gReader.DataBlockIndex >= -1 && gReader.DataBlockIndex < kMaxSpectra, "data block index out of range");
    Check(gReader.SuspendIndex >= kIniIndex && gReader.SuspendIndex < kMaxSpectra, "suspended index out of range");
    for (const SettingData& d : gSetting) Check(d.roicount >= 0 && d.roicount <= kMaxRois, "ROI count out of range");
    Check(ConditionCount >= 0 && ConditionCount <= kMaxConditions, "condition count out of range");
    const ShapedRoiDraftData& d = gReader.ShapedRoiDraft;
    Check(d.expected <= kDraftPoints && d.read >= 0 && d.read <= kDraftPoints, "shaped-ROI points out of range");
    Check(d.segment >= 0 && d.segment < kDraftSegments, "shaped-ROI segment out of range");
    Check(gReader.LumNameDepth >= -1 && gReader.LumNameDepth < kLumNameLevels, "LUM name stack out of range");
    for (const TAVSetting& t : gTav) Check(t.tagbits >= 0 && t.tagbits <= 16, "tag bits out of range");
}

// The shaped-ROI library sees only drafts that it can take: the points and the segment counts
// that the reader hands it.
void CheckProiCalls()
{
    for (const FakeProiCall& c : gFakeProiCalls) {
        Check(c.npoints >= 1 && c.npoints <= kDraftPoints, "shaped ROI with a wrong point count");
        Check(c.nsegments >= 1 && c.nsegments <= kDraftSegments, "shaped ROI with a wrong segment count");
        int64_t sum = 0;
        for (int32_t n : c.counts) sum += n;
        Check(sum == c.npoints, "segment counts that do not add up to the points");
        Check(c.display >= 0 && c.display < kMaxSpectra, "shaped ROI of no spectrum");
    }
    gFakeProiCalls.clear();
}

// The command interpreter: some lines start runs or run command files, some select a module
// (with numbers a broken interpreter might leave), some press "End".
int FuzzCommand(const char* line, int)
{
    const uint64_t h = gHash ^ static_cast<unsigned char>(line[0]) * 0x9E3779B97F4A7C15ull ^ std::strlen(line);
    switch (h % 11) {
    case 0: return -1;
    case 1: return -2;
    case 2:
        gShell.SelectionPending = 1;
        gShell.CurrentSelection = static_cast<int32_t>(h >> 20) % 9 - 2;
        return 0;
    case 3: gShell.WaitInfoCancel = (h >> 7) & 1; return 0;
    default: return 0;
    }
}

// What decides a spectrum's size, before a data header is read.
struct LayoutRecords {
    SettingData setting[kMaxSpectra];
    TAVSetting tav[kMaxModules];
    LayoutRecords()
    {
        std::copy(std::begin(gSetting), std::end(gSetting), setting);
        std::copy(std::begin(gTav), std::end(gTav), tav);
    }
};

// A data header scanned without applying it gives what its reading then applied: the data
// block where the reading stopped, and the ranges, active words, sweep modes, cycles and data
// formats (a value the scan saw unset is the one from before).
void CheckScan(const HeaderScan& scan, const LayoutRecords& before)
{
    Check(scan.opened, "the scan could not open the header");
    Check(scan.blockPos == gReader.DataBlockPos, "the scan stopped elsewhere than the reading");
    // A new system word recounts the spectra in use, which a load into new spectra takes its
    // spectra from: the scan then does not follow the sections (the check of a load uses none
    // of its values then).
    if (scan.systemChanged && gReader.LoadKind == 2) return;
    if (scan.blockPos >= 0) Check(scan.blockIndex == gReader.DataBlockIndex, "the scan's block names another spectrum");
    auto same = [](const ScannedValue& v, uint32_t now, uint32_t was, uint32_t mask) {
        return ((v.set ? v.value : was) & mask) == (now & mask);
    };
    bool acquiring = false;
    for (int m = 0; m < gIni.devices; ++m) acquiring |= ModuleAcquiring(m);
    for (int s = 0; s < kMaxSpectra; ++s) {
        Check(same(scan.range[s], gSetting[s].range, before.setting[s].range, ~0u), "the scan's range differs");
        if (!scan.systemChanged && !acquiring)
            Check(same(scan.active[s], gSetting[s].active, before.setting[s].active, ~0u), "the scan's active word differs");
    }
    // Bits 15..23 (start spectrum, inputs off) follow the inputs' active words and the model.
    const uint32_t keptBits = ~0x00FF8000u;
    for (int m = 0; m < kMaxModules; ++m) {
        Check(same(scan.sweepmode[m], gTav[m].sweepmode, before.tav[m].sweepmode, keptBits), "the scan's sweep mode differs");
        Check(same(scan.cycles[m], static_cast<uint32_t>(gTav[m].cycles), static_cast<uint32_t>(before.tav[m].cycles), ~0u),
              "the scan's cycles differ");
    }
    Check(scan.fmt.set ? gDat.fmt == static_cast<int32_t>(scan.fmt.value) : true, "the scan's format differs");
    Check(scan.lumfmt.set ? gDat.lumfmt == static_cast<int32_t>(scan.lumfmt.value) : true, "the scan's LUM format differs");
    Check(scan.sephead.set ? gDat.sephead == static_cast<int32_t>(scan.sephead.value) : true, "the scan's sephead differs");
}

// The fixed sections in plain memory, kept from run to run.
PlainSections gPlain;

// The reset drops the section views and the command hook: both are set again.
void Reset(uint64_t h)
{
    ResetServerState();
    MapPlainSections(&gPlain);
    ExecCmdHook = FuzzCommand;
    gIni.devices = 1 + static_cast<int>((h >> 8) % kMaxModules);
    gDef.nbase = gIni.devices * kMaxInputs;
    gDef.nused = gDef.nbase + static_cast<int>((h >> 12) % 4);
    gDef.sysdef = static_cast<uint32_t>(h >> 16) & 0xFF;
    gModuleRecord[0].Absent = (h >> 24) & 1;
    gReader.LoadKind = static_cast<int32_t>((h >> 26) % 3);
    gShell.ScalerModuleCount = static_cast<int32_t>((h >> 28) % 3);
    // Some runs with a ROI library, some without; some with spectra that acquire.
    if ((h >> 30) & 1) UseFakeProi();
    gStatus[(h >> 31) % kMaxModules].state = static_cast<uint32_t>((h >> 33) & 1);
    gReader.DataLoadOp = static_cast<int32_t>((h >> 34) % 3) - 1;
    gShell.AutomationState = static_cast<uint32_t>((h >> 36) & 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gFile = (std::filesystem::temp_directory_path() / ("korv_settings_fuzz_" + std::to_string(getpid()) + ".set")).string();
    return 0;
}

extern "C" const char* const* KorvFuzzTokens()
{
    return KeyTableTokens({"\n", "\r\n", "[KORV A] 12 FW 3.54 SV 1.235 ", "[DUZIR1 B]", "[VEROR C]", "[VEROR]",
                          "[CHNA", "[CHNB", "[CHND", "]", "] ", ",", "start", "run x.ctl", "ZM_B",
                          "time_patch=", "[SCALER A]", "2147483647", "-2147483648", "4,4,4,4", ";", "OK",
                          "[SUM3] X-sum", "[MAP1] m", " ;name", " : roi", "point=10 10", "1e308", "nan",
                          "3fff", "ffffffff", "128", "256", "-1.5"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gHash = InputHash(data, size);
    const uint64_t h = gHash;
    static const int kIndexes[] = {kIniIndex, 0, 1, 7, 31, 63, 64, 200, -7};

    // Line by line, each line in a block of its own size.
    Reset(h);
    int index = kIndexes[h % std::size(kIndexes)];
    size_t start = 0;
    while (start <= size) {
        size_t end = start;
        while (end < size && data[end] != '\n') ++end;
        std::vector<char> line(data + start, data + end);
        line.push_back('\0');
        ReadSettingLine(line.data(), &index);
        CheckState(index);
        CheckProiCalls();
        start = end + 1;
    }

    // As a file: settings or control file, data or list header or KORV.INI, resumed while
    // suspended.
    Reset(h >> 3);
    if (FILE* f = std::fopen(gFile.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const int fileIndex = (h >> 40) % 5 == 0 ? kIniIndex : static_cast<int>((h >> 44) % kMaxSpectra);
    const int mode = static_cast<int>((h >> 50) & 3) % 3; // LoadRunsCommands, LoadDataHeader, LoadListHeader
    const bool header = mode == LoadDataHeader && fileIndex >= 0;
    const LayoutRecords before;
    const HeaderScan scan = header ? ScanDataHeader(gFile.c_str(), fileIndex, gReader.LoadKind, gDef.nused) : HeaderScan{};
    gReader.DataBlockPos = -1;
    LoadSettingsFile(gFile.c_str(), fileIndex, mode);
    // A header with a line whose value its key does not take is not read at all.
    if (header && !scan.refused.empty()) {
        const LayoutRecords after;
        Check(std::memcmp(&after, &before, sizeof after) == 0, "a refused header changed the settings");
    } else if (header) {
        CheckScan(scan, before);
    }
    Check(gReader.LoadMode == LoadRunsCommands, "reader mode left behind");
    CheckState(gReader.SuspendIndex);
    CheckProiCalls();
    for (int resumes = 0; gReader.SuspendCode == 1 && resumes < 4; ++resumes) {
        LoadSettingsFile(nullptr, gReader.SuspendIndex);
        CheckState(gReader.SuspendIndex);
    }
    const int module = FindSettingsModule(gFile.c_str());
    Check(module >= 0 && module < gIni.devices, "module of a file out of range");
    ReadTimePatch(gFile.c_str(), static_cast<int>((h >> 52) % 5));

    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string rewritten = ReplaceKeyLines(text, "speed=", "4,4,4,4");
    Check(ReplaceKeyLines(text, "no such key=", "1") == text, "a rewrite without the key changed the file");
    Check(std::count(rewritten.begin(), rewritten.end(), '\n') == std::count(text.begin(), text.end(), '\n'),
          "a rewrite changed the number of lines");
    FreeEvalDll();
    return 0;
}
