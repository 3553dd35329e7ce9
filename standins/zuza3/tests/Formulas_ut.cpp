// The stand-in's formulas against values computed here, and its bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "Formulas.h"

namespace {

class FormulasTest : public ::testing::Test {
protected:
    // Saved defaults outlive a single call, so each test starts from a reset and leaves one behind
    // for the next.
    void SetUp() override { ResetFormulas(); }
    void TearDown() override { ResetFormulas(); }
    static int32_t Value(int formula, CustomFormParams p, const std::vector<uint32_t>& c, int channel)
    {
        // The odd start value shows up in the comparison if FormulaValue answers true without
        // writing a result.
        int32_t v = -12345;
        EXPECT_TRUE(FormulaValue(formula, p, c.data(), channel, static_cast<int>(c.size()), &v));
        return v;
    }
};

TEST_F(FormulasTest, EveryFormulaHasTextsAndDefaults)
{
    for (int i = 0; i < kFormulaCount; ++i) {
        CustomFormParams p{};
        CustomFormDesc d{};
        ASSERT_TRUE(FormulaDefaults(i, &p, &d)) << i;
        EXPECT_GT(std::strlen(d.description), 0u);
        EXPECT_GT(std::strlen(d.title), 0u);
        EXPECT_GT(p.length, 0);
        for (char* label : d.label) EXPECT_NE(label, nullptr);
    }
    CustomFormParams p{};
    CustomFormDesc d{};
    EXPECT_FALSE(FormulaDefaults(kFormulaCount, &p, &d));
    EXPECT_FALSE(FormulaDefaults(-1, &p, &d));
    // Saved parameters become the defaults.
    const CustomFormParams saved{77, 5, 0, 0, 0};
    // Index 2 is the third formula, counted from 0; its saved length 77 and param1 5 must come
    // back through FormulaDefaults.
    ASSERT_TRUE(SaveFormulaDefaults(2, &saved));
    ASSERT_TRUE(FormulaDefaults(2, &p, &d));
    EXPECT_EQ(p.length, 77);
    EXPECT_EQ(p.param1, 5);
    EXPECT_FALSE(SaveFormulaDefaults(6, &p));
}

TEST_F(FormulasTest, ValuesOfTheSimpleFormulas)
{
    // Traced from these counts: formula 1 at channel 1 gives 8 x 3 / 2 = 12, formula 2 at channel
    // 2 gives 1 - 10 = -9, and formula 3 at channel 0 sums three channels, 3 + 8 + 1 = 12.
    const std::vector<uint32_t> c = {3, 8, 1, 0, 20, 7};
    struct Case {
        int formula;
        CustomFormParams p;
        int channel;
        int32_t value;
    } cases[] = {
        {1, {6, 3, 2, 0, 0}, 1, 12},   {1, {6, 3, 0, 0, 0}, 4, 60},   // divisor below 1 acts as 1
        {2, {6, 10, 0, 0, 0}, 2, -9},  {2, {6, 10, 0, 0, 0}, 4, 10},
        {3, {6, 3, 0, 0, 0}, 0, 12},   {3, {6, 3, 0, 0, 0}, 4, 27},   // the sum stops at the last channel
        {3, {6, 0, 0, 0, 0}, 4, 20},   {4, {6, 0, 0, 0, 0}, 3, 20},   // width below 1 acts as 1
        {4, {6, 0, 0, 0, 0}, 5, 0},    {5, {6, 2, 0, 0, 0}, 4, 1},
        {5, {6, 2, 0, 0, 0}, 1, 0},    {5, {6, -1, 0, 0, 0}, 5, 0},
    };
    for (const Case& k : cases) EXPECT_EQ(Value(k.formula, k.p, c, k.channel), k.value) << k.formula << "/" << k.channel;
    // A non-zero start proves that the failing call itself writes the 0.
    int32_t v = 5;
    EXPECT_FALSE(FormulaValue(7, CustomFormParams{}, c.data(), 0, 6, &v));
    EXPECT_EQ(v, 0);
    // Nothing is read at or beyond the channel count given (the vector is exact for ASan).
    const std::vector<uint32_t> two = {4, 9};
    EXPECT_EQ(Value(3, {2, 5, 0, 0, 0}, two, 1), 9);
    // Channel 2 equals the count of 2: the call still answers true, with the value 0.
    EXPECT_EQ(Value(1, {2, 1, 1, 0, 0}, two, 2), 0);
}

TEST_F(FormulasTest, FourierMagnitudeKeptWhileTheInputIsUnchanged)
{
    std::vector<uint32_t> c(24);
    // The counts stay between 10 and 104, so the conversion to unsigned never meets a negative
    // number.
    for (size_t i = 0; i < c.size(); ++i) c[i] = static_cast<uint32_t>(50 + 40 * std::sin(0.9 * i) + (i % 3) * 7);
    for (int length : {16, 24, 12}) {
        const CustomFormParams p{length, 0, 0, 0, 0};
        const int n = std::min<int>(length, static_cast<int>(c.size()));
        for (int k = 0; k < n; ++k) {
            std::complex<double> sum = 0;
            // The product runs from left to right in double, so k * i / n is not cut to a whole
            // number.
            for (int i = 0; i < n; ++i) sum += static_cast<double>(c[i]) * std::polar(1.0, -2 * std::acos(-1.0) * k * i / n);
            // The half unit of tolerance allows for a magnitude rounded to a whole number.
            EXPECT_NEAR(Value(6, p, c, k), std::abs(sum), 0.5 + 1e-9) << length << "/" << k;
        }
        EXPECT_EQ(Value(6, p, c, n), 0);
    }
    const CustomFormParams p{16, 0, 0, 0, 0};
    const int32_t dc = Value(6, p, c, 0);
    c[3] += 100;
    EXPECT_EQ(Value(6, p, c, 0) - dc, 100); // channel 0 takes the new counts
    const int32_t before = Value(6, p, c, 1);
    c[3] += 1000;
    // Channel 1 is asked before channel 0, because a call for channel 0 would take in the raised
    // counts first.
    EXPECT_EQ(Value(6, p, c, 1), before);    // other channels keep the transform
    EXPECT_NE(Value(6, p, c, 0), dc + 100);
}

} // namespace
