/*
 * Builds display titles and keeps slice positions inside their range. A scrolled or typed position
 * is clamped against SlicePositionCount's result, and SliceTitle then writes a position into the
 * title.
 */
#include "DisplayTexts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "TextLines.h"

void FormatDisplayTitle(char* out, size_t size, const char* nameLine, size_t nameBytes, int spectrum, int windowIndex)
{
    if (!out || size == 0) return;
    char name[kCommentLineBytes + 1] = {};
    if (nameLine) CopyBounded(name, sizeof name, nameLine, std::min(nameBytes, kCommentLineBytes));
    if (!name[0]) std::snprintf(name, sizeof name, "ADC%d", spectrum + 1);
    char suffix[16] = {};
    if (windowIndex >= 0) std::snprintf(suffix, sizeof suffix, " (%d)", windowIndex);
    const size_t suffixLength = std::strlen(suffix);
    // The suffix has priority over the name: with 10 bytes and " (12)", 4 characters of the name
    // remain.
    const size_t room = size - 1 > suffixLength ? size - 1 - suffixLength : 0;
    const size_t nameLength = std::min(std::strlen(name), room);
    std::memcpy(out, name, nameLength);
    std::memcpy(out + nameLength, suffix, std::min(suffixLength, size - 1 - nameLength));
    out[std::min(nameLength + suffixLength, size - 1)] = '\0';
}

int32_t SlicePositionCount(int kind, int32_t rowLength, int32_t channels)
{
    if (kind == 1) return std::max(rowLength, 0);
    return rowLength > 0 ? channels / rowLength : channels;
}

int32_t ScrollSlicePosition(int code, int thumb, int32_t position, int32_t count)
{
    int64_t p = position;
    switch (code) {
    case 0: p -= 1; break;
    case 1: p += 1; break;
    case 2: p -= 16; break;
    case 3: p += 16; break;
    // Only the low 16 bits count, as a signed number: 40000 becomes -25536 and ends at position 0.
    case 5: p = static_cast<int16_t>(thumb); break;
    default: return position;
    }
    // An empty slice (count 0) still yields position 0.
    return static_cast<int32_t>(std::clamp<int64_t>(p, 0, std::max(count - 1, 0)));
}

int32_t SlicePositionOf(int64_t typed, int32_t count)
{
    return static_cast<int32_t>(std::clamp<int64_t>(typed, 0, std::max(count - 1, 0)));
}

void SliceTitle(char* title, size_t size, int32_t position)
{
    const size_t length = strnlen(title, size);
    if (length >= size) return;
    // Searching from the end finds the last "=", so an earlier one in the spectrum name does no
    // harm.
    size_t keep = length;
    while (keep > 0 && title[keep - 1] != '=') --keep;
    if (keep == 0) return;
    std::snprintf(title + keep, size - keep, "%d", position);
}
