// The header of a data file read without applying anything: where its data begin, and the few
// settings that decide how its data are read and how large its spectra are laid out. The lines
// are read as LoadSettingsFile reads them and matched through the same key table, from the same
// current index, so that the scan ends at the data block head where the reading will end. A load
// checks its file with it before it clears or applies anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Conditions.h"
#include "Settings.h"

// A value the header gives: the last one applied, and every bit that any of them had.
struct ScannedValue {
    bool set = false;
    uint32_t value = 0;
    uint32_t anyBits = 0;
    void Take(uint32_t v)
    {
        set = true;
        value = v;
        anyBits |= v;
    }
};

struct HeaderScan {
    bool opened = false;   // false: the file cannot be opened
    int openError = 0;     // then errno of the attempt (ENOENT: there is no such file)
    bool anyLine = false;  // false: the file is empty (a byte-order mark alone counts as empty)
    bool anySetting = false; // a line was taken as a setting or section head ("OK" and comments aside)
    int64_t blockPos = -1; // just behind the first data block head; -1 when the header holds none
    std::string blockHead; // that head's line
    // The first line whose value its key does not take (KeyValue): the scan ends there, and the
    // file is not loaded.
    std::string refused;
    int blockIndex = -1;   // the spectrum it names, as DataBlockIndex; -1 none
    ScannedValue range[kMaxSpectra];
    ScannedValue active[kMaxSpectra];
    ScannedValue param[kMaxSpectra];    // a derived spectrum's sources
    ScannedValue bitshift[kMaxSpectra]; // and a DLL spectrum's third source (high half)
    ScannedValue xdim[kMaxSpectra];     // a map's row width (the value as a 32-bit pattern)
    ScannedValue sweepmode[kMaxModules];
    ScannedValue cycles[kMaxModules]; // the value as a 32-bit pattern of the signed number
    ScannedValue fmt, lumfmt, sephead;
    // A "sysdef=" line that changes the system word: the reader then lays the input spectra's
    // active words and the spectra in use out anew, which this scan does not follow.
    bool systemChanged = false;
    // An input's section head without a module letter ("[CHN3]"): the file of a server with one
    // module (not noted for a load into new spectra, whose heads take the next free spectrum).
    bool inputWithoutModule = false;
    int nused = 0; // spectra in use once the header's derived sections are read
    // The spectra whose sections the header holds (a bit per spectrum): those its data blocks
    // belong to.
    uint64_t described = 0;
    // The "condition=" lines (flags and reference, moved to this server's base count), those
    // after the last "sntofs0=" line when one replaced the conditions in force.
    std::vector<ConditionDef> conditions;
    bool conditionsReplaced = false;
    // The spectrum whose section the header describes last (the one a single spectrum's file
    // was written from); -1 when no section head moved the reading.
    int sectionIndex = -1;
};

// The values a scan found laid over settings: each spectrum's range, active word, sources and
// bit shift, each module's sweep mode and cycles (a map's row width is left to the caller).
void OverlayHeaderScan(const HeaderScan& scan, SettingData* setting, TAVSetting* tav);

// Reads the header of `name` from spectrum index `index`, for a load of kind `loadKind` (the
// LoadKind; 2 lets every section head take the next free spectrum after `nused` in use).
HeaderScan ScanDataHeader(const char* name, int index, int loadKind, int nused);
