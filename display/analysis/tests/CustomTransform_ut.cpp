// The custom-formula library as the program holds it: its texts copied bounded, the values of
// custom displays with the true channel count, the automatic transform's length.
#include <gtest/gtest.h>

#include <string>

#include "AnalysisFixture.h"
#include "CustomTransform.h"

namespace {

std::string gLong(300, 'x');
char gTitle[] = "Title";
// The channel count last handed to FakeCalcForm; -1 until it is called.
int gCalcChannels = -1;

// Offers three formulas with lengths 100, 101 and 102; the 0 for index 3 ends the list. Null
// descriptions and labels are given on purpose, since the program must turn them into empty
// strings.
int FakeGetCustomForm(int index, CustomFormParams* p, CustomFormDesc* desc)
{
    if (index >= 3) return 0;
    *p = CustomFormParams{100 + index, 1, 2, 3, 4};
    desc->description = index == 0 ? gLong.data() : nullptr;
    desc->title = gTitle;
    desc->label[0] = index == 1 ? gLong.data() : nullptr;
    return 1;
}

int FakeCalcForm(int formula, const CustomFormParams* p, const uint32_t* counts, int channel, int32_t* value,
                 int channels)
{
    gCalcChannels = channels;
    *value = channel < channels ? static_cast<int32_t>(counts[channel]) * p->param1 - formula : 0;
    return 1;
}

class CustomTransformTest : public AnalysisFixture {
protected:
    void TearDown() override
    {
        // gCustom is global, so without this reset the fake functions and the made-up library
        // handle would carry over into later tests.
        gCustom = CustomFormState{};
        AnalysisFixture::TearDown();
    }
};

TEST_F(CustomTransformTest, FormulasAreCopiedBounded)
{
    EXPECT_EQ(FillCustomForms(), 0); // no GetCustomForm: no formulas
    gCustom.GetCustomForm = FakeGetCustomForm;
    ASSERT_EQ(FillCustomForms(), 3);
    // One byte of each buffer is kept for the terminator, so a text that is too long is cut to the
    // size less one.
    EXPECT_EQ(std::string(gCustom.forms[0].description), gLong.substr(0, kCustomTextBytes - 1));
    EXPECT_EQ(std::string(gCustom.forms[1].label[0]), gLong.substr(0, kCustomLabelBytes - 1));
    EXPECT_STREQ(gCustom.forms[2].label[0], "");
    EXPECT_STREQ(gCustom.forms[2].description, "");
    EXPECT_EQ(gCustom.forms[2].defaults.length, 102);
    // The program's title is its own: editing it leaves the library's text alone.
    std::snprintf(gCustom.forms[0].title, kCustomTitleBytes, "%s", "Edited");
    EXPECT_STREQ(gTitle, "Title");
}

TEST_F(CustomTransformTest, ValuesWithTheTrueChannelCount)
{
    gCustom.GetCustomForm = FakeGetCustomForm;
    FillCustomForms();
    Spectrum(0, {5, 6, 7, 8});
    DisplayRecord& d = Record(4, 0);
    d.channels = 100; // more than the spectrum holds
    // The formula number in derivedKind counts from 1, so 2 means index 1 in gCustom.forms.
    d.derivedKind = 2 << DerivedKind::FormulaShift;
    SetCustomParams(d, CustomFormParams{100, 3, 0, 0, 0});
    int32_t v = -1;
    EXPECT_FALSE(CustomValue(d, 2, 7, &v)); // no CalcForm
    EXPECT_EQ(v, 0);
    gCustom.CalcForm = FakeCalcForm;
    ASSERT_TRUE(CustomValue(d, 2, 7, &v));
    // Count 7 times param1 3 less formula number 2 gives 19: the library receives the number
    // counted from 1, and the display's own parameters instead of the defaults.
    EXPECT_EQ(v, 7 * 3 - 2);
    EXPECT_EQ(gCalcChannels, 4);
    EXPECT_EQ(CustomFormulaIndex(d), 1);
    d.derivedKind = 5 << DerivedKind::FormulaShift; // beyond the three formulas
    EXPECT_EQ(CustomFormulaIndex(d), -1);
}

TEST_F(CustomTransformTest, AutomaticTransformLength)
{
    // The length is the largest power of two that fits, and 0 below 4096: 3000 gives 0 and not
    // 2048, while 16383, one short of 16384, falls to 8192.
    const std::pair<int64_t, int32_t> cases[] = {{6000, 4096}, {3000, 0},         {4096, 4096},
                                                 {40000, 32768}, {16383, 8192}, {0, 0}};
    for (const auto& [channels, length] : cases) EXPECT_EQ(AutoTransformLength(channels), length) << channels;
    gCustom.library = reinterpret_cast<void*>(1);
    // Five formulas are too few even with a library present; the sixth makes the transform
    // available.
    gCustom.count = 5;
    EXPECT_FALSE(AutoTransformAvailable());
    gCustom.count = 6;
    EXPECT_TRUE(AutoTransformAvailable());
}

} // namespace
