/*
 * Checks the number texts: thousands separators put into a text in place, and 64-bit integers
 * written as decimal digits. GroupIn gives GroupThousands a buffer and a stated size, so the
 * tables can vary the text and the limit separately. A text that cannot be grouped, or whose
 * result would not fit, has to come back unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "ScalerFormat.h"

namespace {

std::string GroupIn(const std::string& text, size_t size)
{
    std::string buffer = text;
    // The buffer holds at least the text and its NUL, even if the stated size is smaller. The
    // padding is NULs, so the c_str() below ends at the result.
    buffer.resize(size > text.size() ? size : text.size() + 1);
    GroupThousands(buffer.data(), size);
    return buffer.c_str();
}

TEST(GroupThousandsTest, Cases)
{
    // Blanks around an integer survive, but a point, a letter or a second sign leaves the whole
    // text ungrouped.
    const struct {
        const char* text;
        const char* grouped;
    } cases[] = {
        {"1234567", "1,234,567"},
        {"-1234", "-1,234"},
        {"1000", "1,000"},
        {"123456", "123,456"},
        {"999", "999"},
        {"-123", "-123"},
        {"0", "0"},
        {"", ""},
        {"  1234567", "  1,234,567"},
        {"1234  ", "1,234  "},
        {"   -12345   ", "   -12,345   "},
        {"1234.567", "1234.567"},
        {"1234567.000", "1234567.000"},
        {"12a456", "12a456"},
        {"--1234", "--1234"},
        {"nan", "nan"},
        {"-inf", "-inf"},
        {"-9223372036854775808", "-9,223,372,036,854,775,808"},
        {"9223372036854775807", "9,223,372,036,854,775,807"},
        {"18446744073709551615", "18,446,744,073,709,551,615"},
    };
    for (const auto& c : cases) EXPECT_EQ(GroupIn(c.text, 128), c.grouped) << '"' << c.text << '"';
}

TEST(GroupThousandsTest, ResultLongerThanTheLimitOrTheBufferStaysAsItIs)
{
    // 60 digits take 19 separators: 79 characters, the longest result.
    const std::string sixty(60, '7'), sixtyOne(61, '7');
    EXPECT_EQ(GroupIn(sixty, 128).size(), 79u);
    EXPECT_EQ(GroupIn(sixtyOne, 128), sixtyOne);
    EXPECT_EQ(GroupIn("12345", 6), "12345"); // "12,345" needs 7 bytes with its terminator
    EXPECT_EQ(GroupIn("12345", 7), "12,345");
    EXPECT_EQ(Grouped(std::string(300, '1')), std::string(300, '1'));
    EXPECT_EQ(Grouped("-1234"), "-1,234");
}

TEST(FormatInt64Test, Cases)
{
    const struct {
        int64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {-5, "-5"},
        {10, "10"},
        {999, "999"},
        {1000000, "1000000"},
        {-1000000000000000000, "-1000000000000000000"},
        {999999999999999999, "999999999999999999"},
        {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        // The eight spare bytes catch an overrun, and the fill ensures that the terminator
        // compared below was written by FormatInt64.
        char buffer[kInt64TextSize + 8];
        std::memset(buffer, 'x', sizeof buffer);
        FormatInt64(buffer, c.value);
        EXPECT_STREQ(buffer, c.text) << c.value;
        EXPECT_EQ(buffer[kInt64TextSize], 'x') << "wrote past the buffer";
    }
}

} // namespace
