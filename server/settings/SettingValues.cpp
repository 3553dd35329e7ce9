/*
 * Reads the values of settings lines in two ways. The Scan functions take the number at the front
 * of a text and ignore what follows it, while ValueIsWhole accepts a text only when nothing but
 * its form's value is there. The strict side is built from small readers that each take a position
 * and return the one behind what they read, or null; a null is passed on, so a chain fails at its
 * first bad piece. Only errno is shared, and the readers that test it clear it first.
 */
#include "SettingValues.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "SettingKeys.h"

namespace {

// Folds ASCII letters only, so matching does not depend on the locale.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// Clamps instead of wrapping: "3000000000" gives 2147483647. Without a number it returns false and
// leaves out as it was.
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
    // Keeps the low 32 bits: "4294967296" gives 0, and "-1", which strtoull takes, gives
    // 4294967295.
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
    // The first number waits here until the second is read, so a failed pair changes neither
    // output.
    T a;
    if (!scan(text, a)) return false;
    char* end = nullptr;
    // Parsed again only to find where the first number ends; base must therefore be the one that
    // scan uses.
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
    // The literal rounds to 2^63, the first double beyond the range. Casting it or anything larger
    // would be undefined, hence >=.
    if (v >= 9223372036854775807.0) return INT64_MAX;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(v);
}

uint64_t TruncToUint64(double v)
{
    // Written as a negation so that NaN gives 0 too, along with zero and negative values.
    if (!(v > 0)) return 0;
    if (v >= 18446744073709551615.0) return UINT64_MAX;
    return static_cast<uint64_t>(v);
}

// Returns how many numbers were stored; the entries behind them keep their values. "1,2 ,3" yields
// 2, because the blank after the 2 ends the list.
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

// Cuts a text that is too long and always terminates it unless size is 0: with size 4, "abcdef"
// becomes "abc". The two buffers must not overlap.
void CopyText(char* target, size_t size, const char* text)
{
    if (size == 0) return;
    size_t n = 0;
    while (n + 1 < size && text[n] != '\0') ++n;
    std::memcpy(target, text, n);
    target[n] = '\0';
}

// A prefix test: the line may go on after the key, but a line shorter than the key does not match.
bool KeyMatches(const char* line, const char* key)
{
    for (; *key; ++key, ++line)
        if (*line == '\0' || Lower(*line) != Lower(*key)) return false;
    return true;
}

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'f');
}

const char* SkipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// Blanks, and the CR LF of a line, up to the end.
bool AtEnd(const char* p)
{
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    return *p == '\0';
}

// The end, or a name or note after ";".
bool AtEndOrName(const char* p)
{
    p = SkipBlanks(p);
    return *p == ';' || AtEnd(p);
}

// One number after optional blanks: the text behind it, or null when there is none or it lies
// outside [low, high].
const char* Decimal(const char* p, int64_t low, int64_t high)
{
    p = SkipBlanks(p);
    const char* digits = p;
    const bool sign = *digits == '-' || *digits == '+';
    // strtoull would accept "-1" and wrap it to a huge number, so a form without negative values
    // refuses any sign beforehand.
    if (sign && low >= 0) return nullptr;
    if (sign) ++digits;
    if (!IsDigit(*digits)) return nullptr;
    char* end = nullptr;
    // The strto functions set errno on overflow but never reset it; an old ERANGE would refuse a
    // good number.
    errno = 0;
    if (low >= 0) {
        const unsigned long long v = std::strtoull(p, &end, 10);
        if (errno == ERANGE || v > static_cast<unsigned long long>(high)) return nullptr;
        return end;
    }
    const long long v = std::strtoll(p, &end, 10);
    if (errno == ERANGE || v < low || v > high) return nullptr;
    return end;
}

const char* Unsigned64(const char* p)
{
    p = SkipBlanks(p);
    if (!IsDigit(*p)) return nullptr;
    char* end = nullptr;
    errno = 0;
    std::strtoull(p, &end, 10);
    return errno == ERANGE ? nullptr : end;
}

const char* Int32(const char* p)
{
    return Decimal(p, INT32_MIN, INT32_MAX);
}

// A 32-bit word written signed or unsigned (the ROI bounds).
const char* Word32(const char* p)
{
    return Decimal(p, INT32_MIN, UINT32_MAX);
}

const char* Hex32(const char* p)
{
    p = SkipBlanks(p);
    const char* digits = p;
    if (digits[0] == '0' && Lower(digits[1]) == 'x') digits += 2;
    // Refuses a bare "0x", of which strtoull would read just the 0, and also a sign.
    if (!IsHexDigit(*digits)) return nullptr;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(p, &end, 16);
    return errno == ERANGE || v > UINT32_MAX ? nullptr : end;
}

// A number as the writer writes doubles ("inf" and "nan" included); one too large for a double
// is none.
const char* Real(const char* p)
{
    p = SkipBlanks(p);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(p, &end);
    // ERANGE is also set for numbers too small for a double; those pass, since only an overflow
    // gives infinity. A written "inf" sets no error and passes.
    if (end == p || (errno == ERANGE && std::isinf(v))) return nullptr;
    return end;
}

// "<index>=" of `digits` characters, each a decimal or (hex) hexadecimal digit: the text behind
// the "=", or null.
const char* Indexed(const char* p, int digits, bool hex)
{
    // Stops at the first character that is no digit, the terminator included, so a short text is
    // not read past its end. With two digits, "07=1.5" returns "1.5".
    for (int i = 0; i < digits; ++i)
        if (!(hex ? IsHexDigit(p[i]) : IsDigit(p[i]))) return nullptr;
    return p[digits] == '=' ? p + digits + 1 : nullptr;
}

bool WholeList(const char* p)
{
    for (;;) {
        p = Int32(p);
        if (!p) return false;
        // A comma promises another number: "1,2," fails on the next round, as does an empty text
        // on the first.
        if (*p != ',') return AtEnd(p);
        ++p;
    }
}

// Two numbers of one form and an optional name.
bool WholePair(const char* p, const char* (*number)(const char*))
{
    p = number(p);
    // The first number takes all its digits, so "1020" leaves nothing for the second and is
    // refused, while "10 20;name" passes.
    p = p ? number(p) : nullptr;
    return p && AtEndOrName(p);
}

bool Ends(const char* p)
{
    return p && AtEnd(p);
}

bool EndsOrNamed(const char* p)
{
    return p && AtEndOrName(p);
}

// "<index>=" and a number of the reader, then the end or (`named`) a name or note.
bool IndexedNumber(const char* value, int digits, bool hex, const char* (*number)(const char*), bool named)
{
    const char* v = Indexed(value, digits, hex);
    v = v ? number(v) : nullptr;
    return named ? EndsOrNamed(v) : Ends(v);
}

} // namespace

bool ValueIsWhole(KeyValue form, const char* value)
{
    if (!value) return false;
    switch (form) {
    case KeyValue::Unchecked:
    case KeyValue::Text: return true;
    case KeyValue::Nothing: return AtEnd(value);
    case KeyValue::Int: return Ends(Int32(value));
    case KeyValue::Unsigned: return Ends(Decimal(value, 0, UINT32_MAX));
    case KeyValue::Unsigned64: return Ends(Unsigned64(value));
    case KeyValue::Hex: return Ends(Hex32(value));
    case KeyValue::Double: return Ends(Real(value));
    case KeyValue::DoubleNote: return EndsOrNamed(Real(value));
    case KeyValue::IntList: return WholeList(value);
    case KeyValue::IntPair: return WholePair(value, Word32);
    case KeyValue::HexPair: return WholePair(value, Hex32);
    case KeyValue::IntNamed: return EndsOrNamed(Int32(value));
    // Only the index and "=" are checked; the text behind them may be anything, even empty.
    case KeyValue::HexIndexText: return Indexed(value, 1, true) != nullptr;
    case KeyValue::HexIndexDouble: return IndexedNumber(value, 1, true, Real, false);
    case KeyValue::HexIndexInt: return IndexedNumber(value, 1, true, Int32, false);
    case KeyValue::PointDouble: return IndexedNumber(value, 2, false, Real, false);
    case KeyValue::CounterDouble: return IndexedNumber(value, 2, false, Real, true);
    }
    return false;
}
