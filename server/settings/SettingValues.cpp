#include "SettingValues.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool ScanInt(const char* text, int32_t& out)
{
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text) return false;
    if (v > INT32_MAX) out = INT32_MAX;
    else if (v < INT32_MIN) out = INT32_MIN;
    else out = static_cast<int32_t>(v);
    return true;
}

bool ScanUnsigned(const char* text, uint32_t& out)
{
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

bool ScanHex(const char* text, uint32_t& out)
{
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 16);
    if (end == text) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

bool ScanDouble(const char* text, double& out)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text) return false;
    out = v;
    return true;
}

namespace {

// Two numbers of the same form, the second after the first's digits.
template <class T>
bool ScanPair(const char* text, T& first, T& second, bool (*scan)(const char*, T&), int base)
{
    T a;
    if (!scan(text, a)) return false;
    char* end = nullptr;
    std::strtoll(text, &end, base);
    if (!scan(end, second)) return false;
    first = a;
    return true;
}

} // namespace

bool ScanIntPair(const char* text, int32_t& first, int32_t& second)
{
    return ScanPair(text, first, second, ScanInt, 10);
}

bool ScanHexPair(const char* text, uint32_t& first, uint32_t& second)
{
    return ScanPair(text, first, second, ScanHex, 16);
}

int64_t TruncToInt64(double v)
{
    if (!(v == v)) return 0;
    if (v >= 9223372036854775807.0) return INT64_MAX;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(v);
}

uint64_t TruncToUint64(double v)
{
    if (!(v > 0)) return 0;
    if (v >= 18446744073709551615.0) return UINT64_MAX;
    return static_cast<uint64_t>(v);
}

int ScanIntList(const char* text, int32_t* out, int count)
{
    int taken = 0;
    const char* p = text;
    while (taken < count) {
        char* end = nullptr;
        const long long v = std::strtoll(p, &end, 10);
        if (end == p) break;
        out[taken++] = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
        // The separator must follow the number directly.
        if (*end != ',') break;
        p = end + 1;
    }
    return taken;
}

void CopyText(char* target, size_t size, const char* text)
{
    if (size == 0) return;
    size_t n = 0;
    while (n + 1 < size && text[n] != '\0') ++n;
    std::memcpy(target, text, n);
    target[n] = '\0';
}

bool KeyMatches(const char* line, const char* key)
{
    for (; *key; ++key, ++line)
        if (*line == '\0' || Lower(*line) != Lower(*key)) return false;
    return true;
}
