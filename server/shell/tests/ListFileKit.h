// The event words of a list file as the tests read them back: the bytes behind the header's
// "[DATA]" line, their width and the start markers among them.
#pragma once

#include <cstdlib>
#include <string>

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
