#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ToolbarBitmaps.h"

namespace {

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}
uint32_t Get32(const std::vector<uint8_t>& v, size_t at)
{
    return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 |
           uint32_t(v[at + 3]) << 24;
}

// A packed DIB of exactly the bytes it needs: header, `masks` bytes, `colors` table entries,
// then the bits. The vector holds nothing more, so the sanitizer sees any read past it.
std::vector<uint8_t> MakeDib(int width, int height, int bitCount, uint32_t clrUsed,
                             uint32_t colors, uint32_t compression = 0, size_t masks = 0)
{
    const size_t stride = (size_t(width) * bitCount + 31) / 32 * 4;
    std::vector<uint8_t> dib(40 + masks + colors * 4 + stride * size_t(height < 0 ? -height : height));
    Put32(dib, 0, 40);
    Put32(dib, 4, uint32_t(width));
    Put32(dib, 8, uint32_t(height));
    dib[12] = 1;
    dib[14] = uint8_t(bitCount);
    Put32(dib, 16, compression);
    Put32(dib, 32, clrUsed);
    return dib;
}

const std::array<uint32_t, 6> kReplacement = {0x111111, 0x222222, 0x333333,
                                              0x444444, 0x555555, 0x666666};

}  // namespace

TEST(ToolbarBitmapList, EntriesNumberTheirImagesInOrder)
{
    std::vector<ToolbarBitmapEntry> list;
    EXPECT_EQ(AddBitmapEntry(list, 5, 0, 0x100), 0);
    EXPECT_EQ(AddBitmapEntry(list, 3, 0, 0x200), 5);
    EXPECT_EQ(AddBitmapEntry(list, 2, 0, 0x100), 0);   // has enough images
    EXPECT_EQ(AddBitmapEntry(list, 4, 0, 0x200), 5);   // the last entry grows
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].imageCount, 4);
    EXPECT_EQ(AddBitmapEntry(list, 7, 0, 0x100), 9);   // too small and not last: a new entry
    EXPECT_EQ(AddBitmapEntry(list, 2, 0x40, 0x100), 16);  // another instance is another bitmap
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3].loaded, 0u);

    struct Case { int image, entry, first; };
    const Case cases[] = {{0, 0, 0}, {4, 0, 0}, {5, 1, 5}, {8, 1, 5}, {9, 2, 9},
                          {15, 2, 9}, {17, 3, 16}, {18, -1, 0}, {-1, -1, 0}};
    for (const Case& c : cases) {
        int first = 0;
        EXPECT_EQ(FindBitmapEntry(list, c.image, &first), c.entry) << c.image;
        if (c.entry >= 0) {
            EXPECT_EQ(first, c.first) << c.image;
        }
    }
}

TEST(PackedDib, LayoutOfEachDepthWithinTheBytes)
{
    struct Case {
        int bitCount; uint32_t clrUsed, colors, compression; size_t masks;
        uint32_t expectedColors; size_t bitsOffset;
    };
    const Case cases[] = {
        {1, 0, 2, 0, 0, 2, 48},
        {4, 6, 6, 0, 0, 6, 64},        // biClrUsed sets the table size
        {8, 0, 256, 0, 0, 256, 1064},
        {24, 0, 0, 0, 0, 0, 40},       // no table: the bits follow the header
        {24, 2, 2, 0, 0, 2, 48},       // an optional table of a deep picture is skipped
        {16, 0, 0, 3, 12, 0, 52},      // three masks
        {32, 0, 0, 0, 0, 0, 40},
    };
    for (const Case& c : cases) {
        const auto dib = MakeDib(22, 19, c.bitCount, c.clrUsed, c.colors, c.compression, c.masks);
        PackedDibLayout layout;
        ASSERT_TRUE(ParsePackedDib(dib.data(), dib.size(), &layout)) << c.bitCount;
        EXPECT_EQ(layout.colorCount, c.expectedColors) << c.bitCount;
        EXPECT_EQ(layout.colorOffset, 40u + c.masks) << c.bitCount;
        EXPECT_EQ(layout.bitsOffset, c.bitsOffset) << c.bitCount;
        EXPECT_FALSE(ParsePackedDib(dib.data(), dib.size() - 1, &layout)) << c.bitCount;
    }
}

TEST(PackedDib, RejectsWhatItCannotHold)
{
    PackedDibLayout layout;
    auto dib = MakeDib(22, 19, 4, 0, 16);
    EXPECT_FALSE(ParsePackedDib(dib.data(), 39, &layout));
    EXPECT_FALSE(ParsePackedDib(nullptr, 100, &layout));
    auto bad = dib;
    Put32(bad, 0, 100000);  // header larger than the data
    EXPECT_FALSE(ParsePackedDib(bad.data(), bad.size(), &layout));
    bad = dib;
    Put32(bad, 4, 0);
    EXPECT_FALSE(ParsePackedDib(bad.data(), bad.size(), &layout));
    bad = dib;
    bad[14] = 3;
    EXPECT_FALSE(ParsePackedDib(bad.data(), bad.size(), &layout));
    bad = dib;
    Put32(bad, 4, 0x7FFFFFFF);  // a width whose rows overflow 32 bits
    EXPECT_FALSE(ParsePackedDib(bad.data(), bad.size(), &layout));
    bad = dib;
    Put32(bad, 16, 2);  // run-length coded without a byte count
    EXPECT_FALSE(ParsePackedDib(bad.data(), bad.size(), &layout));
    // Top-down pictures are whole pictures too.
    auto topDown = MakeDib(22, -19, 8, 4, 4);
    EXPECT_TRUE(ParsePackedDib(topDown.data(), topDown.size(), &layout));
}

TEST(PackedDib, MapsTheFirstSixteenColorsOfSmallPicturesOnly)
{
    // 8 bits, 20 colours: the six map colours, an unmapped one, and the map colours again
    // past entry 16.
    auto dib = MakeDib(4, 2, 8, 20, 20);
    const uint32_t table[] = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x0000FF, 0xFF00FF,
                              0x123456, 0xFFC0C0C0};
    for (size_t i = 0; i < 20; ++i) Put32(dib, 40 + 4 * i, i < 8 ? table[i] : 0x808080);
    PackedDibLayout layout;
    ASSERT_TRUE(RemapPackedDib(dib.data(), dib.size(), kReplacement, &layout));
    const uint32_t expected[] = {0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666,
                                 0x123456, 0x333333};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(Get32(dib, 40 + 4 * i), expected[i]) << i;
    for (size_t i = 8; i < 16; ++i) EXPECT_EQ(Get32(dib, 40 + 4 * i), 0x222222u) << i;
    for (size_t i = 16; i < 20; ++i) EXPECT_EQ(Get32(dib, 40 + 4 * i), 0x808080u) << i;

    // A colour is replaced once, even when its replacement is another map colour.
    auto once = MakeDib(4, 2, 4, 2, 2);
    Put32(once, 40, 0xC0C0C0);
    Put32(once, 44, 0xFFFFFF);
    std::array<uint32_t, 6> toWhite = kReplacement;
    toWhite[2] = 0xFFFFFF;  // face is white
    ASSERT_TRUE(RemapPackedDib(once.data(), once.size(), toWhite, &layout));
    EXPECT_EQ(Get32(once, 40), 0xFFFFFFu);
    EXPECT_EQ(Get32(once, 44), 0x444444u);

    // Deeper pictures keep every byte, including bytes that look like map colours.
    for (int depth : {16, 24, 32}) {
        auto deep = MakeDib(4, 2, depth, 0, 0);
        for (size_t i = 40; i < deep.size(); ++i) deep[i] = (i % 3) ? 0xC0 : 0x80;
        const auto before = deep;
        ASSERT_TRUE(RemapPackedDib(deep.data(), deep.size(), kReplacement, &layout)) << depth;
        EXPECT_EQ(deep, before) << depth;
    }
}

TEST(ToolbarColors, DitherAndColorOrder)
{
    const auto rows = DitherRows();
    for (size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(rows[r], r % 2 ? 0x55u : 0xAAu);
    EXPECT_EQ(ColorRefToQuad(0x00030201), 0x00010203u);
    EXPECT_EQ(QuadToColorRef(ColorRefToQuad(0x00ABCDEF)), 0x00ABCDEFu);
}
