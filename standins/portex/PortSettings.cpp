/*
 * Turns the caller's record into checked settings with the DCB's codes, and a text into a time
 * limit; neither function keeps state.
 */
#include "PortSettings.h"

#include <cctype>
#include <cstdlib>

namespace portex {

bool ReadPortSettings(const RemoteLinkSettings& record, PortSettings& out)
{
    if (record.use == 0) return false;
    if (record.port < 0 || record.port > 3) return false;
    if (record.databits != 7 && record.databits != 8) return false;
    // Filled locally, so a refused record leaves `out` untouched.
    PortSettings s;
    switch (record.stopbits) {
    // The codes are not in the DCB's order: 2 stays 2, but 3 (one and a half) becomes 1.
    case 1: s.stopbits = 0; break;
    case 2: s.stopbits = 2; break;
    case 3: s.stopbits = 1; break;
    default: return false;
    }
    // The letter is a character code in a 32-bit field: anything beyond a byte is no letter.
    if (record.parity < 0 || record.parity > 255) return false;
    switch (std::tolower(record.parity)) {
    case 'n': s.parity = 0; break;
    case 'o': s.parity = 1; break;
    case 'e': s.parity = 2; break;
    case 'm': s.parity = 3; break;
    case 's': s.parity = 4; break;
    default: return false;
    }
    if (!record.window || !record.commandslot) return false;
    s.port = record.port;
    s.baud = record.baud;
    s.databits = record.databits;
    s.echo = EchoFromBits(record.echo);
    s.window = record.window;
    s.commandslot = record.commandslot;
    out = s;
    return true;
}

uint32_t AnswerLimitMs(const char* text)
{
    // strtoull alone would accept leading blanks and a sign.
    if (!text || !std::isdigit(static_cast<unsigned char>(*text))) return kDefaultAnswerLimitMs;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    // "250" gives 250; "250ms" stops at 'm' and gets the default, as does an overflow, which
    // strtoull returns as its largest value.
    if (*end != '\0' || v < 1 || v > 86400000ull) return kDefaultAnswerLimitMs;
    return static_cast<uint32_t>(v);
}

} // namespace portex
