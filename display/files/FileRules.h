// The rules of the file commands: the filter tables of the open and save dialogs, the file kind
// of a data file that the server is asked to load, the name and filter proposed by Save As, and
// the texts of the calibration and ROI control files. Standard C++; the dialogs and the requests
// are in FileCommands_win.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FieldText.h"
#include "SettingsRecords.h"
#include "SpectrumSections.h"

inline constexpr size_t kFileNameBytes = 256; // 255 characters

// FCMDS: the command texts of F1 to F12, at most 38 characters each (FieldText.h).
inline constexpr int kFcmdsFirstEdit = 1213;
std::vector<FieldRule> FcmdsFields();

// A dialog code c names filter group c / 10 and its filter c % 10 + 1.
inline constexpr int FilterGroupOf(int code) { return code / 10; }
inline constexpr int FilterIndexOf(int code) { return code % 10 + 1; }

// Whether the family's dialogs take the second filter table. The KORV family takes it too: its
// server knows the data formats 0..3 of that table (ASCII, binary, CSV, two-dimensional ASCII)
// and none of the first table's others.
bool UsesSecondFilterTable(int family, bool openDialog);

// The filters of a group as OPENFILENAME wants them: "text\0pattern\0" .. and a closing "\0";
// empty for a group outside 0..9.
std::string FilterString(int code, int family, bool openDialog);

// What LoadDataFile asks of the server for a chosen file.
struct DataFileRequest {
    int32_t kind;        // 0 spectrum file added, 1 LUM or control file, 2 spectrum file
    int32_t spectrum;    // the spectrum argument of LoadData / AddData
    int32_t fmt;         // the data format to store, -1 unchanged
    bool baseName;       // the name goes into the base name (kind 1), else into the data file name
    bool controlFile;    // a control or settings file: the base name is restored on status 162
};
DataFileRequest ClassifyDataFile(const char* name, bool add, int family, int spectrum, int spectraInUse);

// The extension of a file name: from its last "." after the last path separator, "" without one.
const char* FileExtension(const char* name);
// `name` with its extension replaced by `extension`, at most 255 characters (the name is cut).
std::string WithExtension(const char* name, const char* extension);

// Save As: the proposed name and the dialog code.
struct SaveProposal {
    std::string name;
    int32_t code;
};
// `datfile`: the spectrum's data file name (bounded by its field); `displayIndex` >= 0 for a
// derived display, whose index is appended as "_%d".
SaveProposal ProposeDataSaveName(const char* datfile, size_t datfileBytes, int displayIndex, const DatSetting& dat,
                                 int family);

// The calibration control file of spectrum s.
std::string CalibCtlText(int spectrum, const SettingData& setting, const double* values, const char* unit,
                         size_t unitBytes);

// The ROI control file of a display's spectrum. `headKind` is the spectrum's kind for a derived
// spectrum (-1 for a base spectrum), `derivedNumber` s - adcnum, `title` the display title;
// `names` the spectrum's ROI names or null when the server offers none.
struct RoiCtlSource {
    int32_t spectrum;
    int32_t headKind;
    int32_t derivedNumber;
    const char* title;
    size_t titleBytes;
    int32_t roiCount;
    const RoiPairs* pairs;
    const double* values;
    const RoiNames* names;
};
std::string RoiCtlText(const RoiCtlSource& source);
