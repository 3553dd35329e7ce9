// The choice of the word format from the settings, the range clamp, and the masks and widths
// that SetDataFormat derives from the format table.
#include <gtest/gtest.h>

#include "DataLib.h"
#include "Doubles.h"
#include "EvalState.h"
#include "Evaluation.h"
#include "ModuleRecord.h"
#include "ServerState.h"
#include "Settings.h"
#include "TimePatch.h"
#include "WordFormats.h"

namespace {

class TimePatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetServerState();
        gIni.devices = 1;
        for (ModuleRecord& r : gModuleRecord) ClearModuleRecord(r);
        tav = TAVSetting{};
        tav.periods = 1;
        spec = SettingData{};
        gTav[0] = TAVSetting{};
        gScSetting[0] = ScSetting{};
        gModule[0].speed = 6;
        gModule[0].lstchan = 0;
    }
    // The settings of a sweep whose largest time value is t (no first channel, shift = speed).
    void Sweep(int64_t t)
    {
        // Beyond 32 bits the range counts 256 bins per channel (t - 1 a multiple of 256 then).
        const int extra = t - 1 > UINT32_MAX ? 8 : 0;
        spec.range = static_cast<uint32_t>((t - 1) >> extra);
        spec.bitshift = static_cast<uint32_t>((gModule[0].speed == 7 ? 6 : gModule[0].speed) + extra);
    }
    uint16_t Choose()
    {
        SelectTimePatch(0, tav, spec);
        return gModuleRecord[0].time_patch;
    }
    TAVSetting tav{};
    SettingData spec{};
};

} // namespace

TEST_F(TimePatchTest, CodesByTimeValueTagsAndSweepCounter)
{
    constexpr uint32_t kTags = SweepMode::TagBits, kN = SweepMode::NoSweepCounter;
    const struct {
        uint32_t mode;
        int32_t tagbits;
        int64_t t;
        uint16_t code;
        int32_t tagbitsAfter;
    } cases[] = {
        {0, 0, 1024, 0x1c, 0},       {0, 0, 1025, 0x9, 0},        {0, 0, 67108865, 0x9, 0},
        {kN, 0, 1000, 0x18, 0},      {kN, 0, 1048576, 0x9, 0},    {kN, 0, 67108865, 0x1, 0},
        {kTags, 4, 1024, 0x15, 4},   {kTags, 4, 1025, 0x11, 4},   {kTags, 4, 65537, 0xd, 4},
        {kTags, 12, 65537, 0xd, 8},  {kTags | kN, 12, 65537, 0x5, 12},
        {kTags, 12, 16777217, 0xd, 8}, {kTags | kN, 12, 16777217, 0x5, 12},
        {kTags, 12, 68719476737, 0x1, 12},
        {SweepMode::Endless | kTags, 8, 0, 0x5, 8}, {SweepMode::Endless | kTags, 5, 0, 0x1, 5},
        {SweepMode::Endless, 8, 0, 0x1, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode << " t=" << std::dec << c.t << " tagbits=" << c.tagbits);
        SetUp();
        tav.sweepmode = c.mode;
        tav.tagbits = c.tagbits;
        if (c.t) Sweep(c.t);
        EXPECT_EQ(Choose(), c.code);
        EXPECT_EQ(tav.tagbits, c.tagbitsAfter);
        EXPECT_EQ(gEval.EventWidth[0], EventWidthOf(c.code));
    }
}

// The time value of time-difference mode is lstchan; a clamp lowers it with the range.
TEST_F(TimePatchTest, ClampLowersTheRangeToTheTimeField)
{
    // b = 30, speed 6, bitshift 10, range 8388608, T >= 2^24: r = (2^24 >> 10) x 64.
    spec.range = 8388608;
    spec.bitshift = 10;
    ClampRangeToTimeField(1ll << 24, 30, 0, spec);
    EXPECT_EQ(spec.range, 1048576u);
    EXPECT_EQ(gModule[0].lstchan, 16777215);
    // Below the field nothing changes; periods of 0 count as 1 with the range in periods.
    spec.range = 8388608;
    ClampRangeToTimeField((1ll << 24) - 1, 30, 0, spec);
    EXPECT_EQ(spec.range, 8388608u);
    gTav[0].sweepmode = SweepMode::Folded;
    gTav[0].periods = 0;
    ClampRangeToTimeField(1ll << 24, 30, 0, spec);
    EXPECT_EQ(spec.range, 1048576u);
    // A shift as wide as the value gives 0 channels, never an undefined shift.
    spec.range = 5;
    spec.bitshift = 200;
    ClampRangeToTimeField(1ll << 40, 30, 0, spec);
    EXPECT_EQ(spec.range, 0u);

    // Time differences: the clamped lstchan is the next choice's time value.
    SetUp();
    tav.sweepmode = SweepMode::TimeDiff | SweepMode::TagBits;
    tav.tagbits = 12;
    gModule[0].lstchan = 1ll << 30;
    spec.range = 8388608;
    spec.bitshift = 10;
    EXPECT_EQ(Choose(), 0xd);
    EXPECT_EQ(gModule[0].lstchan, (1ll << 24) - 1);
    EXPECT_EQ(Choose(), 0xd);
}

TEST_F(TimePatchTest, CounterFormatsAndTheirFields)
{
    const struct {
        uint32_t stamp;
        int64_t t;
        uint16_t code;
        uint32_t s1;
    } cases[] = {
        {1, 1024, 0x35, 0x3FFFFF}, {1, 1025, 0x29, 0xFFFFFF}, {1, 262145, 0x2d, 0x3FFFFF},
        {3, 1024, 0x31, 0x7FF},    {2, 262144, 0x21, 0xFFF},  {2, 1073741824, 0x25, 0x7FF},
        {1, 1073741825, 0x1, 0x1234}, {4, 1024, 0x1, 0x1234},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        SetUp();
        gModuleRecord[0].Capabilities = 1u << 27;
        gModuleRecord[0].S1Mask = 0x1234;
        gScSetting[0].scstamp = c.stamp;
        gScSetting[0].scarm = 1;
        Sweep(c.t);
        EXPECT_EQ(Choose(), c.code);
        EXPECT_EQ(gModuleRecord[0].S1Mask, c.s1);
    }
    // Without counters (and present) or with the scalers off, the plain choice.
    SetUp();
    gScSetting[0].scstamp = 1;
    gScSetting[0].scarm = 1;
    Sweep(1024);
    EXPECT_EQ(Choose(), 0x1c);
    gModuleRecord[0].Absent = 1;
    EXPECT_EQ(Choose(), 0x35);
}

TEST_F(TimePatchTest, RoundToIntHalvesAwayFromZero)
{
    EXPECT_EQ(RoundToInt(2.5), 3);
    EXPECT_EQ(RoundToInt(-2.5), -3);
    EXPECT_EQ(RoundToInt(2.4999), 2);
    EXPECT_EQ(RoundToInt(1e300), INT32_MAX);
    EXPECT_EQ(RoundToInt(0.0 / 0.0), 0);
}

// Every code at every speed against the mask table of the word formats; codes the table lacks:
// even ones mask as 0x18, odd ones keep the mask.
TEST_F(TimePatchTest, DataFormatFollowsTheFormatTable)
{
    static int stored;
    gRovud.StoreTAVSetting = [](const TAVSetting*, int m) { stored = m + 1; return 7; };
    const struct {
        uint16_t code;
        uint64_t mask;
    } table[] = {
        {0x1c, 0x1FFFFF},        {0x18, 0x7FFFFFFF},     {0x15, 0x1FFFFF},      {0x11, 0x7FFFFFF},
        {0xd, 0x7FFFFFFFF},      {0x9, 0x7FFFFFFFFFF},   {0x5, 0x7FFFFFFFFFFF}, {0x31, 0x1FFFFF},
        {0x35, 0x1FFFFF},        {0x21, 0x1FFFFFFF},     {0x29, 0x1FFFFFFF},    {0x25, 0x1FFFFFFFFFF},
        {0x2d, 0x1FFFFFFFFFF},   {0x1, 0},
    };
    const uint64_t format1[] = {0x7FFFFFFFFFFFFF, 0xFFFFFFFFFFFFFF, 0x1FFFFFFFFFFFFFF, 0x3FFFFFFFFFFFFFF, 0x3FFFFFFFFFFFFFF};
    for (int speed = 3; speed <= 7; ++speed) {
        gModule[0].speed = speed;
        for (const auto& row : table) {
            SCOPED_TRACE(testing::Message() << std::hex << row.code << " speed " << speed);
            gTav[0].memmode = 0xC7;
            stored = 0;
            TAVSetting s{};
            EXPECT_EQ(SetDataFormat(0, row.code, &s), 7);
            EXPECT_EQ(stored, 1);
            EXPECT_EQ(gEval.TimeMask64[0], row.code == 0x1 ? format1[speed - 3] : row.mask);
            EXPECT_EQ(gEval.EventWidth[0], (row.code & 1) ? 8u : 4u);
            EXPECT_EQ(gTav[0].memmode, (row.code & 1) ? 0xF7u : 0xD7u);
        }
    }
    gModule[0].speed = 4;
    SetDataFormat(0, 0x1, nullptr);
    EXPECT_EQ(gEval.TimeMask64[0], 0xFFFFFFFFFFFFFFull);
    SetDataFormat(0, 0x3, nullptr);
    EXPECT_EQ(gEval.TimeMask64[0], 0xFFFFFFFFFFFFFFull);
    SetDataFormat(0, 0x42, nullptr);
    EXPECT_EQ(gEval.TimeMask64[0], 0x7FFFFFFFull);
    // Tag masks: only with the tag bit, at most 16 bits.
    TAVSetting s{};
    s.sweepmode = SweepMode::TagBits;
    for (const auto& [bits, mask] : {std::pair{0, 0}, {5, 0x1F}, {16, 0xFFFF}, {40, 0xFFFF}, {-3, 0}}) {
        s.tagbits = bits;
        SetDataFormat(0, 0xd, &s);
        EXPECT_EQ(gModuleRecord[0].TagMask, mask) << bits;
    }
    s.sweepmode = 0;
    s.tagbits = 5;
    SetDataFormat(0, 0xd, &s);
    EXPECT_EQ(gModuleRecord[0].TagMask, 0);
    gRovud.StoreTAVSetting = nullptr;
}
