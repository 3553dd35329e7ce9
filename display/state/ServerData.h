// The display program's side of the server connection: the mapped views of the server's
// per-spectrum sections with their real sizes, and the program's copies of the server's
// records. Drawing and analysis read spectrum data only through these views.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DisplayHandles.h"
#include "Rovud.h"
#include "SettingsRecords.h"
#include "SpectrumSections.h"

inline constexpr int kModuleRecords = 6;   // TAVSetting copies (modules 0..5)
inline constexpr size_t kQD4SettingBytes = 112;

// The definition record as the display program reads it (37 words).
struct DefDataCompact {
    int32_t baseSpectra;      // base (input) spectra; also the number of status records
    int32_t spectraInUse;
    int32_t systemCount;
    int32_t reserved;
    uint32_t systemWord;      // 2 bits per module: its system - 1
    uint32_t activeWords[16]; // spectra 0..15
    uint32_t systemNumbers[16];
};
static_assert(sizeof(DefDataCompact) == 37 * 4);

// The bytes each view really holds (VirtualQuery), so that no channel count taken from a record
// can reach past a section that is smaller than the records say.
struct SectionBytes {
    size_t counts;
    size_t roi;
    size_t text;
    size_t values;
};

struct ServerConnection {
    int32_t connected;          // 1 after a connection that found at least one spectrum
    int32_t namedRoisPresent;   // an ROI-name section was mapped
    SpectrumViews views[kMaxSpectra];
    SectionBytes bytes[kMaxSpectra];
    void* roiNameViews[kMaxSpectra];
    KernelHandle roiNameMaps[kMaxSpectra];
    size_t roiNameBytes[kMaxSpectra];
    KernelHandle scopeSemaphores[kMaxSpectra]; // NUBIS family only
    uint32_t nextWindowStyle;   // window style of the next display window, cleared when used
    int32_t statusRecords;      // baseSpectra of the last connection
    // The program's copies of the server's records.
    SettingData settings[kMaxSpectra];
    StatusData status[kMaxSpectra + 1];  // families 0 and 1: record 0 is the system record
    TAVSetting tav[kModuleRecords];
    uint8_t qd4[kModuleRecords][kQD4SettingBytes];
    MStatusData mstatus[kModuleRecords];
    DatSetting dat;
    ReplaySetting replay;
    CDefDataClient cdef;
    DefData def;
    DefDataCompact compact;
};

extern ServerConnection gServer;

// Words 0..4, the first 16 active words (5..20) and the first 16 system numbers (61..76).
void CopyDefDataCompact(DefDataCompact* compact, const DefData* full);

// Channels of spectrum s's counts view (0 without one).
int64_t MappedChannels(int spectrum);
// The count at a channel of spectrum s's view; 0 outside the view or without one.
uint32_t CountAt(int spectrum, int64_t channel);
// Spectrum s's text, values and ROI views; null for an index outside the records, a view that
// is not mapped, or a section smaller than its record (a section mapped in part is never read).
SpectrumTexts* TextsOf(int spectrum);
double* ValuesOf(int spectrum);  // kValueSectionBytes
RoiPairs* RoisOf(int spectrum);
// Spectrum s's ROI names ("KORV_RN_%d"); null for an index outside the records, when the server
// keeps no names, or a section smaller than its record.
RoiNames* RoiNamesOf(int spectrum);
// Slot `slot` (a SpectrumValue index) of spectrum s's values view; 0 for an index outside the
// records or the section, or a view that is not mapped. Only the slot read must lie in the
// mapped section.
double ValueAt(int spectrum, int slot);
// The spectrum's x dimension from its setting copy (0 outside 0..63).
int32_t SettingXdim(int spectrum);
// The spectrum's range (channel count) from its setting copy.
int32_t SettingRange(int spectrum);

// Numbers kept within the records' tables: base spectra (0..64) and modules (0..6, the module
// records of the copies; the KORV family reads at most 4).
int32_t ClampedBaseSpectra();
int32_t ClampedModules();

// Module of spectrum s and its index within the module (-1 for spectra below the base slots):
// spectra below the CDefData base slots are interleaved over the modules, later ones form
// blocks of the per-module further-spectra counts, module 0's first.
int SpectrumModule(int spectrum);
int SpectrumInModule(int spectrum);
