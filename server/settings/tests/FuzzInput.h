// What the fuzz targets of the settings code share: a hash of the input that picks the set-up of
// each run, so that every input always runs the same way, and the splice tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "SettingKeys.h"

inline uint64_t InputHash(const uint8_t* data, size_t size)
{
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

// Every key of the interpreter's table followed by `extra`, null-terminated, built once.
inline const char* const* KeyTableTokens(std::initializer_list<const char*> extra)
{
    static std::vector<const char*> tokens;
    if (tokens.empty()) {
        size_t count = 0;
        const SettingKey* rows = SettingKeyRows(count);
        for (size_t i = 0; i < count; ++i) tokens.push_back(rows[i].key);
        tokens.insert(tokens.end(), extra.begin(), extra.end());
        tokens.push_back(nullptr);
    }
    return tokens.data();
}
