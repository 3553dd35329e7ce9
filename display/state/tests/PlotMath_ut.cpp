// The guarded logarithms, the autoscale roundings, the integer conversion and spectrum
// references.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DeviceFamily.h"
#include "PlotMath.h"

namespace {

TEST(PlotMathTest, RoundingsOfTheAutoscale)
{
    // The step is the largest power of ten below the value: 9134 gains 1000, but an exact 100
    // gains only 10. Values up to 10 stay unchanged.
    const std::pair<double, double> leading[] = {{45, 55}, {100, 110}, {9134, 10134}, {10.5, 20.5},
                                                 {7, 7},   {10, 10},   {750, 850},    {1357, 2357}};
    for (auto [x, y] : leading) EXPECT_DOUBLE_EQ(AddLeadingUnit(x), y) << x;
    // Rounds up to a power of ten, keeping exact ones, within 10 to 1e10: -5 gives 10 and 1e12
    // gives 1e10.
    const std::pair<double, double> decades[] = {{0, 10},     {-5, 10},   {10, 10},  {10.5, 100}, {4567, 1e4},
                                                 {1e9, 1e9}, {1.5e9, 1e10}, {1e12, 1e10}};
    for (auto [x, y] : decades) EXPECT_DOUBLE_EQ(NextDecade(x), y) << x;
}

TEST(PlotMathTest, GuardedLogarithms)
{
    // The guard reaches above zero: 0.5 has a logarithm near -0.3 yet gives -1.
    EXPECT_EQ(SafeLog10(0.5), -1);
    EXPECT_EQ(SafeLog10(1), 0);
    EXPECT_DOUBLE_EQ(SafeLog10(1000), 3);
    EXPECT_DOUBLE_EQ(SafeLog(std::exp(1.0)), 1);
    EXPECT_EQ(SafeLog(0), -1);
    EXPECT_EQ(SafeLog(std::nan("")), -1);
}

TEST(PlotMathTest, NoNonFiniteValueReachesAnInteger)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Casting NaN or an out-of-range double to an integer is undefined in C++, so NaN gives 0 and
    // large values stop at the type's limits.
    EXPECT_EQ(ToInt(std::nan("")), 0);
    EXPECT_EQ(ToInt(inf), INT32_MAX);
    EXPECT_EQ(ToInt(-inf), INT32_MIN);
    EXPECT_EQ(ToInt(-2.9), -2);
    EXPECT_EQ(ToInt(3e10), INT32_MAX);
    EXPECT_EQ(DivToInt(5, 0), 0);
    EXPECT_EQ(DivToInt(5, 0, -7), -7);
    EXPECT_EQ(DivToInt(0, 0), 0);
    EXPECT_EQ(DivToInt(7, 2), 3);
    // An infinite quotient gives the third argument, not INT32_MAX as in ToInt.
    EXPECT_EQ(DivToInt(inf, 2, 9), 9);
    EXPECT_EQ(ToUint(-1), 0u);
    EXPECT_EQ(ToUint(5e9), 4294967295u);
    EXPECT_EQ(ToUint(12.7), 12u);
}

TEST(PlotMathTest, SpectrumReferencesByFamily)
{
    const SpectrumRefContext korv{FamilyKorv, 8, 8, 0};
    const SpectrumRefContext lum3{FamilyLum3, 8, 8, 0};
    const SpectrumRefContext nubis{FamilyNubis, 8, 6, 4};
    struct Case {
        uint16_t ref;
        const SpectrumRefContext* context;
        int spectrum;
    };
    // 0x4005 is 13 (5 + 8) for korv but 5 for lum3; under nubis, 2 becomes 8 (2 + 6) while 5 stays
    // 5.
    const Case cases[] = {
        {0x4005, &korv, 13},  {0x4005, &lum3, 5},    {0x8003, &korv, 3},   {0x8103, &korv, 3},
        {0x0101, &korv, 257}, {0x0005, &korv, 13},   {0x02FF, &korv, 263}, {0x0102, &lum3, 258},
        {0x4005, &nubis, 13}, {0x0002, &nubis, 8},   {0x0005, &nubis, 5},  {0x8101, &nubis, 257},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeSpectrumRef(c.ref, *c.context), c.spectrum) << std::hex << c.ref;
}

} // namespace
