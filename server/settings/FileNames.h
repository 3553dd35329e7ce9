// Names of data, LUM and list files: run numbers and extensions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SettingsRecords.h"

// Rewrites `name` (a buffer of `size` bytes, 100 or 256) in place. mode 1 raises the run
// number, 0 recomposes, -1 renews only the extension; kind 1 is a LUM name, 0 a spectrum's.
void MakeAutoIncName(char* name, int mode, int kind, const DatSetting& setting, int size);

// Removes the first `letter` found from the last '.' of `name` back to its second character.
// 1 when a letter was removed, else 0.
int RemoveModuleLetter(char* name, char letter);
