// What the fuzz targets of the settings code share: a hash of the input that picks the set-up of
// each run, so that every input always runs the same way.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint64_t InputHash(const uint8_t* data, size_t size)
{
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}
