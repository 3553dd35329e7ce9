// Event words built field by field from the format table: the caller names the input code,
// edge, time and the format's further fields, never hexadecimal words.
#pragma once

#include <cstdint>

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

class WordEncoder {
public:
    explicit WordEncoder(uint16_t code, int speed = 6) { valid_ = WordFormatFor(code, speed, &format_); }

    bool Valid() const { return valid_; }
    const WordFormat& Format() const { return format_; }

    // The raw word. A value that does not fit its field is cut to the field, and `misfit`
    // (when given) names the first such field; it stays untouched when all fit.
    uint64_t Encode(const EventFields& e, const char** misfit = nullptr) const
    {
        uint64_t word = static_cast<uint64_t>(e.code & 15) | (e.falling ? 0x10u : 0u);
        word |= Put(format_.time, e.time, "time", misfit);
        word |= Put(format_.sweeps, e.sweep, "sweep", misfit);
        word |= Put(format_.tags, e.tag, "tag", misfit);
        word |= Put(format_.s1, e.s1, "s1", misfit);
        word |= Put(format_.s2, e.s2, "s2", misfit);
        if (e.lost) word |= 1ull << format_.DataLostBit();
        return word;
    }

private:
    static uint64_t Put(const WordField& field, uint64_t value, const char* name, const char** misfit)
    {
        if ((value & ~field.ValueMask()) != 0 && misfit && !*misfit) *misfit = name;
        return (value & field.ValueMask()) << field.lo;
    }

    WordFormat format_{};
    bool valid_ = false;
};
