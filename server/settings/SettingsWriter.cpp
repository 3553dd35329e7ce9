// WriteSettingsFile and the sections that are not per spectrum: modules, data options, window
// and system keys, scalers and the end of list-file headers.
#include "SettingsWriter.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "DataLib.h"
#include "Hardware.h"
#include "Messages.h"
#include "Settings.h"
#include "SettingsPlatform.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "SystemDefinition.h"
#include "WindowPlace.h"
#include "WordFormats.h"
#include "WriterFile.h"

int32_t SettingsLoadResult;

namespace {

// The spectrum whose range and active word the header being written replaces (-1 none).
struct HeaderSetting {
    int spectrum = -1;
    uint32_t range = 0;
    uint32_t active = 0;
} gHeaderSetting;

constexpr uint32_t kFirmwareWithStreamStatus = 0x360;
constexpr int kFirmwareRegister = 3;
constexpr double kScalerTimebaseScale = 32000.0;
// Counters of the scaler block that have an offset in the scaler setting (counters 1 to 8).
constexpr int kScalerCounters = 8;
constexpr int kScalerNames = 6;

int BaseSpectra()
{
    return std::clamp(gDef.nbase, 0, kMaxSpectra);
}

// The word of the module model that heads and list files name, or null for an unknown model.
const char* ModelWord(uint32_t modelType)
{
    switch (modelType) {
    case 4: return "KORV";
    case 5: return "DUZIR1";
    case 6: return "VEROR";
    default: return nullptr;
    }
}

// The format of "lumfmt=" and "fmt=": the words of the three known formats, else the number.
void PutFormat(SettingsOut& f, const char* key, int32_t value)
{
    static const char* const kWords[] = {"asc", "dat", "csv"};
    if (value >= 0 && value < static_cast<int32_t>(std::size(kWords))) f.Printf("%s%s\n", key, kWords[value]);
    else f.Printf("%s%-2d\n", key, value);
}

void WriteDelayRegisters(SettingsOut& f, const ModuleRecord& rec)
{
    const bool saved100 = rec.SavedDelaySets & 1u;
    const bool saved80 = rec.SavedDelaySets & 2u;
    if (rec.Can80ps) {
        // Modules with two time resolutions keep a set of delay words for each.
        if (rec.dontcalib == 1 && (saved100 || saved80)) f.Printf("dontcalib=%d\n", rec.dontcalib);
        if (saved80)
            for (int i = 0; i < 4; ++i) f.Printf("cal80reg%d=%x\n", i, rec.Cal80Reg[i]);
        if (saved100)
            for (int i = 0; i < 4; ++i) f.Printf("calreg%d=%x\n", i, rec.CalReg[i]);
        return;
    }
    if (rec.dontcalib == 1) f.Printf("dontcalib=%d\n", rec.dontcalib);
    for (int i = 0; i < 4; ++i) f.Printf("calreg%d=%x\n", i, rec.CalReg[i]);
}

// "wndwidth=" to "wndposy=": the main window as it stands while it shows the status dialog,
// else the values last read.
void WriteWindowKeys(SettingsOut& f)
{
    int32_t left = gShell.wndposx, top = gShell.wndposy, width = gShell.wndwidth, height = gShell.wndheight;
    if (gShell.hStatusDlg) MainWindowRect(&left, &top, &width, &height);
    f.Printf("wndwidth=%d\n", width);
    f.Printf("wndheight=%d\n", height);
    if (left > 0) {
        f.Printf("wndposx=%d\n", left);
        f.Printf("wndposy=%d\n", top);
    }
}

void WriteSystemKeys(SettingsOut& f)
{
    f.Printf("sysdef=%x\n", gDef.sysdef);
    if (gIni.showstarts == 0) f.Printf("showstarts=%d\n", gIni.showstarts);
}

// The sections of the spectra of a file of one module or of all modules.
bool WriteSpectrumSections(SettingsOut& f, int mode, int scope, int m, int system)
{
    const int devices = ModuleCount();
    for (int s = 0; s < BaseSpectra(); ++s) {
        const int module = s % devices;
        if (scope == ScopeModule && module != m) continue;
        if (system != 0 && gTav[module].sysnum != system) continue;
        // The reader passes over the section of an input the module does not have, and would
        // run its keys as commands: a settings file holds the module's own inputs only.
        if (mode == SettingsMode && s / devices >= gModule[module].tofnum) continue;
        f.Put(ChannelHead(s));
        if (mode != SettingsMode && !WriteReportHeader(f, s, mode)) return false;
        WriteChannelSection(f, mode, s);
        if (f.Failed()) return false;
    }
    for (int s = BaseSpectra(); s < kMaxSpectra; ++s) {
        if ((WrittenActive(s) & ActiveBits::KindMask) == KindNone) continue;
        f.Put(DerivedHead(s));
        if (mode != SettingsMode && !WriteCommentLines(f, s)) return false;
        WriteCalcSection(f, mode, s);
        if (f.Failed()) return false;
    }
    WriteConditions(f);
    return !f.Failed();
}

// A file of one spectrum: its module section has been written.
bool WriteOneSpectrum(SettingsOut& f, int mode, int s)
{
    if (s >= BaseSpectra()) {
        const uint32_t kind = WrittenActive(s) & ActiveBits::KindMask;
        if (kind == KindNone) return !f.Failed();
        if (kind == KindGetSVal) {
            const SpectrumTexts* t = SpecTexts(s);
            f.Printf("cmline1=%.*s\n", 59, t ? t->cmline[kCmlineName] : "");
        } else {
            f.Put(DerivedHead(s));
        }
        WriteCalcSection(f, mode, s);
        return !f.Failed();
    }
    f.Put(ChannelHead(s));
    const SpectrumTexts* t = SpecTexts(s);
    const char* datfile = t ? t->datfile : "";
    if (mode != SettingsMode) {
        if (!WriteReportHeader(f, s, mode)) return false;
        f.Printf(";datname=%.*s\n", 99, datfile);
    } else {
        f.Printf("datname=%.*s\n", 99, datfile);
    }
    WriteChannelSection(f, mode, s);
    return !f.Failed();
}

// Closes the file and gives it its name; a file that was not written whole is removed.
int FinishFile(SettingsOut& f)
{
    if (f.Failed()) {
        f.Discard();
        f.ReportFull();
        return -1;
    }
    if (f.Commit() != 0) return -1;
    SettingsLoadResult = 0;
    return 0;
}

} // namespace

int WriteSettingsFile(const char* name, int mode, int scope, int index, int system)
{
    if (!name) return -1;
    const int devices = ModuleCount();
    index = std::clamp(index, 0, kMaxSpectra - 1);
    const int m = index % devices;

    SettingsOut f;
    if (!f.Create(name)) {
        ReportCannotOpen(name);
        return -1;
    }

    if (system != 0) {
        if (index < devices)
            for (int module = 0; module < devices; ++module)
                if (gTav[module].sysnum == system) WriteModuleSection(f, module);
    } else {
        for (int module = 0; module < devices; ++module)
            if (scope == ScopeAll || module == m) WriteModuleSection(f, module);
    }
    WriteDataOptions(f);
    if (f.Failed()) return FinishFile(f);

    bool whole = true;
    if (scope == ScopeSpectrum) {
        whole = WriteOneSpectrum(f, mode, index);
    } else {
        if (mode == SettingsMode) {
            WriteWindowKeys(f);
            if (m == 0) WriteSystemKeys(f);
        }
        const int scalerModules = std::clamp<int32_t>(gShell.ScalerModuleCount, 0, kMaxModules);
        for (int module = 0; module < scalerModules && !f.Failed(); ++module) WriteScalerSection(f, module, mode);
        whole = !f.Failed() && WriteSpectrumSections(f, mode, scope, m, system);
    }
    if (whole && mode == ListHeaderMode) WriteListHeaderTail(f, m);
    return FinishFile(f);
}

uint32_t WrittenRange(int s)
{
    return s == gHeaderSetting.spectrum ? gHeaderSetting.range : gSetting[s].range;
}

uint32_t WrittenActive(int s)
{
    if (s == gHeaderSetting.spectrum) return gHeaderSetting.active;
    // A definition switched off because it spans two modules is kept as it was: read again, it
    // is switched off again with its message, and the file shows what to mend.
    return gSetting[s].active != 0 ? gSetting[s].active : SwitchedOffDefinition(s);
}

int WriteDisplayHeader(const char* name, int index, uint32_t range, uint32_t active)
{
    gHeaderSetting = HeaderSetting{std::clamp(index, 0, kMaxSpectra - 1), range, active};
    const int result = WriteSettingsFile(name, DataHeaderMode, ScopeSpectrum, index, 0);
    gHeaderSetting = HeaderSetting{};
    return result;
}

void WriteModuleSection(SettingsOut& f, int m)
{
    if (m < 0 || m >= kMaxModules) return;
    ModuleRecord& rec = gModuleRecord[m];
    const TAVSetting& t = gTav[m];
    const uint16_t firmware = rec.RegisterShadow[kFirmwareRegister];
    rec.FwMajor = static_cast<uint8_t>(firmware >> 8);
    rec.FwMinor = static_cast<uint8_t>(firmware & 0xFF);

    if (const char* word = ModelWord(rec.ModelType))
        f.Printf("[%s %c] %u FW %x.%02x SV %s \n", word, 'A' + m, rec.UnitNumber, rec.FwMajor, rec.FwMinor,
                 kServerVersion);
    f.Printf("range=%u\n", WrittenRange(m));
    f.Printf("periods=%u\n", t.periods);
    f.Printf("sweepmode=%x\n", t.sweepmode);
    PutNumber(f, "fstchan=", "%lg", t.fstchan);
    PutNumber(f, "holdafter=", "%lg", t.holdafter);
    if (t.sweepmode & SweepMode::TimeDiff) f.Printf("lstchan=%lld\n", static_cast<long long>(gModule[m].lstchan));
    if (firmware >= kFirmwareWithStreamStatus) f.Printf("streamstatus=%d\n", gIni.streamstatus);

    WriteDelayRegisters(f, rec);

    PutNumber(f, "swpreset=", "%-12.0lf", t.swpreset);
    f.Printf("prena=%x\n", t.prena);
    f.Printf("syncout=%x\n", t.syncout & 0xFFFFu);
    f.Printf("cycles=%d\n", t.cycles);
    f.Printf("sequences=%d\n", t.sequences);
    f.Printf("tagbits=%d\n", t.tagbits);
    for (int k = 0; k < 6; ++k) f.Printf("vdac%d=%x\n", k, t.vdac[k]);
    f.Printf("vdac6=%x\n", rec.Thresholds[6]);
    f.Printf("vdac7=%x\n", rec.Thresholds[7]);
    PutNumber(f, "timepreset=", "%-12.3lf", t.timepreset);
    // The digital I/O is the server's (module A's): every file carries module A's values,
    // since the reader gives them to module A.
    f.Printf("digio=%x\n", gTav[0].digio);
    f.Printf("digval=%d\n", static_cast<int32_t>(gTav[0].digval));

    if (gModule[m].PllValue != 0) gShell.ScalerTimebase[m] = kScalerTimebaseScale / PllValueToFreq(gModule[m].PllValue);

    if (rec.RtPreset != 0.0) {
        PutNumber(f, "rt_preset=", "%-12.0lf", rec.RtPreset);
        f.Printf("rt_presetena=%d\n", static_cast<int32_t>(rec.RtPresetEna));
    }
    if (rec.LtPreset != 0.0) {
        PutNumber(f, "lt_preset=", "%-12.0lf", rec.LtPreset);
        f.Printf("lt_presetena=%d\n", static_cast<int32_t>(rec.LtPresetEna));
    }
}

void WriteDataOptions(SettingsOut& f)
{
    f.Printf("autoinc=%-2d\n", gDat.autoinc);
    // The reader takes "savedata=" as hexadecimal.
    f.Printf("savedata=%-2x\n", gDat.savedata);
    PutFormat(f, "lumfmt=", gDat.lumfmt);
    f.Printf("sephead=%-2d\n", gDat.sephead);
    PutFormat(f, "fmt=", gDat.fmt);
    f.Printf("smoothpts=%-2d\n", gDat.smoothpts);
}

void WriteScalerSection(SettingsOut& f, int m, int mode)
{
    if (m < 0 || m >= kMaxModules) return;
    const int scalerModules = std::clamp<int32_t>(gShell.ScalerModuleCount, 0, kMaxModules);
    // The ratemeter's current scales and position go into the file.
    gShell.ScalerWindow = FindRatemeterWindow();
    if (gShell.ScalerWindow) {
        SendRatemeterCommand(gShell.ScalerWindow, ScalerReread);
        if (gRovud.GetScInfo)
            for (int k = 0; k < scalerModules; ++k) gRovud.GetScInfo(&gScInfo[k], k);
    }

    const ScSetting& sc = gScSetting[m];
    f.Printf("[SCALER %c]\n", 'A' + m);
    f.Printf("scratemeter=%d\n", static_cast<int32_t>(sc.scratemeter));
    f.Printf("sclog=%x\n", gIni.sclog);
    f.Printf("sclogrefresh=%d\n", gIni.sclogrefresh);
    // No settings key reads these two back in a settings file: as comments they are not run as
    // commands when the file is loaded again.
    f.Printf(";scalnum=%d\n", static_cast<int32_t>(sc.scalnum));
    const uint32_t words[] = {sc.sccontrl, sc.scpresetena, sc.sctimermode, sc.scpolarity, sc.scgowatch, sc.scstamp,
                              sc.scarm,    sc.scloadena,   sc.sccommongate, sc.scgateena, sc.scgatepol};
    static const char* const kKeys[] = {"sccontrl=",  "scpresetena=", "sctimermode=", "scpolarity=",
                                        "scgowatch=", "scstamp=",     "scarm=",       "scloadena=",
                                        "sccommongate=", "scgateena=", "scgatepol="};
    static_assert(std::size(kKeys) == std::size(words));
    for (size_t i = 0; i < std::size(words); ++i) f.Printf("%s%x\n", kKeys[i], words[i]);
    f.Printf(";scupdaterate=%d\n", static_cast<int32_t>(sc.scupdaterate));
    f.Printf("scpreset1=%llu\n", static_cast<unsigned long long>(sc.scpreset1));
    f.Printf("scpreset2=%llu\n", static_cast<unsigned long long>(sc.scpreset2));

    if (mode != SettingsMode) {
        if (mode == ListHeaderMode)
            for (int n = 0; n < 6; ++n) f.Printf("scoffset%d=%s\n", n + 1, ExactNumber("%.0lf", sc.scoffset[n]).c_str());
        f.Printf("scrtime=%s\n", ExactNumber("%.3lf", sc.scoffset[kScRtimeOffset]).c_str());
        const double start = gShell.scrtstart[m];
        std::tm date{};
        if (start / 1000.0 >= 1.0 && gWriterClock.ToLocal(static_cast<int64_t>(start / 1000.0), &date))
            f.Printf("scrtstart=%s\t; %s\n", ExactNumber("%.3lf", start).c_str(), LocalDateText(date).c_str());
        const ModuleRecord& rec = gModuleRecord[m];
        // Reports of the run: comments, so that loading the header runs nothing.
        f.Printf(";realtime=%.0lf\n", static_cast<double>(rec.RealTimeCount + rec.RealTimeOffset) * gShell.ScalerTimebase[m]);
        f.Printf(";livetime=%.0lf\n", static_cast<double>(rec.LiveTimeCount + rec.LiveTimeOffset) * gShell.ScalerTimebase[m]);
        const ScalerBlock* block = gShell.ScalerBlocks[m];
        const int counters = std::clamp<int>(static_cast<int32_t>(sc.scalnum), 0, kScalerCounters);
        for (int n = 1; n <= counters; ++n) {
            const double value = sc.scoffset[n - 1] + (block ? static_cast<double>(block->word[n - 1]) : 0.0);
            // Counters 7 and 8 have no name of their own.
            const char* label = n <= kScalerNames ? sc.scname[n - 1] : "";
            f.Printf("sc#%02d=%s \t; %.*s\n", n, ExactNumber("%.0lf", value).c_str(), 59, label);
        }
        return;
    }
    for (int n = 0; n < kScalerNames; ++n) f.Printf("scname%d=%.*s\n", n + 1, 59, sc.scname[n]);
    const ScInfo& info = gScInfo[m];
    for (int h = 0; h < 6; ++h) f.Printf("scrmax%x=%s\n", h, ExactNumber("%-10.0lf", info.scrmax[h]).c_str());
    for (int h = 0; h < 4; ++h) f.Printf("scrbar%x=%d\n", h, info.scrbar[h]);
    // The ratemeter has one window: its position is module A's.
    f.Printf("scwindowx=%d\n", gScInfo[0].scwindowx);
    f.Printf("scwindowy=%d\n", gScInfo[0].scwindowy);
}

void WriteListHeaderTail(SettingsOut& f, int m)
{
    if (m < 0 || m >= kMaxModules) return;
    const ModuleRecord& rec = gModuleRecord[m];
    if (const char* word = ModelWord(rec.ModelType))
        f.Printf(";%s #%u Sversion=%s Fversion=%x.%02x\n", word, gTav[m].unitnumber, kServerVersion, rec.FwMajor,
                 rec.FwMinor);
    LayoutText layout;
    ListHeaderText(rec.time_patch, gModule[m].speed, &layout);
    for (int i = 0; i < layout.count; ++i) f.Printf("%s\n", layout.line[i]);
}
