// Spectrum data files (".qd", with the data in the file or beside it) and LUM files (".lum", all
// spectra of a system): saving, loading, adding and subtracting, and the comment lines that keep
// where a spectrum's data came from. User-interface thread only.
#pragma once

#include <cstdint>

#include "SettingsRecords.h"

// Writes the data file of spectrum `index` (any mode but those below), a LUM file of all spectra
// of `system` (mode 1; system 0 all systems), or the values of display (mode - 100) of the display
// program under spectrum `index`'s name (mode 100 or more). Reports its own failures.
void SaveSpectrumData(int index, int mode, int system);

// Loads the data file of spectrum `index` (kind other than 1) or the LUM file (kind 1) into the
// spectra, or adds (op 1, 2 through the calibrations) or subtracts it (op -1, -2); with
// `settingsFile` nonzero runs, or resumes, the settings or control file of that name instead.
// Broadcasts "KORVStatus" 162 at its end. Reports its own failures. A data file is read as a
// whole before anything changes, and taken only as the writer writes it: a file that is not there
// ("File %s not found!"), or that cannot be read whole (empty, no data file, cut in its header or
// its data, a block with more or fewer values than its head or its spectrum's range, a value
// that is no count, a block head that names no spectrum, no block of a spectrum the header says
// was written, a separate header without its data file, the file of a one-module server in a
// server of more) changes nothing but the message that names it and what is wrong. A load of
// one input's file that lays its module out with another range asks first when the module's
// other inputs hold counts. False when it did nothing so: refused as above, not confirmed, while
// a module acquires, for want of memory, or for a header asking for a layout that cannot be made.
bool LoadSpectrumData(int index, int settingsFile, int op, int kind);

// The status records before an add or subtract, and the combination of four of their values with
// those the file's header brought (sign > 0 added, < 0 subtracted from the values before).
extern StatusData StatusBackup[kMaxSpectra];
void SaveStatusTable();
void AddStatusValues(int spectrum, int sign);

// The history of loaded, added and subtracted files ("run7+run8-bkg") and the short name of the
// last loaded data file.
extern char CommentHistory[256];
extern char DataShortName[256];
// Puts the history, with the file just added (sign >= 1) or subtracted, into comment lines 9 to
// 11 of the spectrum.
void SplitComment(int spectrum, int sign);
// The short name of spectrum `spectrum`'s data file (at most 19 characters), or of the LUM name
// (-1), without folder and extension.
void MakeDataShortName(int spectrum);
