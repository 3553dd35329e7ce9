// Saving spectrum data files: one spectrum's ".qd" file (its data in it or beside it), a LUM file
// of all spectra of a system, or the values of a display of the display program. The header is
// the settings writer's data header; the data blocks follow it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DataBlocks.h"
#include "ShellState.h"
#include "UniqueFile.h"
#include "WriterFile.h"
#include "DataFiles.h"
#include "DataLib.h"
#include "FileNames.h"
#include "Notify.h"
#include "SettingValues.h"
#include "Settings.h"
#include "SettingsWriter.h"
#include "Shell.h"
#include "SettingsLoader.h"
#include "SpectrumMemory.h"
#include "WriterFile.h"

namespace {

constexpr int kLumMode = 1;
constexpr int kDisplayMode = 100;
constexpr int kNameBytes = 1024;          // room for the system letter and the extension
constexpr int kDatfileBytes = sizeof(SpectrumTexts::datfile);
constexpr int kLumnameBytes = sizeof(DatSetting::lumname);
constexpr uint32_t kDisplayKind = KindGetSVal; // the active word of a display's values

void Append(char* name, size_t size, const char* text)
{
    const size_t n = std::strlen(name);
    if (n < size) CopyText(name + n, size - n, text);
}

void ReportDataDiskFull()
{
    MainWindowToFront();
    ServerMessageBox("Disk full!", kMbOk);
}

// The overwrite question; true when the file may be written.
bool MayWrite(const char* name)
{
    if (gDat.autoinc || gShell.AutomationState.load(std::memory_order_relaxed) != 0 || OnStopActive() || gIni.nomessages)
        return true;
    if (!OpenFile(name, "rb")) return true;
    char text[kNameBytes + 32];
    std::snprintf(text, sizeof text, "Overwrite existing File %s?", name);
    MainWindowToFront();
    return ServerMessageBox(text, kMbYesNo) == kIdYes;
}

// The blocks of a file of `system` (a LUM file) or of spectrum `first` alone, by the layout's
// rule that a load of the file expects them by.
std::vector<PlannedBlock> FileBlocks(int first, int system, bool lum)
{
    return DataFileBlocks(gSetting, gTav, gDef.nused, system, first, lum);
}

// Whether a spectrum of a LUM file of `system` is active but has no counts section yet.
bool LayoutPending(int system)
{
    for (const PlannedBlock& b : FileBlocks(0, system, true))
        if (!SpecCounts(b.spectrum)) return true;
    return false;
}

// Text appended to the header file in text mode; false when it could not be opened or written.
bool AppendHead(const char* name, const std::string& head)
{
    WriterFileHandle f(gWriterFile.Open(name, "a"));
    if (!f) {
        ReportCannotOpen(name);
        return false;
    }
    const bool written = gWriterFile.Write(head.data(), head.size(), f.get()) == head.size();
    const bool closed = f.Close();
    if (!written || !closed) ReportDataDiskFull();
    return written && closed;
}

// The values of one block into the data file; false when the save must end (the message has
// been shown).
bool WriteValues(const char* name, bool combined, int format, const BlockSource& source)
{
    const bool binary = format == FormatBinary;
    if (!binary && format != FormatAscii && format != FormatCsv && format != Format2D) return true;
    if (source.count == 0) return true;
    WriterFileHandle f(gWriterFile.Open(name, binary ? (combined ? "ab" : "wb") : (combined ? "a" : "w")));
    if (!f) {
        ReportCannotOpen(name);
        return false;
    }
    int ok;
    if (!binary) ok = WriteTextBlock(source, format, f.get());
    else if (source.display >= 0) ok = WriteSValBlocks(source.display, static_cast<int>(source.count), f.get());
    else ok = WriteSpectrumBlocks(source.spectrum, 0, source.count, f.get());
    const bool closed = f.Close();
    if (ok && closed) return true;
    ReportDataDiskFull();
    return false;
}

} // namespace


void SaveSpectrumData(int index, int mode, int system)
{
    if (!IsSpectrum(index)) return;
    const bool lum = mode == kLumMode;
    const bool display = mode >= kDisplayMode;
    const int n = mode - kDisplayMode;
    const int r = index % ModuleCount();
    const bool combined = lum || gDat.sephead == 0;

    char name[kNameBytes];
    int format;
    if (lum) {
        index = 0;
        format = gDat.lumfmt;
        MakeAutoIncName(gDat.lumname, 0, 1, gDat, kLumnameBytes);
        CopyText(name, sizeof name, gDat.lumname);
    } else {
        format = gDat.fmt;
        SpectrumTexts* texts = SpecTexts(index);
        if (!texts) return;
        MakeAutoIncName(texts->datfile, 0, 0, gDat, kDatfileBytes);
        CopyText(name, sizeof name, texts->datfile);
    }
    CutExtension(name);
    if (lum) {
        // Every system its own letter: without one, system 4's save would take the name of a
        // save of all systems with the same run number, and one would overwrite the other.
        static const char* const kLetters[] = {"A", "B", "C", "D"};
        if (system >= 1 && system <= 4) InsertSystemLetter(name, kLetters[system - 1]);
        Append(name, sizeof name, ".lum");
    } else {
        Append(name, sizeof name, ".qd");
    }

    if (!MayWrite(name)) return;
    // Settings read since the last layout (a control file that defines derived spectra and then
    // saves) are laid out first, so that every spectrum the header describes has its counts.
    if (lum && LayoutPending(system)) {
        LayOutSpectra();
        PostLayoutStatus();
    }

    int count = 0;
    if (display) {
        if (!gRovud.GetSVal || gRovud.GetSVal(n, -2) == 0) return;
        count = std::max(gRovud.GetSVal(n, -1), 0);
    }

    // The header; a header that could not be written whole ends the save (the writer has said
    // why), so that no data are appended to an older file of that name.
    const int header = lum ? WriteSettingsFile(name, DataHeaderMode, ScopeAll, r, system)
                           : display ? WriteDisplayHeader(name, index, static_cast<uint32_t>(count), kDisplayKind)
                                     : WriteSettingsFile(name, DataHeaderMode, ScopeSpectrum, index, system);
    if (header != 0) {
        if (lum) LumIncDone = 0;
        return;
    }

    char dataName[kNameBytes];
    CopyText(dataName, sizeof dataName, name);
    if (!combined) MakeAutoIncName(dataName, 0, display ? 0 : mode, gDat, kLumnameBytes);

    // A reader lays 2-D cells out by the sweep mode of the file's first module.
    int refModule = r;
    if (lum) {
        refModule = 0;
        for (int m = ModuleCount() - 1; m >= 0; --m)
            if (system == 0 || gTav[m].sysnum == system) refModule = m;
    }
    for (const PlannedBlock& block : FileBlocks(index, system, lum)) {
        const int s = block.spectrum;
        const uint64_t channels = SpecCounts(s) ? gSections.MappedChannels[s] : 0;
        const BlockSource source{s, display ? n : -1, display ? static_cast<uint64_t>(count) : channels, refModule};
        if (combined && !AppendHead(name, DataBlockHead(s, source.count))) break;
        if (!WriteValues(combined ? name : dataName, combined, format, source)) break;
    }
    if (lum) LumIncDone = 0;
}
