// The few C library calls whose names differ between the Windows and the POSIX runtime: 64-bit
// file positions and thread-safe broken-down times. FileCalls_win.cpp and FileCalls_posix.cpp
// are chosen by the build; the rest of the code calls these only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

// File positions as 64-bit byte offsets (files are opened in binary mode).
int64_t FileTell(FILE* file);
bool FileSeek(FILE* file, int64_t pos);

// The local and the UTC time of `seconds` since the epoch; false when it cannot be converted.
bool ToLocalTime(int64_t seconds, std::tm* out);
bool ToUtcTime(int64_t seconds, std::tm* out);
