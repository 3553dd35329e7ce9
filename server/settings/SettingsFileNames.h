// The settings file of each module, and saving them all.
#pragma once

#include <cstdint>

#include "SettingsRecords.h"

inline constexpr int kSettingsNameChars = 80;
// The longest name taken from the command line, leaving room for the module letter and ".SET".
inline constexpr int kSettingsNameTaken = 73;
// Per module its settings file: "VEROR.set", "KORVB.set", "KORVC.set", "KORVD.set" until a
// name is given.
extern char SettingsFileName[kMaxModules][kSettingsNameChars];

// Takes a name (at most 73 characters) for module A and derives the other three.
void SetSettingsFileName(const char* name);
// Derives the four names from module A's: its last "." and the character before it go, and
// "A.SET" to "D.SET" are appended (run7A.set gives run7A.SET to run7D.SET). The built-in name
// of module A gives the four built-in names.
void MakeSettingsFileNames();

// Writes the settings file of every module that belongs to a system (module A always
// considered, modules B to D when they exist). 0, or -1 when a file could not be written.
int SaveAllSettings();
