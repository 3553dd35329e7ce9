// The settings writer: every text the server writes in the settings syntax (settings files,
// the headers of spectrum data files and LUM files, and the headers of list files), and the
// control files of a spectrum's shaped ROIs. The settings reader takes back what it writes.
#pragma once

#include <cstdint>
#include <string>

#include "ReportBlock.h"

class SettingsOut;

// What a file holds: one spectrum, the spectra of one module, or all spectra.
enum WriterScope {
    ScopeSpectrum = 0,
    ScopeModule = 1,
    ScopeAll = 2,
};

// The server version that module heads and list files state.
inline constexpr char kServerVersion[] = "1.235";

// Writes a file anew in `mode` (HeaderMode) and `scope`. `index` is a spectrum; its module
// (index modulo the number of modules) is the module of scope 1. `system` 0 means all modules,
// 1..4 only the modules of that system. 0 written; -1 when the file could not be created or
// written whole ("Cannot open file %s" or "Disk Full!" has then been shown, and an older file
// of that name is left as it was).
int WriteSettingsFile(const char* name, int mode, int scope, int index, int system);

// The data header of values that are not the spectrum's own (a display of the display program
// saved under spectrum `index`'s name): the header of one spectrum as WriteSettingsFile writes
// it, with `range` and `active` in place of the spectrum's values, which stay as they are.
int WriteDisplayHeader(const char* name, int index, uint32_t range, uint32_t active);
// The range and active word that the file being written gives spectrum s.
uint32_t WrittenRange(int spectrum);
uint32_t WrittenActive(int spectrum);

// The sections. They write through `file` and stop writing after its first failure.
void WriteModuleSection(SettingsOut& file, int module);
void WriteDataOptions(SettingsOut& file);
void WriteScalerSection(SettingsOut& file, int module, int mode);
void WriteChannelSection(SettingsOut& file, int mode, int spectrum);
void WriteCalcSection(SettingsOut& file, int mode, int spectrum);
void WriteProiLines(SettingsOut& file, int spectrum);
void WriteConditions(SettingsOut& file);
// The end of a list-file header: the module line, the word format ("time_patch=", its layout
// lines) and "[DATA]".
void WriteListHeaderTail(SettingsOut& file, int module);

// Section heads with their line feed: "[CHN%d]" (one module) or "[CHN%c%d]" of a base
// spectrum; the head of a derived spectrum by its kind with its name ("" for no kind).
std::string ChannelHead(int spectrum);
std::string DerivedHead(int spectrum);

// Writes the shaped ROIs of spectrum `spectrum` into a control file that the user names
// ("PROI.CTL" offered).
void SaveProiFile(int spectrum);

// The result of the last settings-file load at start-up (0 read, 1 file missing); every file
// the writer finishes sets it to 0.
extern int32_t SettingsLoadResult;
