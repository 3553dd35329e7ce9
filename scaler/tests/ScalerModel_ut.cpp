/*
 * Checks the rules that turn counter blocks and records into texts, rates and bar positions,
 * without windows or shared memory. Values and Bars build the input, and each rate test passes in
 * a history and then compares both the returned texts and the history left behind, because the
 * next rate is measured from it. The ratemeter and the status view are tested apart since their
 * rules differ: the ratemeter holds its rates when a counter goes back, while the status view
 * shows a negative rate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "ScalerModel.h"
#include "SpectrumSections.h"

namespace {

// A module's values: counters 1..6, real and live time, scaler time (ms).
ScalerValues Values(std::initializer_list<int64_t> counters, int64_t time, int64_t realtime = 0,
                    int64_t livetime = 0)
{
    // Counters that are not listed stay 0. List at most six: entries 6 and 7 are overwritten by
    // the real and live time, and more than eight would run past the array.
    ScalerValues v{};
    int i = 0;
    for (int64_t c : counters) v.value[i++] = c;
    v.value[6] = realtime;
    v.value[7] = livetime;
    v.time = time;
    return v;
}

// Bars 1..4 on scalers 1..4, every full scale `scrmax`.
ScInfo Bars(double scrmax)
{
    ScInfo info{};
    for (int b = 0; b < kBars; ++b) info.scrbar[b] = b;
    for (double& m : info.scrmax) m = scrmax;
    return info;
}

TEST(ScalerValuesTest, ValuesAddTheirOffsetsAndTheUpdateFlagSkipsTheBlock)
{
    int64_t words[ScalerWord::Count] = {};
    // Each sum is different, so a swapped word would show: value 0 is 100 + 1000 = 1100 and value
    // 7 is 107 + 8000 = 8107.
    for (int i = 0; i < 8; ++i) {
        words[i] = 100 + i;
        words[10 + i] = 1000 * (i + 1);
    }
    words[8] = 1700000000000;   // wall clock of the last read, ms
    words[18] = -1699999990000; // accumulated time minus the start time
    words[9] = 77;              // not a value
    ScalerValues v{};
    ASSERT_TRUE(ReadScalerValues(words, &v));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v.value[i], 100 + i + 1000 * (i + 1)) << i;
    // 1700000000000 - 1699999990000 leaves 10000 ms.
    EXPECT_EQ(v.time, 10000);

    // Counts beyond 32 bits, and sums that pass 64 bits wrap instead of overflowing.
    words[0] = int64_t{1} << 32;
    // 4294967296 + 5 = 4294967301, which would be 5 if the sum were cut to 32 bits.
    words[10] = 5;
    words[1] = std::numeric_limits<int64_t>::max();
    words[11] = 1;
    ASSERT_TRUE(ReadScalerValues(words, &v));
    EXPECT_EQ(v.value[0], 4294967301);
    EXPECT_EQ(v.value[1], std::numeric_limits<int64_t>::min());

    words[19] = 1;
    // The 9 is a marker: a refused read must leave the caller's values as they were.
    ScalerValues untouched = Values({9}, 9);
    EXPECT_FALSE(ReadScalerValues(words, &untouched));
    EXPECT_EQ(untouched.value[0], 9);
}

TEST(ScalerBarsTest, ScalerIndexFullScaleAndPosition)
{
    // 5 is the last valid index, so 6 is the first that falls back to scaler 0.
    for (int32_t bar : {-1, 6, 7, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()})
        EXPECT_EQ(BarScaler(bar), 0) << bar;
    for (int32_t bar = 0; bar < 6; ++bar) EXPECT_EQ(BarScaler(bar), bar);
    ScInfo info{};
    info.scrbar[0] = 9;
    info.scrbar[1] = 5;
    info.scrbar[2] = -3;
    CheckBarScalers(&info);
    EXPECT_EQ(info.scrbar[0], 0);
    EXPECT_EQ(info.scrbar[1], 5);
    EXPECT_EQ(info.scrbar[2], 0);

    // The position is cut, not rounded: 999 of 1000 is 99.9 percent and gives 99. A rate of 1e300
    // must be limited before it is converted to int, since converting a double beyond the int
    // range is undefined. NAN is not above 0, so as a full scale it means 1000, and as a rate it
    // gives position 0.
    const struct {
        double rate;
        double scrmax;
        int position;
    } cases[] = {
        {500, 0, 50},        // full scale 0 means 1000
        {500, -7, 50},
        {500, NAN, 50},
        {1000, 0, 100},
        {1001, 0, 100},      // above the full scale
        {1e300, 2, 100},     // far beyond what an int holds
        {0, 0, 0},
        {-50, 0, 0},
        {NAN, 0, 0},
        {999, 1000, 99},     // truncated
        {1, 5e8, 0},
        {7, 100, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BarPosition(c.rate, FullScale(c.scrmax)), c.position) << c.rate << " of " << c.scrmax;
}

TEST(ScalerBarsTest, TypedFullScale)
{
    // Reading and accepting are separate steps. "  300 cps" reads as 300 because parsing stops at
    // the first character that does not fit. "nan" is read too, but every comparison with it is
    // false, so the range test refuses it. Both bounds are exclusive: 1 and 5e8 are refused.
    const struct {
        const char* text;
        bool read;
        bool accepted;
    } cases[] = {
        {"2", true, true},
        {"1", true, false},
        {"500000000", true, false},
        {"499999999.9", true, true},
        {"5e8", true, false},
        {"1.0001", true, true},
        {"  300 cps", true, true},
        {"-20", true, false},
        {"nan", true, false},
        {"inf", true, false},
        {"abc", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        // Stays -1 when no number is read; c.read is tested first below, so this start value never
        // decides a case.
        double v = -1;
        EXPECT_EQ(ParseEditDouble(c.text, &v), c.read) << c.text;
        EXPECT_EQ(c.read && FullScaleAccepted(v), c.accepted) << c.text;
    }
    // At most 60 characters are read: a one and 69 zeros reads as 1e59.
    double v = 0;
    ASSERT_TRUE(ParseEditDouble(("1" + std::string(69, '0')).c_str(), &v));
    EXPECT_DOUBLE_EQ(v, 1e59);
}

TEST(ScalerNameTest, SixtyBytesWithoutTerminator)
{
    ScSetting s{};
    // Name 0 fills its 60 bytes without a NUL and name 1 follows it directly, so reading too far
    // would append Ms to the Ns.
    std::memset(s.scname[0], 'N', sizeof s.scname[0]);
    std::memset(s.scname[1], 'M', sizeof s.scname[1]);
    std::strcpy(s.scname[2], "Beam");
    EXPECT_EQ(ScalerName(s.scname[0]), std::string(60, 'N'));
    EXPECT_EQ(ScalerName(s.scname[2]), "Beam");
    EXPECT_EQ(ScalerName(s.scname[5]), "");
}

// One refresh of the ratemeter for bar 1 (scaler 1), from a given history.
struct RateCase {
    // The expected rate and position are compared only when `rates` is Rates. Of `before` and
    // `after`, bar 1's last value and the time matter for the checks.
    const char* what;
    double scrmax;
    RatemeterHistory before;
    int64_t count;   // scaler 1
    int64_t time;    // ms
    bool running;
    RateShow rates;
    const char* rate;
    int position;
    RatemeterHistory after;
};

TEST(RatemeterRulesTest, Cases)
{
    // A rate is the count difference times 1000 over the time difference in ms: (2500 - 500) *
    // 1000 / (3000 - 1000) = 1000, which is 10 percent of 10000. One count in 3 ms is 333.3, shown
    // as "333" with the bar at 33. Held rates leave the history alone, so the next rate spans the
    // whole gap. A stopped module takes over the new count, 700, but keeps the old time, 1000.
    const RateCase cases[] = {
        {"default full scale", 0, {}, 500, 1000, true, RateShow::Rates, "500", 50, {{500}, 1000}},
        {"a rate above the full scale", 100, {}, 500, 1000, true, RateShow::Rates, "500", 100, {{500}, 1000}},
        {"a rate that no int holds", 2, {}, 1000000000000000, 1, true, RateShow::Rates,
         "1,000,000,000,000,000,000", 100, {{1e15}, 1}},
        {"since the last rate", 10000, {{500}, 1000}, 2500, 3000, true, RateShow::Rates, "1,000", 10,
         {{2500}, 3000}},
        {"the smallest step, 1 ms", 10000, {{500}, 1000}, 501, 1001, true, RateShow::Rates, "1,000", 10,
         {{501}, 1001}},
        {"rounded", 0, {{0}, 0}, 1, 3, true, RateShow::Rates, "333", 33, {{1}, 3}},
        {"no time passed", 0, {{500}, 1000}, 700, 1000, true, RateShow::Keep, "", 0, {{500}, 1000}},
        {"the clock went back", 0, {{500}, 1000}, 700, 900, true, RateShow::Keep, "", 0, {{500}, 1000}},
        {"a counter went back", 0, {{500}, 1000}, 400, 2000, true, RateShow::Keep, "", 0, {{500}, 1000}},
        {"a time of 0 clears the history", 0, {{500}, 1000}, 400, 0, true, RateShow::Keep, "", 0, {{0}, 0}},
        {"not running", 0, {{500}, 1000}, 700, 2000, false, RateShow::Zero, "", 0, {{700}, 1000}},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ScInfo info = Bars(c.scrmax);
        // A copy, because the refresh writes to the history it is given.
        RatemeterHistory h = c.before;
        // Scalers 2..4 follow scaler 1, so that every bar moves.
        const ScalerValues v = Values({c.count, c.count, c.count, c.count, 0, 0}, c.time);
        const RatemeterTexts t = UpdateRatemeterTexts(&v, c.running, info, 0, &h);
        // Counter texts are due in every case, even when the rates are held.
        EXPECT_TRUE(t.values);
        EXPECT_EQ(t.rates, c.rates);
        if (c.rates == RateShow::Rates) {
            EXPECT_EQ(t.rate[0], c.rate);
            EXPECT_EQ(t.position[0], c.position);
        }
        EXPECT_EQ(h.last[0], c.after.last[0]);
        EXPECT_EQ(h.time, c.after.time);
    }
}

TEST(RatemeterRulesTest, EachBarShowsItsScalerAgainstItsFullScale)
{
    // Two bars share scaler 6 and two end up on scaler 1. From an empty history at 1000 ms the
    // rates equal the counts: 2000 of 4000 and 100 of 200 both put the bar at 50.
    ScInfo info{};
    info.scrbar[0] = 5;
    info.scrbar[1] = 5;
    info.scrbar[2] = 0;
    info.scrbar[3] = 42; // from the store: taken as scaler 1
    info.scrmax[5] = 4000;
    info.scrmax[0] = 200;
    RatemeterHistory h{};
    const ScalerValues v = Values({100, 0, 0, 0, 0, 2000}, 1000);
    const RatemeterTexts t = UpdateRatemeterTexts(&v, true, info, 0, &h);
    ASSERT_EQ(t.rates, RateShow::Rates);
    EXPECT_EQ(t.rate[0], "2,000");
    EXPECT_EQ(t.position[0], 50);
    EXPECT_EQ(t.rate[1], "2,000");
    EXPECT_EQ(t.rate[2], "100");
    EXPECT_EQ(t.position[2], 50);
    EXPECT_EQ(t.rate[3], "100");

    // One bar's counter going back holds every bar.
    const ScalerValues back = Values({50, 0, 0, 0, 0, 9000}, 2000);
    // Scaler 6 rose from 2000 to 9000, but scaler 1 fell from 100 to 50, so no rate is shown and
    // even the bars on scaler 6 keep their history.
    const RatemeterTexts held = UpdateRatemeterTexts(&back, true, info, 0, &h);
    EXPECT_EQ(held.rates, RateShow::Keep);
    EXPECT_EQ(h.last[0], 2000);
    EXPECT_EQ(h.time, 1000);
}

TEST(RatemeterRulesTest, ValueTexts)
{
    RatemeterHistory h{};
    // The -1 tells the two print modes apart: signed it would read "-1", while as an unsigned
    // 64-bit integer it is 2^64 - 1. Only scalers 3 and 4 have their mask bits set, so the -5 of
    // scaler 2 keeps its sign. The time 12345 ms is shown in seconds.
    const ScalerValues v = Values({1234, -5, 4294967301, -1, 12, 0}, 12345, 98765, -3);
    // Scalers 3 and 4 are marked unsigned.
    const RatemeterTexts t = UpdateRatemeterTexts(&v, true, Bars(0), 0b1100, &h);
    ASSERT_TRUE(t.values);
    EXPECT_EQ(t.value[0], "1,234");
    EXPECT_EQ(t.value[1], "-5");
    EXPECT_EQ(t.value[2], "4,294,967,301");
    EXPECT_EQ(t.value[3], "18,446,744,073,709,551,615");
    EXPECT_EQ(t.value[4], "12");
    EXPECT_EQ(t.realtime, "98,765");
    EXPECT_EQ(t.livetime, "-3");
    EXPECT_EQ(t.time, "12.345");

    // A count that a double cannot hold exactly is shown exactly when marked unsigned.
    const ScalerValues big = Values({(int64_t{1} << 53) + 1}, 1);
    // The value is 2^53 + 1, the first integer that a double has to round. Its time, 1, lies
    // before the 12345 in the history, which holds the rate but not the value text.
    EXPECT_EQ(UpdateRatemeterTexts(&big, true, Bars(0), 1, &h).value[0], "9,007,199,254,740,993");
}

TEST(RatemeterRulesTest, ABlockBeingRewrittenShowsNothingButTheZeroRatesOfAStoppedModule)
{
    // The sevens show that a refresh without values changes no history, even for a stopped module;
    // with values, a stopped module's last counts would be replaced.
    RatemeterHistory h{{7, 7, 7, 7}, 50};
    RatemeterTexts t = UpdateRatemeterTexts(nullptr, true, Bars(0), 0, &h);
    EXPECT_FALSE(t.values);
    EXPECT_EQ(t.rates, RateShow::Keep);
    t = UpdateRatemeterTexts(nullptr, false, Bars(0), 0, &h);
    EXPECT_FALSE(t.values);
    EXPECT_EQ(t.rates, RateShow::Zero);
    EXPECT_EQ(h.last[0], 7);
    EXPECT_EQ(h.time, 50);
}

TEST(StatusRulesTest, RateOnlyAfterMoreThan900Ms)
{
    // The limit is strict: 900 ms after the last rate nothing happens, while 901 ms give 900 *
    // 1000 / 901 = 998.9, shown as "999". A falling counter gives (1000 - 2000) * 1000 / 2000 =
    // -500. Unlike the ratemeter's, this history stays whole when the module is stopped.
    const struct {
        const char* what;
        StatusHistory before;
        int64_t count;
        int64_t time;
        bool running;
        RateShow rates;
        const char* rate;
        StatusHistory after;
    } cases[] = {
        {"first second", {0, 0}, 2000, 1000, true, RateShow::Rates, "2,000", {2000, 1000}},
        {"900 ms are not enough", {2000, 1000}, 2900, 1900, true, RateShow::Keep, "", {2000, 1000}},
        {"901 ms are", {2000, 1000}, 2900, 1901, true, RateShow::Rates, "999", {2900, 1901}},
        {"counting down", {2000, 1000}, 1000, 3000, true, RateShow::Rates, "-500", {1000, 3000}},
        {"a time of 0", {2000, 1000}, 0, 0, true, RateShow::Keep, "", {0, 0}},
        {"not running", {2000, 1000}, 5000, 9000, false, RateShow::Zero, "", {2000, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StatusHistory h = c.before;
        const ScalerValues v = Values({c.count}, c.time);
        const StatusTexts t = UpdateStatusTexts(&v, c.running, &h);
        EXPECT_TRUE(t.values);
        EXPECT_EQ(t.rates, c.rates);
        if (c.rates == RateShow::Rates) {
            EXPECT_EQ(t.rate, c.rate);
        }
        EXPECT_EQ(h.last, c.after.last);
        EXPECT_EQ(h.time, c.after.time);
    }
}

TEST(StatusRulesTest, ValueTexts)
{
    StatusHistory h{};
    // The smallest int64_t has no positive counterpart, so formatting it by plain negation would
    // overflow.
    const ScalerValues v = Values({1234, -5, 0, 0, 0, 7}, 1500, -5, std::numeric_limits<int64_t>::min());
    // Values are shown for a stopped module too; only its rate goes to zero.
    const StatusTexts t = UpdateStatusTexts(&v, false, &h);
    EXPECT_EQ(t.value[0], "1,234");
    EXPECT_EQ(t.value[1], "-5");
    EXPECT_EQ(t.value[5], "7");
    EXPECT_EQ(t.realtime, "-5");
    EXPECT_EQ(t.livetime, "-9,223,372,036,854,775,808");
    EXPECT_EQ(t.time, "1.500");
    EXPECT_FALSE(UpdateStatusTexts(nullptr, true, &h).values);
}

TEST(ScalerModulesTest, CountIsClampedForIndexing)
{
    // A negative count becomes 0, so loops over the modules do not run at all; 4 is the largest
    // count that the tables can hold.
    EXPECT_EQ(ClampModuleCount(-3), 0);
    EXPECT_EQ(ClampModuleCount(0), 0);
    EXPECT_EQ(ClampModuleCount(3), 3);
    EXPECT_EQ(ClampModuleCount(4), 4);
    EXPECT_EQ(ClampModuleCount(9), 4);
}

} // namespace
