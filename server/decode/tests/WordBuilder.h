// Event words for scenario tests (WordEncoder); a value that does not fit its field, or an
// unknown format, fails the test.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "WordEncoder.h"

class WordBuilder : public WordEncoder {
public:
    explicit WordBuilder(uint16_t code, int speed = 6) : WordEncoder(code, speed)
    {
        EXPECT_TRUE(Valid()) << "no format " << code;
    }

    // The raw word.
    uint64_t operator()(const EventFields& e) const
    {
        const char* misfit = nullptr;
        const uint64_t word = Encode(e, &misfit);
        EXPECT_EQ(misfit, nullptr) << misfit << " does not fit its field";
        return word;
    }
    // An event word with just code, time and edge.
    uint64_t Event(int code, uint64_t time, bool falling = false) const
    {
        return (*this)({.code = code, .falling = falling, .time = time});
    }
    // The word as the decoders keep it in a stop buffer (bits 0..4 and the time field).
    uint64_t Masked(int code, uint64_t time, bool falling = false) const
    {
        return Event(code, time, falling) & Format().WordMask();
    }
};
