// Names of data, LUM and list files: run numbers and extensions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SettingsRecords.h"

// The run number that MakeAutoIncName last read (and raised).
extern int32_t RunNumber;
// Set when a LUM name was raised with auto-increment on; further raises of LUM names do
// nothing until a system starts or a LUM save ends.
extern uint32_t LumIncDone;
// Set when a name given to MakeAutoIncName names a settings or control file (".set", ".ctl").
extern uint32_t NameIsSettingsFile;
// The file part of the name of the file being loaded.
extern char SettingsShortName[256];
// The LUM name to put back after a settings or control file ran through the LUM name field
// of the Data Operations dialog, and the request to do so (LumSetAside, LumRestoreAtEnd).
extern char SavedLumName[256];
extern uint32_t LumRestorePending;
// LumRestorePending: 0 nothing set aside; LumSetAside the dialog set the name aside and posted
// the load (155); LumRestoreAtEnd that load's reading runs, or waits for a run or a command
// file, and the name comes back when it has ended.
inline constexpr uint32_t LumSetAside = 1;
inline constexpr uint32_t LumRestoreAtEnd = 2;

// Rewrites `name` (a buffer of `size` bytes, 100 or 256) in place. mode 1 raises the run
// number, 0 recomposes, -1 renews only the extension; kind 1 is a LUM name, 0 a spectrum's.
void MakeAutoIncName(char* name, int mode, int kind, const DatSetting& setting, int size);
// Puts the system letter ("A", "B", "C") before the run number of a name without extension
// (a buffer of 1024 bytes); returns the run number found. The run number stays: printed with
// at least three digits with auto-increment on, as typed with it off (TEST005: TESTA005).
int InsertSystemLetter(char* name, const char* letter);
// Removes the last occurrence of `letter` before the extension; 1 when one was removed.
int RemoveModuleLetter(char* name, char letter);
void SetSettingsShortName(const char* name);
// The file part of a path (after its last '\\', '/' or ':'), and the path cut before the '.'
// that begins its file part's extension (a name without one stays whole).
const char* FilePart(const char* name);
void CutExtension(char* name);
// The saved LUM name back in the data setting, published; nothing pending afterwards.
void RestoreLumFileName();
