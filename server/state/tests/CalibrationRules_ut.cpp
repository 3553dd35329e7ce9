// Which calibration a spectrum holds (the clock's time calibration or a user's), and the first
// channel of a model 6 module that starts its sweeps at the start input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "CalibrationKind.h"
#include "FirstChannel.h"
#include "SectionTable.h"
#include "Settings.h"

namespace {

// Each row writes a unit, caluse and calpoints into spectrum 3 and asks for the verdict. Rows
// differ from the accepted "nsec" case in the unit, the formula or the points, so a wrong verdict
// points to the rule that failed.
TEST(CalibrationKindTest, TheUnitTheFormulaAndThePointsTellTheClocksCalibrationFromAUsers)
{
    SpectrumTexts texts{};
    // The table borrows the address of a local object, so the view must be null again before the
    // test returns, or later tests would follow a dangling pointer.
    gSections.views[3].textview = &texts;
    struct Case {
        const char* name;
        const char* unit;
        int32_t caluse;
        int32_t calpoints;
        bool clock;
    } cases[] = {
        {"the built-in calibration, in use", "nsec", 1, 0, true},
        {"the built-in calibration, not in use", "nsec", 0, 0, true},
        {"a user's unit", "keV", 1, 0, false},
        {"another spelling of the time unit", "ns", 1, 0, false},
        {"a unit that begins like the clock's", "nsec2", 1, 0, false},
        {"no unit", "", 1, 0, false},
        {"a quadratic formula in nsec", "nsec", 3, 0, false},
        {"a square-root law in nsec", "nsec", 7, 0, false},
        {"a linear calibration in nsec fitted to points", "nsec", 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the whole field, so nothing of a longer unit such as "nsec2" stays behind the end
        // of the next one.
        std::memset(texts.calunit, 0, sizeof texts.calunit);
        std::strcpy(texts.calunit, c.unit);
        gSetting[3].caluse = c.caluse;
        gSetting[3].calpoints = c.calpoints;
        EXPECT_EQ(CarriesClockCalibration(3), c.clock);
    }
    // A unit that fills its field without an end: not the clock's.
    std::memset(texts.calunit, 'n', sizeof texts.calunit);
    // These values pass together with "nsec", so only the unterminated unit can cause the refusal.
    gSetting[3].caluse = 1;
    gSetting[3].calpoints = 0;
    EXPECT_FALSE(CarriesClockCalibration(3));
    // Without its texts section, or outside the spectra, no spectrum holds it.
    std::strcpy(texts.calunit, "nsec");
    // Shows that the spectrum qualifies again, so the refusal after the view is set to null comes
    // from the missing texts alone.
    EXPECT_TRUE(CarriesClockCalibration(3));
    gSections.views[3].textview = nullptr;
    EXPECT_FALSE(CarriesClockCalibration(3));
    // The nearest indexes on either side of the valid range 0..63.
    EXPECT_FALSE(CarriesClockCalibration(-1));
    EXPECT_FALSE(CarriesClockCalibration(kMaxSpectra));
    // The settings are global, so spectrum 3 is reset for the tests that follow.
    gSetting[3] = SettingData{};
}

TEST(FirstChannelTest, AModelSixThatStartsAtTheStartInputHasTheFirstChannelOneAtLeast)
{
    constexpr uint32_t kMultiStart = SweepMode::FirstChannelOption;
    struct Case {
        const char* name;
        uint32_t model;
        uint32_t sweepmode;
        double fstchan;
        double ruled;
    } cases[] = {
        {"model 6, start input, 0", 6, 0xB080, 0.0, 1.0},
        {"model 6, start input, 0.5 (measured as 0)", 6, 0xB080, 0.5, 1.0},
        {"model 6, start input, below 0", 6, 0xB080, -3.0, 1.0},
        {"model 6, start input, 1", 6, 0xB080, 1.0, 1.0},
        {"model 6, start input, 20", 6, 0xB080, 20.0, 20.0},
        {"model 6, Multi-Start, 0", 6, 0xB080 | kMultiStart, 0.0, 0.0},
        {"model 6, Multi-Start, 20", 6, kMultiStart, 20.0, 20.0},
        {"model 4, 0", 4, 0xB080, 0.0, 0.0},
        {"model 5, 0", 5, 0, 0.0, 0.0},
    };
    // With 0xB080, model 6 raises 0.5 to 1 but keeps 20; adding kMultiStart lets 0 stand, as
    // models 4 and 5 do.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RuledFirstChannel(c.model, c.sweepmode, c.fstchan), c.ruled);
    }
    // NaN compares false with every number, so a plain "less than 1" test would let it through;
    // the expected result is still 1.
    EXPECT_EQ(RuledFirstChannel(6, 0, std::nan("")), 1.0);
}

} // namespace
