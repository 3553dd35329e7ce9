// Conversions of the values of settings lines. A value starts right after its key; leading
// blanks are skipped and the conversion stops after the number, as with the formatted-input
// conversions the files were always written for: the key table lets a line through to them only
// when its whole value is what its key takes (ValueIsWhole). Each conversion returns false and
// leaves its target unchanged when the text holds no number.
#pragma once

#include <cstddef>
#include <cstdint>

// "%d": signed decimal; a number beyond the 32-bit range is taken as the nearest end.
bool ScanInt(const char* text, int32_t& out);
// "%u", "%lu": unsigned decimal, taken modulo 2^32 (a leading "-" negates, as scanf does).
bool ScanUnsigned(const char* text, uint32_t& out);
// "%x", "%lx": hexadecimal digits, an optional "0x" accepted; taken modulo 2^32.
bool ScanHex(const char* text, uint32_t& out);
// "%lf".
bool ScanDouble(const char* text, double& out);
// "%d,%d,...": up to `count` values separated by commas; conversion stops after the last
// value given. Returns the number of values taken; the others keep theirs.
int ScanIntList(const char* text, int32_t* out, int count);
// "%d %d" and "%x %x": two numbers, the second after optional blanks. False, with both
// targets unchanged, unless both convert.
bool ScanIntPair(const char* text, int32_t& first, int32_t& second);
bool ScanHexPair(const char* text, uint32_t& first, uint32_t& second);
// A value truncated towards zero, kept to the target's range (NaN gives 0).
int64_t TruncToInt64(double v);
uint64_t TruncToUint64(double v);
// A text value as it stands, cut to a target of `size` bytes (terminator included).
void CopyText(char* target, size_t size, const char* text);

// True when `line` begins with `key`, compared without regard to case over the key's length.
bool KeyMatches(const char* line, const char* key);
