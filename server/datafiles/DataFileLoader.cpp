// Loading, adding and subtracting spectrum data files and LUM files, and running settings or
// control files named where a data file is expected. The header of a data file is data: its
// settings are applied, but no line of it is ever run as a command.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Calibration.h"
#include "DataBlocks.h"
#include "DataFiles.h"
#include "Dialogs.h"
#include "Evaluation.h"
#include "Conditions.h"
#include "FileCalls.h"
#include "FileNames.h"
#include "Notify.h"
#include "ProiLib.h"
#include "RunControl.h"
#include "SettingValues.h"
#include "Settings.h"
#include "SettingsLoader.h"
#include "SettingsReader.h"
#include "Shell.h"
#include "ShellState.h"
#include "StatusDialog.h"
#include "SpectrumMemory.h"
#include "SystemDefinition.h"
#include "WholeDataFile.h"

StatusData StatusBackup[kMaxSpectra];

namespace {

constexpr int kMessageMs = 3000;
constexpr int kNoMemoryMs = 2000;
constexpr int kLumKind = 1;
constexpr int kNameBytes = 256;
constexpr uint32_t kLoadingSettings = 1u << 0; // AutomationState bit while a settings file runs

int BaseSpectra()
{
    return std::clamp(gDef.nbase, 0, kMaxSpectra);
}

bool Calibrated(int op)
{
    return op == 2 || op == -2;
}

bool TextFormat(int format)
{
    return format == FormatAscii || format == FormatCsv || format == Format2D;
}

// The system of module m by the system word.
int SystemOfModule(int m)
{
    return static_cast<int>((gDef.sysdef >> (2 * m)) & 3u) + 1;
}

void AppendText(char* name, size_t size, const char* text)
{
    const size_t n = std::strlen(name);
    if (n < size) CopyText(name + n, size - n, text);
}

// The counts sections of the base spectra before a load. A spectrum whose section the load made
// anew (another range, or re-created) and whose data the file did not carry holds no counts
// now: its sums and maximum are published again, so that nothing shows or saves the old ones.
class SectionViews {
public:
    SectionViews()
    {
        for (int k = 0; k < kMaxSpectra; ++k) {
            view_[k] = SpecCounts(k);
            channels_[k] = view_[k] ? gSections.MappedChannels[k] : 0;
        }
    }
    void PublishRemade() const
    {
        for (int k = 0; k < BaseSpectra(); ++k) {
            const uint32_t* now = SpecCounts(k);
            if (now && (now != view_[k] || gSections.MappedChannels[k] != channels_[k])) UpdateSpectrumStatus(k);
        }
    }

private:
    const uint32_t* view_[kMaxSpectra];
    uint64_t channels_[kMaxSpectra];
};

// Clearing before a LUM file replaces or changes the spectra of module r.
void ClearForLumFile(int r, int op)
{
    if (gProi.DeleteAllProis) gProi.DeleteAllProis();
    ResetModuleSpectra(r);
    ClearConditions();
    if (op != 0) return;
    if (ModuleCount() == 1 || gDef.nsystems < 2) {
        ClearCalcSpectra(0);
        EraseSystemSpectra(SystemOfModule(r));
        CommentHistory[0] = '\0';
        for (SettingData& d : gSetting) d = SettingData{};
        std::fill(std::begin(gSections.MappedRange), std::end(gSections.MappedRange), 0u);
        gDef.nused = gDef.nbase;
    }
}

// The live calibrations of every spectrum before a calibrated add or subtract of a file, so
// that each spectrum of a LUM file maps the file's channels onto its own calibration and keeps
// it afterwards.
struct LiveCalibrations {
    CalibRecord record[kMaxSpectra];
    void Take()
    {
        for (int s = 0; s < kMaxSpectra; ++s) record[s] = TakeCalibration(s);
    }
};

// The spectra's counts before a re-layout. A file added or subtracted may bring other ranges in
// its header, and a counts section that gets another size is created anew, empty: the live
// counts are put back into it, so that an add or subtract never loses them.
class KeptCounts {
public:
    // Copies the counts of every mapped spectrum; false when there is no memory for them.
    bool Take()
    {
        try {
            for (int s = 0; s < kMaxSpectra; ++s) {
                const uint32_t* view = SpecCountsToRead(s);
                const uint64_t n = view ? gSections.MappedChannels[s] : 0;
                kept_[s].counts.assign(view, view + n);
            }
        } catch (const std::bad_alloc&) {
            for (Kept& k : kept_) k = Kept{};
            return false;
        }
        return true;
    }
    // Every spectrum gets its kept counts back as far as both reach, and channels beyond them
    // from an older copy when one is given. Also a section of the old address and size may
    // have been made anew on the way (a re-layout that changes a size and then changes it
    // back), so every one is written.
    void PutBack(const KeptCounts* older = nullptr) const
    {
        for (int s = 0; s < kMaxSpectra; ++s) {
            const Kept& k = kept_[s];
            uint32_t* now = SpecCounts(s);
            const uint64_t n = now ? gSections.MappedChannels[s] : 0;
            if (!now) continue;
            const uint64_t own = std::min<uint64_t>(n, k.counts.size());
            std::copy_n(k.counts.begin(), own, now);
            if (!older) continue;
            const std::vector<uint32_t>& before = older->kept_[s].counts;
            for (uint64_t i = own; i < std::min<uint64_t>(n, before.size()); ++i) now[i] = before[i];
        }
    }

private:
    struct Kept {
        std::vector<uint32_t> counts;
    };
    Kept kept_[kMaxSpectra];
};

// The run values of a loaded base spectrum, combined with those before when `op` adds or
// subtracts, published. A module's first spectrum holds the module's real time and sweeps: they
// become the module's run bases, from which the status update computes them, so that the
// file's values are what is shown, saved and continued.
void PublishLoadedStatus(int s, int op)
{
    if (op != 0) AddStatusValues(s, op);
    if (s >= 0 && s < ModuleCount()) {
        gRun.AccumRealTime[s] = gStatus[s].realtime;
        gRun.SweepBase[s] = gStatus[s].sweeps;
    }
    UpdateSpectrumStatus(s);
}

// A settings or control file read to its end, not waiting for a run or a command file: the
// loading flag goes, and the LUM name that the Data Operations dialog set aside for this load
// comes back.
void SettingsReadingEnded()
{
    gShell.AutomationState.fetch_and(~kLoadingSettings, std::memory_order_relaxed);
    if (LumRestorePending == LumRestoreAtEnd) {
        RestoreLumFileName();
        // The status dialog shows the LUM name: the one put back, not the file's last one.
        if (gShell.hStatusDlg) EnableStatusControls(gShell.hStatusDlg, 0);
    }
}

} // namespace

void SaveStatusTable()
{
    std::copy(std::begin(gStatus), std::end(gStatus), std::begin(StatusBackup));
}

void AddStatusValues(int s, int sign)
{
    if (!IsSpectrum(s) || sign == 0) return;
    StatusData& st = gStatus[s];
    const StatusData& before = StatusBackup[s];
    double StatusData::*const fields[] = {&StatusData::realtime, &StatusData::fifofull, &StatusData::sweeps,
                                          &StatusData::starts};
    for (double StatusData::*field : fields)
        st.*field = sign > 0 ? st.*field + before.*field : before.*field - st.*field;
}

namespace {

// The name of the file to load: a LUM file's from the data settings, a spectrum's from its
// texts; a data file's (not a settings file's) without its extension, and then with the
// extension of its header.
void LoadName(char (&name)[kNameBytes], int s, int settingsFile, int kind)
{
    if (kind == kLumKind) {
        CopyText(name, sizeof name, gDat.lumname);
    } else {
        const SpectrumTexts* texts = SpecTexts(s);
        CopyText(name, sizeof name, texts ? texts->datfile : "");
    }
    if (!settingsFile) CutExtension(name);
}

void AppendHeaderExtension(char (&name)[kNameBytes], int kind)
{
    AppendText(name, sizeof name, kind == kLumKind ? ".lum" : ".qd");
}

// The whole file read before anything is cleared or applied: a file that is not there, or that
// cannot be read as a whole, is refused with the message that names it and says what is wrong,
// and nothing else changes.
WholeDataFile ReadLoadFile(int s, int op, int kind)
{
    char name[kNameBytes];
    LoadName(name, s, 0, kind);
    AppendHeaderExtension(name, kind);
    WholeDataFile check = ReadWholeDataFile(DataFileRequest{name, s, op, kind});
    if (!check.whole) {
        MainWindowToFront();
        ServerMessageBox(check.message.c_str(), kMbOk);
    } else if (!check.question.empty()) {
        MainWindowToFront();
        check.whole = ServerMessageBox(check.question.c_str(), kMbYesNo) == kIdYes;
    }
    return check;
}

// The name of the file to load, and for a data file (not a settings file) what it replaces
// cleared; a LUM file names the module that `s` and `r` then stand for.
void PrepareLoadName(char (&name)[kNameBytes], int& s, int& r, int settingsFile, int op, int kind)
{
    LoadName(name, s, settingsFile, kind);
    if (!settingsFile) {
        SetSettingsShortName(name);
        AppendHeaderExtension(name, kind);
    }
    if (kind == kLumKind) {
        r = s = FindSettingsModule(name);
        if (!settingsFile) ClearForLumFile(r, op);
    } else if (!settingsFile && gProi.DeleteDspProis) {
        gProi.DeleteDspProis(s);
    }
}

// The blocks of the file, as the reading of the whole file took them, each into its spectrum,
// each published. The spectrum of the last block.
int ApplyDataBlocks(const std::vector<DataBlock>& blocks, int s, int r, int op, int format, int64_t rowLength,
                    const LiveCalibrations* live)
{
    for (const DataBlock& block : blocks) {
        s = block.spectrum;
        if (!IsSpectrum(s)) continue;
        int blockOp = op;
        if (Calibrated(op) && !(gSetting[s].caluse & 1)) blockOp = op / 2;
        if (live) SetSavedCalibration(live->record[s]);
        if (TextFormat(format) || format == FormatBinary) ApplyDataBlock(block, blockOp, format, rowLength, r);
        if ((blockOp == 1 || blockOp == -1) && TextFormat(format)) gSetting[s].caluse &= ~1;
        if (live) RestoreCalibration(s);
        if (s < BaseSpectra()) PublishLoadedStatus(s, blockOp);
    }
    return s;
}

// The header's file for the settings reader (null: a suspended settings file goes on where it
// stopped), the spectrum's definition cleared before a data file's header is read.
const char* PrepareHeader(const char* name, int s, int settingsFile, int op)
{
    if (settingsFile) {
        gShell.AutomationState.fetch_or(kLoadingSettings, std::memory_order_relaxed);
        if (gReader.SuspendCode == 1) return nullptr;
        CopyText(gReader.SuspendFile, sizeof gReader.SuspendFile, name);
        return name;
    }
    ClearSpectrumDefinition(s);
    if (op == 0) MakeDataShortName(s);
    else SaveStatusTable();
    return name;
}

// The settings just read shown in the open dialogs and published to the clients.
void PublishReadSettings()
{
    RefreshOpenSettingsDialogs();
    for (int k = 0; k < std::clamp(gDef.nused, 0, kMaxSpectra); ++k) StoreSpectrumSetting(k);
}

// After a calibrated add or subtract every spectrum has its own range again: the sections
// follow, keeping what the add or subtract left and, beyond the file's channels, the counts from
// before (`kept`).
void LayOutCalibratedAgain(int s, const KeptCounts* kept)
{
    RestoreCalibration(s);
    KeptCounts sums;
    const bool keep = sums.Take();
    LayOutSpectra();
    if (keep) sums.PutBack(kept);
}

} // namespace

bool LoadSpectrumData(int index, int settingsFile, int op, int kind)
{
    // The readout threads write the spectra and read their settings: no load or add while a
    // module acquires.
    if (!settingsFile && AnyModuleBusy()) {
        ShowWaitInfo(kMessageMs, "Measurement is running! Please stop first!");
        return false;
    }
    int s = std::clamp(index, 0, kMaxSpectra - 1);
    gReader.LoadKind = kind;
    WholeDataFile checked;
    if (!settingsFile && !(checked = ReadLoadFile(s, op, kind)).whole) return false;
    int r = s % ModuleCount();

    // A header asking for a layout that cannot be made changes nothing.
    const std::unique_ptr<LayoutSettings> before = LayoutSettings::Take();
    if (!before) {
        ShowWaitInfo(kNoMemoryMs, "No memory");
        return false;
    }
    // An add or subtract keeps the live counts through the re-layout below.
    std::unique_ptr<KeptCounts> kept;
    if (!settingsFile && op != 0) {
        kept.reset(new (std::nothrow) KeptCounts);
        if (!kept || !kept->Take()) {
            ShowWaitInfo(kNoMemoryMs, "No memory");
            return false;
        }
    }

    char name[kNameBytes];
    PrepareLoadName(name, s, r, settingsFile, op, kind);

    const char* headerName = PrepareHeader(name, s, settingsFile, op);
    NameIsSettingsFile = 0;
    auto live = Calibrated(op) ? std::make_unique<LiveCalibrations>() : nullptr;
    if (live) {
        live->Take();
        SaveCalibration(s);
    }

    gReader.DataBlockPos = -1;
    gReader.DataLoadOp = op;
    const bool headerRead =
        LoadSettingsFile(headerName, s, settingsFile ? LoadRunsCommands : LoadDataHeader) == 0;
    gReader.DataLoadOp = 0;
    // A settings file refused as a whole (a line whose value its key does not take) or not read
    // changes nothing.
    if (settingsFile && !headerRead) {
        if (gReader.SuspendCode == 0) SettingsReadingEnded();
        return false;
    }
    if (headerRead) PublishReadSettings();
    // Where the data are, and in which format, as the reading of the whole file found them.
    const bool combined = checked.combined;
    const int32_t savedSephead = gDat.sephead;
    if (!settingsFile && !combined) gDat.sephead = 1;

    if (kind != kLumKind && gSetting[s].active == 0) gSetting[s].active = 7;
    if (!LayoutFitsOrRestore(*before)) {
        gDat.sephead = savedSephead;
        if (live) RestoreCalibration(s);
        if (headerRead) PublishReadSettings();
        if (settingsFile && gReader.SuspendCode == 0) SettingsReadingEnded();
        return false;
    }
    const SectionViews sectionsBefore;
    LayOutSpectra();
    if (kept) kept->PutBack();
    const int format = checked.format;
    int64_t rowLength = static_cast<int64_t>(gSections.SpecChannels[r]);

    if (checked.blocks.empty() && s < BaseSpectra()) PublishLoadedStatus(s, op);
    s = ApplyDataBlocks(checked.blocks, s, r, op, format, rowLength, live.get());
    checked.blocks.clear();
    gDat.sephead = savedSephead;

    if (live) LayOutCalibratedAgain(s, kept.get());
    sectionsBefore.PublishRemade();
    PostLayoutStatus();
    if (settingsFile && gReader.SuspendCode == 0) SettingsReadingEnded();
    return true;
}
