/*
 * Turns numbers into text with commas between the thousands. Grouped copies a string into a stack
 * buffer and lets GroupThousands edit it in place, while Format and FormatInt64 supply ungrouped
 * text.
 */
#include "ScalerFormat.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void GroupThousands(char* text, size_t size)
{
    const size_t length = std::strlen(text);
    if (std::strchr(text, '.')) return;
    size_t begin = 0;
    while (begin < length && text[begin] == ' ') ++begin;
    if (begin < length && text[begin] == '-') ++begin;
    size_t end = length;
    while (end > begin && text[end - 1] == ' ') --end;
    const size_t digits = end - begin;
    if (digits < 4) return;
    for (size_t i = begin; i < end; ++i)
        if (text[i] < '0' || text[i] > '9') return;
    // Seven digits need (7 - 1) / 3 = 2 commas, six need only one.
    const size_t commas = (digits - 1) / 3;
    const size_t grouped = length + commas;
    if (grouped > kGroupedTextMax || grouped >= size) return;
    // From the right: the trailing blanks move by the number of commas, then the digits.
    std::memmove(text + end + commas, text + end, length - end + 1);
    // Writing from the right keeps out ahead of i until the last comma is placed, so no digit is
    // overwritten before it is read.
    size_t out = end + commas;
    for (size_t i = end, n = 0; i > begin; ++n) {
        if (n > 0 && n % 3 == 0) text[--out] = ',';
        text[--out] = text[--i];
    }
}

void FormatInt64(char* buffer, int64_t value)
{
    char* out = buffer;
    // The magnitude as unsigned: the smallest value has no positive counterpart.
    uint64_t magnitude = static_cast<uint64_t>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = 0 - magnitude;
    }
    // Grows to the leading digit's place: 100 for 250, and 1 for zero, which therefore still
    // prints one digit.
    uint64_t power = 1;
    while (power <= magnitude / 10 && power < 1000000000000000000ull) power *= 10;
    for (; power > 0; power /= 10) {
        *out++ = static_cast<char>('0' + magnitude / power);
        magnitude %= power;
    }
    *out = '\0';
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring call uses up its argument list, so it gets a copy and the writing call the
    // original.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

std::string Grouped(std::string text)
{
    if (text.size() >= kGroupedTextMax) return text; // no room for a separator
    char buffer[kGroupedTextMax + 1];
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    GroupThousands(buffer, sizeof buffer);
    return buffer;
}
