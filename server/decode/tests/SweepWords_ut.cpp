// The word rules of the formats with sweep counter, for every format of the table: empty
// words, the all-ones time, counter words by width, the fields in their places; the two ways
// of unwrapping the sweep counter with their resets; the replay window of the plain loop.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModuleRecord.h"
#include "SweepTest.h"

namespace {

class SweepWordTest : public SweepTest {};

// Input 1 (code 9) feeds a sweep-history spectrum: every event of it shows its sweep number.
constexpr uint16_t kSwInput1 = 1;

TEST_F(SweepWordTest, EmptyWordsLeaveNoTrace)
{
    for (const SweepMember& member : kSweepMembers) {
        SCOPED_TRACE(member.name);
        StartRun({.timePatch = member.code, .swMask = kSwInput1});
        MapValues();
        const WordBuilder w(member.code);
        const uint64_t full = w({.code = 9, .time = 5, .sweep = 3, .lost = true});
        std::vector<uint64_t> words{0};
        // 64-bit words: a low half of zeros empties the word, whatever the high half holds.
        if (w.Format().bytes == 8) words.push_back(full & ~0xFFFFFFFFull);
        Decode(member.korv, words);
        ExpectCounts({});
        EXPECT_EQ(gStatus[0].fifofull, 0.0);
        EXPECT_EQ(Value(0, SpectrumValue::inputevents), 0.0);
        EXPECT_EQ(gEval.Sweep[0].load(), 0u);
        EXPECT_TRUE(TakeLog().empty());
    }
}

TEST_F(SweepWordTest, AllOnesTimeReadsZeroAndMakesAStartWord)
{
    for (const SweepMember& member : kSweepMembers) {
        SCOPED_TRACE(member.name);
        StartRun({.timePatch = member.code, .sweepmode = kStartInput, .swMask = kSwInput1});
        const WordBuilder w(member.code);
        const uint64_t ones = w.Format().time.ValueMask();
        // The other fields are taken as written: input, sweep, data_lost.
        Decode(member.korv, Words(w, {{.code = 9, .time = ones, .sweep = 3, .lost = true}, {.code = 6, .time = ones}}));
        ExpectCounts({{0, 0}, {7, 0}});
        EXPECT_EQ(gStatus[0].starts, 1.0);
        EXPECT_EQ(gStatus[0].fifofull, 1.0);
        EXPECT_EQ(SwValues(), std::vector<uint64_t>{3});
    }
}

TEST_F(SweepWordTest, CounterWordsByWidth)
{
    const uint64_t value = 0x123456789AULL;
    for (const SweepMember& member : kSweepMembers) {
        SCOPED_TRACE(member.name);
        StartRun({.timePatch = member.code});
        MapValues();
        if (EventWidthOf(member.code) == 4) {
            // Codes 1 and 2: the low and the high half of the register.
            Decode(member.korv, {MakeCounterWordLow32(CounterReg::Sweeps, value),
                                 MakeCounterWordHigh32(CounterReg::Sweeps, value)});
            EXPECT_EQ(gModuleRecord[0].CounterValues[CounterReg::Sweeps], value);
        } else {
            // Code 1 carries the whole value; code 2 is no counter word in 64-bit words.
            Decode(member.korv, {MakeCounterWord64(CounterReg::Sweeps, value), (value << 8) | (CounterReg::LiveTime << 4) | 2});
            EXPECT_EQ(gModuleRecord[0].CounterValues[CounterReg::Sweeps], value);
            EXPECT_EQ(gModuleRecord[0].CounterValues[CounterReg::LiveTime], 0u);
        }
        ExpectCounts({});
        EXPECT_EQ(Value(0, SpectrumValue::inputevents), 0.0);
    }
}

TEST_F(SweepWordTest, FieldsInTheirPlaces)
{
    for (const SweepMember& member : kSweepMembers) {
        SCOPED_TRACE(member.name);
        const WordFormat& f = *FindWordFormat(member.code);
        // The top bit of the time field, binned down to channel 8; the sweep counter all ones;
        // tag and S fields all ones, which the plain loop ignores.
        const uint32_t shift = f.time.bits - 4;
        StartRun({.timePatch = member.code, .bitshift = shift, .swMask = 2});
        const WordBuilder w(member.code);
        Decode(member.korv, Words(w, {{.code = 10,
                                       .time = uint64_t{1} << (f.time.bits - 1),
                                       .sweep = f.sweeps.ValueMask(),
                                       .tag = f.tags.ValueMask(),
                                       .s1 = f.s1.ValueMask(),
                                       .s2 = f.s2.ValueMask(),
                                       .lost = true}}));
        ExpectCounts({{1, 8}});
        EXPECT_EQ(gStatus[1].fifofull, 1.0);
        EXPECT_EQ(gEval.Sweep[1].load(), f.sweeps.ValueMask());
        EXPECT_EQ(SwValues(2), std::vector<uint64_t>{f.sweeps.ValueMask()});
    }
}

class UnwrapTest : public SweepTest {
protected:
    std::vector<uint64_t> Sweeps(const std::vector<uint64_t>& raw)
    {
        std::vector<EventFields> fields;
        for (uint64_t r : raw) fields.push_back({.code = 9, .time = 5, .sweep = r});
        DecodeFields(fields);
        return SwValues();
    }
};

TEST_F(UnwrapTest, SimpleUnwrapCountsEveryDecreaseAsAWrap)
{
    for (uint16_t code : {0x09, 0x0D, 0x11, 0x15}) {
        SCOPED_TRACE(MemberOf(code).name);
        const uint64_t p = PeriodOf(code);
        StartRun({.timePatch = code, .swMask = kSwInput1});
        EXPECT_EQ(Sweeps({p - 2, p - 1, 1, 0}), (std::vector<uint64_t>{p - 2, p - 1, p + 1, 2 * p}));
        // Raw values of one input are taken to arrive in order: a step back is a wrap.
        StartRun({.timePatch = code, .swMask = kSwInput1});
        EXPECT_EQ(Sweeps({7, 6, 7}), (std::vector<uint64_t>{7, 6 + p, 7 + p}));
    }
}

TEST_F(UnwrapTest, HysteresisTakesLateWordsBackWithinTheFirstQuarter)
{
    // The example for a period of 1024, scaled to the period of each format.
    const std::vector<uint64_t> raw{1000, 1020, 3, 1022, 5, 300, 900, 10};
    const std::vector<uint64_t> sweep{1000, 1020, 1027, 1022, 1029, 1324, 1924, 2058};
    for (uint16_t code : {0x1C, 0x21, 0x29, 0x31, 0x35}) {
        SCOPED_TRACE(MemberOf(code).name);
        const uint64_t scale = PeriodOf(code) / 1024;
        std::vector<uint64_t> r, expected;
        for (uint64_t x : raw) r.push_back(x * scale);
        for (uint64_t x : sweep) expected.push_back(x * scale);
        StartRun({.timePatch = code, .swMask = kSwInput1});
        EXPECT_EQ(Sweeps(r), expected);
        // Once the counter has left the first quarter, a late word reads one period high; the
        // next one is right again.
        EXPECT_EQ(Sweeps({300 * scale, 900 * scale, 310 * scale}),
                  (std::vector<uint64_t>{2348 * scale, 2948 * scale, 2358 * scale}));
    }
}

TEST_F(UnwrapTest, ResetsOfTheUnwrapState)
{
    StartRun({.timePatch = 0x1C, .swMask = kSwInput1});
    EXPECT_EQ(Sweeps({1000, 3}), (std::vector<uint64_t>{1000, 1027}));
    // A start or continue clears epoch and last raw value and leaves the wrap flag: the
    // numbers start again from the raw counter, the subtraction held at 0.
    gEval.SweepEpoch[0] = 0;
    gEval.LastRawSweep[0] = 0;
    EXPECT_EQ(gEval.SweepHigh[0], 1u);
    EXPECT_EQ(Sweeps({900}), std::vector<uint64_t>{900});
    gEval.SweepEpoch[0] = 0;
    gEval.LastRawSweep[0] = 0;
    gEval.SweepHigh[0] = 1;
    EXPECT_EQ(Sweeps({100}), std::vector<uint64_t>{100});
    // An erase while the module runs (between two blocks of the decoding thread).
    EXPECT_EQ(Sweeps({900, 5, 20}), (std::vector<uint64_t>{900, 1029, 1044}));
    gEval.SweepEpoch[0] = 0;
    gEval.Sweep[0] = 0;
    gEval.LastRawSweep[0] = 0;
    EXPECT_EQ(Sweeps({21, 900, 4}), (std::vector<uint64_t>{21, 900, 1028}));

    // The simple unwrap after an erase: the raw value again.
    StartRun({.timePatch = 0x09, .swMask = kSwInput1});
    EXPECT_EQ(Sweeps({0xFFFFF, 2}), (std::vector<uint64_t>{0xFFFFF, 0x100002}));
    gEval.SweepEpoch[0] = 0;
    gEval.Sweep[0] = 0;
    gEval.LastRawSweep[0] = 0;
    EXPECT_EQ(Sweeps({3}), std::vector<uint64_t>{3});
}

TEST_F(UnwrapTest, EachInputUnwrapsItsOwnCounter)
{
    StartRun({.timePatch = 0x1C, .swMask = 1 | 2});
    // Input 2 wraps, input 1 does not see it yet.
    DecodeFields({{.code = 9, .sweep = 1000}, {.code = 10, .sweep = 1000}, {.code = 10, .sweep = 2}, {.code = 9, .sweep = 1001}});
    EXPECT_EQ(gEval.Sweep[0].load(), 1001u);
    EXPECT_EQ(gEval.Sweep[1].load(), 1026u);
    TakeLog();
}

class ReplayWindowTest : public SweepTest {};

TEST_F(ReplayWindowTest, RangeOfStartNumbersInTheNormalLoop)
{
    struct Case {
        const char* name;
        int32_t use;
        int32_t rangemode;
        double first;
        double end;
        std::vector<uint64_t> passed; // of the sweeps 99, 100, 150, 151
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"range 100 to 150, both included", 1, 1, 100, 150, {100, 150}},
        {"all sweeps", 1, 0, 100, 150, {99, 100, 150, 151}},
        {"no replay", 0, 1, 100, 150, {99, 100, 150, 151}},
        {"reversed", 1, 1, 150, 100, {}},
        {"not a number", 1, 1, nan, nan, {99, 100, 150, 151}},
    };
    for (const Case& c : cases) {
        for (uint16_t code : {0x09, 0x31}) {
            SCOPED_TRACE(testing::Message() << c.name << " " << MemberOf(code).name);
            StartRun({.timePatch = code, .swMask = kSwInput1});
            ReplayRange(c.rangemode, c.first, c.end);
            gReplay.use = c.use;
            DecodeFields({{.code = 9, .time = 5, .sweep = 99, .lost = true},
                          {.code = 9, .time = 5, .sweep = 100, .lost = true},
                          {.code = 9, .time = 5, .sweep = 150, .lost = true},
                          {.code = 9, .time = 5, .sweep = 151, .lost = true}});
            EXPECT_EQ(SwValues(), c.passed);
            ExpectCounts(c.passed.empty() ? std::vector<Hit>{} : std::vector<Hit>{{0, 5, static_cast<uint32_t>(c.passed.size())}});
            // 0x9 counts data_lost with the event's count; the other formats every word.
            EXPECT_EQ(gStatus[0].fifofull, code == 0x09 ? static_cast<double>(c.passed.size()) : 4.0);
        }
    }
}

TEST_F(ReplayWindowTest, SweepsOfTheModuleFromTheBlocksHighestSweep)
{
    StartRun({.timePatch = 0x21});
    gRun.SweepBase[0] = 1000;
    gStatus[0].sweeps = 7;
    ReplayRange(1, 100, 200);
    // Only the events that pass the window count; the sweeps are replaced, not added to.
    DecodeFields({{.code = 9, .sweep = 150}, {.code = 9, .sweep = 120}, {.code = 9, .sweep = 250}});
    EXPECT_EQ(gStatus[0].sweeps, 1050.0);
    // A block without an evaluated event leaves them.
    DecodeFields({{.code = 9, .sweep = 250}, {.code = 3, .sweep = 180}});
    EXPECT_EQ(gStatus[0].sweeps, 1050.0);
    // Without a range the highest sweep itself; without replay nothing.
    ReplayRange(0, 100, 200);
    DecodeFields({{.code = 9, .sweep = 300}});
    EXPECT_EQ(gStatus[0].sweeps, 1300.0);
    gReplay.use = 0;
    DecodeFields({{.code = 9, .sweep = 400}});
    EXPECT_EQ(gStatus[0].sweeps, 1300.0);
}

} // namespace
