// The COLORS dialog's rules: item texts and entries, palette size and map count changes.
#include <gtest/gtest.h>

#include <string>

#include "ColorItems.h"

namespace {

ColorTable Table(int32_t colors, int32_t mapcol)
{
    ColorTable t{};
    SetDefaultIndices(t, colors);
    t.mapcol = mapcol;
    for (int i = 0; i < colors; ++i) t.RGB[i] = 0x010203u * (i + 1);
    return t;
}

std::string Text(int item)
{
    char text[40];
    DisplayItemText(item, text, sizeof text);
    return text;
}

TEST(ColorItems, ItemsNameTheirEntries)
{
    ColorTable t = Table(256, 13);
    EXPECT_EQ(DisplayItemCount(t.mapcol), 37);
    EXPECT_EQ(Text(0), "Desktop Window");
    EXPECT_EQ(Text(17), "1. compared spectra");
    EXPECT_EQ(Text(24), "Map display background");
    EXPECT_EQ(Text(25), "MAP001");
    EXPECT_EQ(Text(36), "MAP012");
    // Compared spectrum k draws in S[15 - k].
    EXPECT_EQ(ItemIndex(t, 17), &t.S[14]);
    EXPECT_EQ(ItemIndex(t, 23), &t.S[8]);
    EXPECT_EQ(ItemIndex(t, 2), &t.S[15]);
    EXPECT_EQ(ItemIndex(t, 6), &t.S[1]);
    EXPECT_EQ(ItemIndex(t, 14), &t.S[6]);
    EXPECT_EQ(ItemIndex(t, 24), &t.M[0]);
    EXPECT_EQ(ItemIndex(t, 36), &t.M[12]);
    EXPECT_EQ(ItemIndex(t, 37), nullptr);
    EXPECT_EQ(ItemIndex(t, 7), nullptr);
    EXPECT_EQ(ElementColor(t, 1), &t.Window);
    EXPECT_EQ(ElementColor(t, 12), &t.AxisTick);
    EXPECT_EQ(ElementColor(t, 14), nullptr);
    for (int item = 0; item < 37; ++item)
        EXPECT_EQ(IsElementItem(item), ElementColor(t, item) != nullptr) << item;
}

TEST(ColorItems, TheColourIndexOfAnItem)
{
    ColorTable t = Table(64, 20);
    t.S[15] = 9;
    EXPECT_EQ(GetItemColorIndex(t, 2), 9);
    // An element colour: the first palette entry of its 24-bit colour, the palette flag aside.
    t.RGB[40] = t.RGB[41] = 0x02123456;
    t.AxisGrid = 0x123456;
    EXPECT_EQ(GetItemColorIndex(t, 13), 40);
    t.AxisGrid = 0x654321;
    EXPECT_EQ(GetItemColorIndex(t, 13), -1);
    t.M[3] = 70; // outside the palette
    EXPECT_EQ(GetItemColorIndex(t, 27), -1);
}

TEST(ColorItems, ASmallerPaletteLeavesNoIndexOutsideIt)
{
    ColorTable t = Table(256, 96);
    for (int k = 0; k < 16; ++k) t.S[k] = 10 + k;  // 10 .. 25
    for (int i = 0; i < 96; ++i) t.M[i] = 200 - i; // 200 .. 105
    t.M[5] = 20;
    t.M[6] = 32; // equal to the new size: names no colour
    t.S[0] = 16;
    SetPaletteSize(t, 32);
    EXPECT_EQ(t.colors, 32);
    EXPECT_EQ(t.mapcol, 32);
    EXPECT_EQ(t.S[0], 16u);
    EXPECT_EQ(t.S[6], 16u);
    EXPECT_EQ(t.S[7], 0u); // 17
    EXPECT_EQ(t.M[5], 20u);
    EXPECT_EQ(t.M[6], 0u);
    for (int i = 0; i < 256; ++i) EXPECT_LT(t.M[i], 32u) << i;
    for (int i = 32; i < 256; ++i) EXPECT_EQ(t.RGB[i], 0u) << i;
    EXPECT_EQ(t.RGB[31], 0x010203u * 32);

    // 16 colours: an S index of 16 (kept by the rule above) is outside too.
    t.S[3] = 16;
    SetPaletteSize(t, 16);
    EXPECT_EQ(t.S[3], 0u);
    EXPECT_EQ(t.mapcol, 16);
}

TEST(ColorItems, MapCountAndPaletteChoices)
{
    ColorTable t = Table(64, 20);
    SetMapCount(t, 12);
    EXPECT_EQ(t.mapcol, 13);
    SetMapCount(t, 63);
    EXPECT_EQ(t.mapcol, 64);
    SetMapCount(t, 500);
    EXPECT_EQ(t.mapcol, 64);
    EXPECT_EQ(PaletteSizeChoices(16), 1);
    EXPECT_EQ(PaletteSizeChoices(256), 5);
}

} // namespace
