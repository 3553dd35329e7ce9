// A data-exchange library for tests: every call the server makes is recorded by name (with
// the spectrum or module index), the records are kept, and GetDefData returns the DefData
// stored last.
#pragma once

#include <string>
#include <vector>

#include "SettingsRecords.h"

struct FakeRovud {
    std::vector<std::string> calls;        // "StoreSettingData 5", "StoreDefData", ...
    SettingData published[kMaxSpectra];    // last SettingData stored per spectrum
    uint32_t liveRangeAtStore[kMaxSpectra]; // the live record's range during that call
    StatusData status[kMaxSpectra];        // last StatusData stored per spectrum
    DefData def;
    bool defStored = false;
    DatSetting dat{};                      // last DatSetting stored
    TAVSetting tav[kMaxModules]{};         // last TAVSetting stored per module
    CDefData cdef{};                       // last CDefData stored
    ReplaySetting replay{};                // last ReplaySetting stored
    ScSetting sc[kMaxModules]{};           // last ScSetting set per module
    ScInfo scinfo[kMaxModules]{};          // last ScInfo set per module
};

// Installs the fake in gRovud (every server function bound); Remove() unbinds them all.
FakeRovud& InstallFakeRovud();
void RemoveFakeRovud();
// The recorded calls whose name starts with `prefix`.
std::vector<std::string> CallsStartingWith(const std::string& prefix);
