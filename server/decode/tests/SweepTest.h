// Scenario tests of the decoders of the formats with sweep counter: the members by code,
// words built from the format table, and the hand-offs read from the recording doubles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DecoderTest.h"
#include "Settings.h"

// One code of the seven formats with its two decoders.
struct SweepMember {
    const char* name;
    uint16_t code;
    EventDecoder korv;
    EventDecoder veror;
};

inline const SweepMember kSweepMembers[] = {
    {"0x1c", 0x1C, EvalTime16Sweep10, EvalTime16Sweep10A},
    {"0x9", 0x09, EvalTime38Sweep20, EvalTime38Sweep20A},
    {"0xd", 0x0D, EvalTime30Sweep20Tag8, EvalTime30Sweep20Tag8A},
    {"0x11", 0x11, EvalTime22Sweep20Tag16, EvalTime22Sweep20Tag16A},
    {"0x15", 0x15, EvalTime16Sweep26Tag16, EvalTime16Sweep26Tag16A},
    {"0x31", 0x31, EvalTime16Sweep20S22, EvalTime16Sweep20S22A},
    {"0x35", 0x35, EvalTime16Sweep20S22, EvalTime16Sweep20S22A},
    {"0x21", 0x21, EvalTime24Sweep10S24, EvalTime24Sweep10S24A},
    {"0x29", 0x29, EvalTime24Sweep10S24, EvalTime24Sweep10S24A},
};

inline const SweepMember& MemberOf(uint16_t code)
{
    for (const SweepMember& m : kSweepMembers)
        if (m.code == code) return m;
    return kSweepMembers[0];
}

// One member of each class of the member tables (0x1c with 32-bit words, 0x9 with a 64-bit
// time word, 0x11 with a 32-bit time word in 64-bit words, 0x31 with the S field), and the
// two numberings: models 4 (KORV) and 6 (VEROR).
inline constexpr uint16_t kSweepClasses[] = {0x1C, 0x09, 0x11, 0x31};
inline constexpr uint32_t kSweepModels[] = {4, 6};

// Runs `f(code, model)` for each class in both numberings.
template <typename F>
void ForEachClass(F f)
{
    for (uint16_t code : kSweepClasses)
        for (uint32_t model : kSweepModels) {
            SCOPED_TRACE(testing::Message() << MemberOf(code).name << " model " << model);
            f(code, model);
        }
}

// The period of a format's sweep counter.
inline uint64_t PeriodOf(uint16_t code)
{
    return uint64_t{1} << FindWordFormat(code)->sweeps.bits;
}

inline constexpr uint32_t kStartInput = SweepMode::StartSpectrum; // InputMask bit 7 (KORV)
inline constexpr uint32_t kInput1Off = 1u << SweepMode::InputOffShift;
// Threshold words: bit 17 keeps the edge as delivered; bits 14..15 the edge mode.
inline constexpr uint32_t kBothEdges = 0x2892C; // edge mode 2: pulse width
inline constexpr uint32_t kCftEdges = 0x2C92C;  // edge mode 3: pulse pairs

class SweepTest : public DecoderTest {
protected:
    // The decoder of `code` in the numbering of the run's model.
    EventDecoder Decoder(uint16_t code) const
    {
        return setup_.model == 6 ? MemberOf(code).veror : MemberOf(code).korv;
    }
    // Decodes `fields` as one block of the run's format.
    void DecodeFields(const std::vector<EventFields>& fields, int module = 0)
    {
        const WordBuilder builder(setup_.timePatch, setup_.speed);
        std::vector<uint64_t> words;
        for (const EventFields& f : fields) words.push_back(builder(f));
        Decode(Decoder(setup_.timePatch), words, module);
    }
    // The values handed to AddSwValue since the last look (the bits must be `bits`), and the
    // other lines of the log in `others`.
    std::vector<uint64_t> SwValues(uint32_t bits = 1, std::vector<std::string>* others = nullptr)
    {
        std::vector<uint64_t> values;
        const std::string prefix = "AddSwValue " + std::to_string(bits) + " ";
        for (const std::string& line : TakeLog()) {
            if (line.rfind(prefix, 0) == 0) values.push_back(std::stoull(line.substr(prefix.size())));
            else if (others) others->push_back(line);
            else ADD_FAILURE() << "unexpected call " << line;
        }
        return values;
    }
    // Replay with a range of start numbers [first, end] (rangemode 1), or all (rangemode 0).
    void ReplayRange(int32_t rangemode, double first, double end)
    {
        gReplay.use = 1;
        gReplay.rangemode = rangemode;
        gReplay.rangestart = first;
        gReplay.rangeend = end;
    }
};
