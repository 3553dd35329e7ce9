// Number texts of the ratemeter's views. Standard C++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Longest grouped text, without its terminator.
inline constexpr size_t kGroupedTextMax = 79;
// FormatInt64 writes at most this many characters and the terminator ("-9223372036854775808").
inline constexpr size_t kInt64TextSize = 21;

// Inserts "," before every group of three digits counted from the right, in place: leading
// blanks and a leading "-" stay in front, trailing blanks behind. A text with "." or with
// anything but digits between them, fewer than four digits, or a result longer than
// kGroupedTextMax characters or than `size` - 1 is left as it is.
void GroupThousands(char* text, size_t size);
// Signed 64-bit integer as decimal text; `buffer` holds at least kInt64TextSize bytes.
void FormatInt64(char* buffer, int64_t value);

// printf into a string of whatever length the result has.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same text grouped by GroupThousands.
std::string Grouped(std::string text);
