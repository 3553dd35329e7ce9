// The event words of a list file as the tests read them back: the bytes behind the header's
// "[DATA]" line, their width and the start markers among them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Bytes of event words in a list file: behind the header's "[DATA]" line.
inline size_t DataBytes(const std::string& text)
{
    const size_t data = text.find("[DATA]");
    if (data == std::string::npos) return 0;
    const size_t body = text.find('\n', data);
    return body == std::string::npos ? 0 : text.size() - body - 1;
}

// Bytes per event word of a list file: 8 for the formats whose "time_patch=" has bit 0 set.
inline size_t WordWidth(const std::string& text)
{
    const size_t patch = text.find("time_patch=");
    const unsigned long code = patch == std::string::npos ? 1 : std::strtoul(text.c_str() + patch + 11, nullptr, 16);
    return (code & 1) ? 8 : 4;
}

// The start markers (input code 6) among the event words of a list file.
inline size_t StartMarkers(const std::string& text)
{
    const size_t width = WordWidth(text);
    const size_t bytes = DataBytes(text);
    const unsigned char* words = reinterpret_cast<const unsigned char*>(text.data()) + text.size() - bytes;
    size_t starts = 0;
    for (size_t at = 0; at + width <= bytes; at += width) starts += (words[at] & 15) == 6;
    return starts;
}

// The parts of a binary list file of 4-byte words: a trailer (the word pairs 0x61/0x62,
// 0x71/0x72 and 0x81/0x82, the last pair the part's sweeps) closes each part; the start markers
// of each closed part with its trailer's sweeps, and those after the last trailer.
struct ListPart {
    size_t markers = 0;
    uint64_t trailerSweeps = 0;
};
struct ListParts {
    bool header = false;
    std::vector<ListPart> closed;
    size_t open = 0; // start markers after the last trailer
    size_t Markers() const
    {
        size_t n = open;
        for (const ListPart& part : closed) n += part.markers;
        return n;
    }
};

inline ListParts ReadListParts(const std::string& text)
{
    ListParts p;
    p.header = text.find("[DATA]") != std::string::npos;
    const size_t bytes = DataBytes(text);
    const unsigned char* w = reinterpret_cast<const unsigned char*>(text.data()) + text.size() - bytes;
    const size_t words = p.header ? bytes / 4 : 0;
    auto word = [&](size_t i) {
        return static_cast<uint32_t>(w[4 * i] | w[4 * i + 1] << 8 | w[4 * i + 2] << 16 | uint32_t{w[4 * i + 3]} << 24);
    };
    auto low = [&](size_t i) { return word(i) & 0xFF; };
    for (size_t i = 0; i < words; ++i) {
        if (i + 5 < words && low(i) == 0x61 && low(i + 1) == 0x62 && low(i + 2) == 0x71 && low(i + 3) == 0x72 &&
            low(i + 4) == 0x81 && low(i + 5) == 0x82) {
            p.closed.push_back({p.open, uint64_t{word(i + 4) >> 8} | uint64_t{word(i + 5) >> 8} << 24});
            p.open = 0;
            i += 5;
            continue;
        }
        p.open += (word(i) & 15) == 6;
    }
    return p;
}
