// Event words for scenario tests, built field by field from the format table: a test names
// the input code, edge, time and the format's further fields, never hexadecimal words.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "WordFormats.h"

struct EventFields {
    int code = 0;
    bool falling = false; // edge bit 4
    uint64_t time = 0;
    uint64_t sweep = 0;
    uint64_t tag = 0;
    uint64_t s1 = 0;
    uint64_t s2 = 0;
    bool lost = false;    // data_lost, the top bit
};

class WordBuilder {
public:
    explicit WordBuilder(uint16_t code, int speed = 6)
    {
        EXPECT_TRUE(WordFormatFor(code, speed, &format_)) << "no format " << code;
    }

    const WordFormat& Format() const { return format_; }

    // The raw word; a value that does not fit its field fails the test.
    uint64_t operator()(const EventFields& e) const
    {
        uint64_t word = static_cast<uint64_t>(e.code & 15) | (e.falling ? 0x10u : 0u);
        word |= Put(format_.time, e.time, "time");
        word |= Put(format_.sweeps, e.sweep, "sweep");
        word |= Put(format_.tags, e.tag, "tag");
        word |= Put(format_.s1, e.s1, "s1");
        word |= Put(format_.s2, e.s2, "s2");
        if (e.lost) word |= 1ull << format_.DataLostBit();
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
        return Event(code, time, falling) & format_.WordMask();
    }

private:
    static uint64_t Put(const WordField& field, uint64_t value, const char* name)
    {
        if (value == 0) return 0;
        EXPECT_TRUE(field.bits != 0) << "the format has no " << name << " field";
        EXPECT_EQ(value & ~field.ValueMask(), 0u) << name << " does not fit its field";
        return (value & field.ValueMask()) << field.lo;
    }

    WordFormat format_{};
};
