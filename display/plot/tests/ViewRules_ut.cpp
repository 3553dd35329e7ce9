// What the view dialogs accept, clamp and snap; the scale target; the linear/logarithmic switch
// and the raise of a count scale.
#include <gtest/gtest.h>

#include <cstdint>

#include "PlotFixture.h"
#include "ViewRules.h"

namespace {

// The accepted maximum is unsigned 32-bit and the minimum signed 32-bit, both ends included, and
// the maximum must lie strictly above the minimum.
TEST(ViewRules, ScaleLimitsRefusals)
{
    struct Case {
        double max, min;
        bool ok;
        uint32_t upper;
        int32_t lower;
    } const cases[] = {
        {1000, 0, true, 1000, 0},
        {4294967295.0, -2147483648.0, true, 4294967295u, INT32_MIN},
        {100, 100, false, 0, 0}, // not above the minimum
        {100, 200, false, 0, 0},
        {-1, -10, false, 0, 0},  // a negative maximum
        {9e9, 0, false, 0, 0},   // 2^32 and more
        {100, -3e9, false, 0, 0}, // below the signed range
    };
    for (const Case& c : cases) {
        // Both outputs start at 7, a value that no accepted case yields, so a refusal that still
        // wrote to either of them would show up below.
        uint32_t upper = 7;
        int32_t lower = 7;
        EXPECT_EQ(TakeScaleLimits(c.max, c.min, &upper, &lower), c.ok) << c.max << " " << c.min;
        EXPECT_EQ(upper, c.ok ? c.upper : 7u);
        EXPECT_EQ(lower, c.ok ? c.lower : 7);
    }
}

TEST(ViewRules, IsometricClampsAndSnapping)
{
    // Precession goes to the nearest quarter turn: 44.9 gives 0, 45 gives 90, and 315 would reach
    // 360 and wraps to 0. Tilt is held within 1 to 89 degrees. Height comes in percent and is
    // stored as a fraction of at most 0.99, so 60.5 becomes 0.605 and 150 becomes 0.99.
    struct Case {
        double precession, tilt, height;
        double p, t, h;
    } const cases[] = {
        {44.9, 0.5, 150, 0, 1, 0.99},
        {45, 120, 60.5, 90, 89, 0.605},
        {314, 35, 5, 270, 35, 0.05},
        {315, 89, 99, 0, 89, 0.99},
    };
    for (const Case& c : cases) {
        IsoParams iso = kIsoDefaults;
        TakeIsoValues(c.precession, c.tilt, c.height, &iso);
        EXPECT_EQ(iso.precession, c.p) << c.precession;
        EXPECT_EQ(iso.tilt, c.t) << c.tilt;
        EXPECT_DOUBLE_EQ(iso.heightFraction, c.h) << c.height;
    }
}

TEST(ViewRules, SingleViewChoices)
{
    EXPECT_EQ(SymbolSizeOf(25), 20u);
    EXPECT_EQ(SymbolSizeOf(0), 1u);
    EXPECT_EQ(SymbolSizeOf(8), 8u);
    // "All" excludes the other boxes; clearing it leaves the maximum pixel.
    uint32_t m = PixelMode::Min | PixelMode::Mean | PixelMode::FittedPeak;
    // FittedPeak is independent of the others: it survives both the setting and the clearing of
    // All.
    m = PixelModesAfterClick(m, PixelMode::All, true);
    EXPECT_EQ(m, PixelMode::All | PixelMode::FittedPeak);
    EXPECT_EQ(PixelModesAfterClick(m, PixelMode::All, false), PixelMode::Max | PixelMode::FittedPeak);
    EXPECT_EQ(PixelModesAfterClick(PixelMode::All, PixelMode::Min, true), PixelMode::Min);
    // Clearing the last box leaves no mode at all; the fallback to Max belongs to clearing All.
    EXPECT_EQ(PixelModesAfterClick(PixelMode::Max, PixelMode::Max, false), 0u);
    EXPECT_EQ(CurveStyleOf(1, 3, true, true), 1u | 4u | 8u | (3u << 4));
    EXPECT_STREQ(HalfButtonLabels(true).low, "low half (rising edge)");
    EXPECT_STREQ(HalfButtonLabels(false).high, "high half (rising edge)");
}

class ScaleCommandsTest : public PlotFixture {};

TEST_F(ScaleCommandsTest, TargetIsTheLastWindowOfTheSpectrum)
{
    SetSpectrum(0, std::vector<uint32_t>(100));
    SetSpectrum(1, std::vector<uint32_t>(100));
    gDisplays.baseCount = 2;
    gDisplays.windowCount = 3;
    Record(0, 0);
    Record(1, 1);
    // Records 0 and 1 are the base displays, 2 to 4 the windows. Spectrum 0 is in 0, 2 and 4,
    // spectrum 1 in 1 and 3, so the highest index wins. The handles are just distinct non-null
    // numbers.
    for (int i = 2; i < 5; ++i) Record(i, i == 3 ? 1 : 0).window = reinterpret_cast<WindowHandle>(uintptr_t(i));
    EXPECT_EQ(FindScaleTarget(0), 4);
    EXPECT_EQ(FindScaleTarget(1), 3);
    EXPECT_EQ(FindScaleTarget(5), -1);

    DisplayRecord* d = DisplayAt(4);
    // Set beforehand to show that switching autoscale off clears the automatic minimum too.
    d->scale.autoscmin = 1;
    SetAutoscale(d, 0);
    EXPECT_EQ(d->scale.autoscale, 0);
    EXPECT_EQ(d->scale.autoscmin, 0);
    ShowRange(*d, 0, 100, 10, 100);
    SetScaleMaxOf(d, 500);
    EXPECT_EQ(d->view.upper, 500);
    // The span counts both ends: 500 - 10 + 1 = 491, and 501 once the minimum is 0.
    EXPECT_EQ(d->view.span, 491);
    SetScaleMinOf(d, 0);
    EXPECT_EQ(d->view.span, 501);
    EXPECT_EQ(d->fullRedraw, 1);
    SetScaleMaxOf(nullptr, 5); // no target: nothing
}

TEST_F(ScaleCommandsTest, ToggleLinLog)
{
    SetSpectrum(0, std::vector<uint32_t>(100));
    DisplayRecord& d = Record(1, 0);
    // Differs from the view's 300, so the switch back to linear shows which region its maximum
    // comes from.
    d.full.upper = 5000;
    ShowRange(d, 0, 100, 10, 300);
    d.scale.autoscmin = 1;
    ToggleLinLogRecord(&d);
    // Autoscale on: 0 .. 4.0 before the autoscale; linear to log clears autoscmin.
    EXPECT_EQ(d.view.upper, 4.0);
    EXPECT_EQ(d.view.lower, 0);
    EXPECT_EQ(d.view.span, 5.0);
    EXPECT_EQ(d.scale.scaletype, kScaleLog);
    EXPECT_EQ(d.scale.autoscmin, 0);
    EXPECT_EQ(gOptions.scaletype, kScaleLog);
    // Log to linear without autoscale: the full region's values.
    d.scale.autoscale = 0;
    ToggleLinLogRecord(&d);
    EXPECT_EQ(d.view.upper, 5000);
    EXPECT_EQ(d.scale.scaletype, kScaleLinear);
    // Without a display only the defaults flip.
    gOptions.autoscmin = 1;
    // The defaults followed the record back to linear in the previous call, so this flip makes
    // them logarithmic again.
    ToggleLinLogRecord(nullptr);
    EXPECT_EQ(gOptions.scaletype, kScaleLog);
    EXPECT_EQ(gOptions.autoscmin, 0);
}

TEST_F(ScaleCommandsTest, RaiseScaleMaxPositions)
{
    SetSpectrum(0, std::vector<uint32_t>(100));
    DisplayRecord& d = Record(1, 0);
    ShowRange(d, 0, 100, 0, 100);
    d.full.upper = 100;
    RaiseScaleMax(d, 1000, 500);
    EXPECT_EQ(d.full.upper, 1000);
    // The position runs from the top in thousandths and is truncated: 499.5 becomes 499.
    EXPECT_EQ(d.scalePos, 499); // (1000 - 500) x 1000 / 1001
    EXPECT_EQ(d.view.upper, 500);
    EXPECT_EQ(d.view.span, 501);
    // Logarithmic with a lower value of 0: 1 is used as the lower value.
    d.scale.scaletype = kScaleLog;
    RaiseScaleMax(d, 10000, 100);
    EXPECT_EQ(d.scalePos, 500); // log10(100) / log10(10000)
    // The requested 100 is below the 500 already shown, and the view keeps its 500.
    EXPECT_EQ(d.view.upper, 500);
}

} // namespace
