/*
 * Keeps one settings file name per module, all derived from entry 0, and saves the modules'
 * settings under them. Setting a name overwrites entry 0 and derives the whole table again; saving
 * then reads the table as it stands.
 */
#include "SettingsFileNames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "Settings.h"
#include "SettingValues.h"
#include "SettingsWriter.h"

namespace {

constexpr const char* kBuiltInNames[kMaxModules] = {"VEROR.set", "KORVB.set", "KORVC.set", "KORVD.set"};
constexpr char kSetSuffix[] = ".SET";

bool SameNameNoCase(const char* a, const char* b)
{
    // KeyMatches compares only over the key's length, so without the length test "VEROR.set2"
    // would pass as "VEROR.set".
    return std::strlen(a) == std::strlen(b) && KeyMatches(a, b);
}

} // namespace

char SettingsFileName[kMaxModules][kSettingsNameChars] = {"VEROR.set", "KORVB.set", "KORVC.set", "KORVD.set"};

void SetSettingsFileName(const char* name)
{
    if (!name) return;
    const size_t len = strnlen(name, kSettingsNameTaken);
    std::memcpy(SettingsFileName[0], name, len);
    SettingsFileName[0][len] = '\0';
    MakeSettingsFileNames();
}

void MakeSettingsFileNames()
{
    char base[kSettingsNameChars];
    // A copy, because the loops below overwrite entry 0, the source of the base.
    CopyText(base, sizeof base, SettingsFileName[0]);
    // The built-in names are a set of their own: module A's does not end in its letter.
    if (SameNameNoCase(base, kBuiltInNames[0])) {
        for (int m = 0; m < kMaxModules; ++m) {
            const char* dot = std::strrchr(kBuiltInNames[m], '.');
            std::snprintf(SettingsFileName[m], kSettingsNameChars, "%.*s%s", static_cast<int>(dot - kBuiltInNames[m]),
                          kBuiltInNames[m], kSetSuffix);
        }
        return;
    }
    // "run7A.set" leaves "run7"; a name without a dot stays whole, and ".set" leaves an empty
    // base, giving "A.SET".
    if (char* dot = std::strrchr(base, '.')) *(dot > base ? dot - 1 : dot) = '\0';
    // The letter and ".SET" must fit: a longer base loses its end.
    const int room = kSettingsNameChars - 1 - static_cast<int>(std::size(kSetSuffix) - 1) - 1;
    for (int m = 0; m < kMaxModules; ++m)
        std::snprintf(SettingsFileName[m], kSettingsNameChars, "%.*s%c%s", room, base, 'A' + m, kSetSuffix);
}

int SaveAllSettings()
{
    int result = 0;
    const int devices = ModuleCount();
    for (int m = 0; m < devices; ++m) {
        if (gTav[m].sysnum == 0) continue;
        // A failed write is remembered but does not keep the remaining modules from being saved.
        if (WriteSettingsFile(SettingsFileName[m], SettingsMode, ScopeModule, m, 0) != 0) result = -1;
    }
    return result;
}
