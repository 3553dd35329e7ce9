#include <gtest/gtest.h>

#include "Hardware.h"
#include "ServerState.h"
#include "Settings.h"

TEST(TimeBase, PllValueRoundTrip)
{
    EXPECT_EQ(FreqToPllValue(1.25e10), 2500000u);
    EXPECT_EQ(FreqToPllValue(1e10), 2000000u);
    EXPECT_EQ(FreqToPllValue(10004999.0), 2000u); // 1000.4999 rounds down
    EXPECT_EQ(FreqToPllValue(10005000.0), 2002u); // 1000.5 rounds up: 1001 x 2
    EXPECT_DOUBLE_EQ(PllValueToFreq(2500000u), 1.25e10);
}

TEST(TimeBase, CalcBinWidth)
{
    ResetServerState();
    gModule[0].speed = 6;
    EXPECT_DOUBLE_EQ(CalcBinWidth(1e10, 0, 0), 0.1);
    EXPECT_DOUBLE_EQ(CalcBinWidth(1e10, 0, 1), 0.2);
    EXPECT_DOUBLE_EQ(CalcBinWidth(1.25e10, 0, 0), 0.08);
    EXPECT_DOUBLE_EQ(CalcBinWidth(1e10, 0, 6), 6.4);
    EXPECT_DOUBLE_EQ(CalcBinWidth(1e10, 0, 8), 25.6);
    ResetServerState();
}

struct MaxTimeCase {
    uint32_t sweepmode;
    int tagbits;
    uint32_t range;
    int roimax;
    uint32_t periods;
    uint32_t bitshift;
    double fstchan;
    uint64_t expected;
};

TEST(TimeBase, MaxTimeValue)
{
    const uint64_t limit = (1ull << 48) - 1;
    const MaxTimeCase cases[] = {
        // Endless: 36 bits with 6 or more tag bits in use, else 47 bits.
        {SweepMode::Endless | SweepMode::TagBits, 8, 4096, 0, 0, 0, 0, (1ull << 36) - 1},
        {SweepMode::Endless | SweepMode::TagBits, 5, 4096, 0, 0, 0, 0, (1ull << 47) - 1},
        {SweepMode::Endless, 8, 4096, 0, 0, 0, 0, (1ull << 47) - 1},
        // The larger of range and roimax, at the module's own bin width.
        {0, 0, 1024, 2000, 0, 6, 0, 2001},
        {0, 0, 4096, 100, 0, 6, 0, 4097},
        // One bin shift above the speed code doubles it, one below halves it.
        {0, 0, 1024, 0, 0, 7, 0, 2049},
        {0, 0, 1024, 0, 0, 5, 0, 513},
        // Folded: times the periods.
        {SweepMode::Folded, 0, 1000, 0, 3, 6, 0, 3001},
        // The first channel adds; a negative one counts as 0.
        {0, 0, 1024, 0, 0, 6, 10.7, 1035},
        {0, 0, 1024, 0, 0, 6, -5.0, 1025},
        // Beyond 48 bits the value ends at the limit, however far the shift goes.
        {0, 0, 0xFFFFFFFF, 0, 0, 30, 0, limit},
        {SweepMode::Folded, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF, 6, 0, limit},
        {0, 0, 4096, 0, 0, 0xFFFF, 0, limit},
        {0, 0, 4096, 0, 0, 6, 1e300, limit},
    };
    gModule[0].speed = 7; // counts as 6
    for (const MaxTimeCase& c : cases) {
        TAVSetting t{};
        SettingData s{};
        t.sweepmode = c.sweepmode;
        t.tagbits = c.tagbits;
        t.periods = c.periods;
        t.fstchan = c.fstchan;
        s.range = c.range;
        s.roimax = c.roimax;
        s.bitshift = c.bitshift;
        EXPECT_EQ(MaxTimeValue(0, t, s), c.expected)
            << "sweepmode " << c.sweepmode << " range " << c.range << " bitshift " << c.bitshift;
    }
}
