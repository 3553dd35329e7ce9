/*
 * Parses numbers and splits files into lines using fixed buffers and no allocation. The number
 * readers skip blanks, take the longest run of digits and ignore what follows, writing their
 * result only on success. Of the two line readers, one pushes each line to a callback and the
 * other fills the caller's buffer one call at a time.
 */
#include "TextLines.h"

#include <cctype>
#include <cstring>

bool PrefixMatches(const char* line, const char* key)
{
    // A line shorter than the key stops at its own terminator, which differs from the key's
    // character. An empty key matches every line.
    for (; *key; ++line, ++key)
        if (std::tolower(static_cast<unsigned char>(*line)) != std::tolower(static_cast<unsigned char>(*key)))
            return false;
    return true;
}

namespace {

const char* SkipBlanks(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' || *text == '\f')
        ++text;
    return text;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

bool ReadInt(const char* text, int32_t* out)
{
    const char* p = SkipBlanks(text);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    int64_t value = 0;
    // Once past 2^31 further digits are skipped but not added, so the 64-bit value cannot
    // overflow: 99999999999 stops at 9999999999 and is then clamped to INT32_MAX.
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        if (value <= 0x80000000LL) value = value * 10 + (*p - '0');
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    *out = static_cast<int32_t>(value);
    return true;
}

bool ReadHex(const char* text, uint32_t* out)
{
    const char* p = SkipBlanks(text);
    // The prefix is skipped only before a hexadecimal digit; otherwise "0xg" reads as the plain
    // number 0.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(p[2]) >= 0) p += 2;
    if (HexDigit(*p) < 0) return false;
    uint32_t value = 0;
    for (int d; (d = HexDigit(*p)) >= 0; ++p) value = value << 4 | static_cast<uint32_t>(d);
    *out = value;
    return true;
}

void CopyBounded(char* target, size_t size, const char* text, size_t maxSource)
{
    if (size == 0) return;
    size_t n = 0;
    while (n + 1 < size && n < maxSource && text[n]) ++n;
    // Here n is at most size - 1, leaving room for the terminator: size 4 takes "ABC" from
    // "ABCDEF".
    std::memcpy(target, text, n);
    target[n] = '\0';
}

bool ForEachFileLine(std::FILE* file, LineHandler onLine, void* context)
{
    char piece[kFileLinePiece + 1];
    size_t used = 0;
    bool textEnded = false; // a carriage return ended the text of this physical line
    for (int c; (c = std::fgetc(file)) != EOF;) {
        if (c == '\n') {
            piece[used] = '\0';
            used = 0;
            textEnded = false;
            if (!onLine(piece, context)) return false;
            continue;
        }
        if (textEnded) continue;
        if (c == '\r') {
            textEnded = true;
            continue;
        }
        // The cut waits for a 256th character, so a line of exactly 255 is handed on once, without
        // an empty piece after it.
        if (used == kFileLinePiece) {
            piece[used] = '\0';
            used = 0;
            if (!onLine(piece, context)) return false;
        }
        piece[used++] = static_cast<char>(c);
    }
    return true;
}

int ReadFileLine(std::FILE* file, char* buffer, size_t size)
{
    size_t n = 0;
    // Starts as a non-EOF value because a size of 0 or 1 reads nothing and must return 0.
    int c = 0;
    // Room is tested before reading, so no character is taken from the file and lost.
    while (n + 1 < size && (c = std::fgetc(file)) != EOF && c != '\n')
        buffer[n++] = c == '\r' ? '\0' : static_cast<char>(c);
    if (size > 0) buffer[n] = '\0';
    return c == EOF ? 1 : 0;
}
