// What the dialogs' tests expect of a refused field: the bytes of the records a commit may
// change stay as they were, and the first message names the field and what it accepts.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Doubles.h"
#include "FieldText.h"

inline std::vector<unsigned char> BytesOf(std::initializer_list<std::pair<const void*, size_t>> parts)
{
    std::vector<unsigned char> bytes;
    for (const auto& [p, n] : parts) {
        const auto* b = static_cast<const unsigned char*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    return bytes;
}

// The field named and selected by the message of the logged calls (ShowWaitInfo first).
inline void ExpectRefusal(const FieldRule& rule, int focus)
{
    EXPECT_EQ(focus, rule.id);
    ASSERT_FALSE(DoubleLog().empty());
    const std::string& message = DoubleLog()[0];
    EXPECT_EQ(message.rfind(std::string("ShowWaitInfo ") + rule.name + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(FieldAccepts(rule)), std::string::npos) << message;
}
