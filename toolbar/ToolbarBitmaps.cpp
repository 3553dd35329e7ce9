/*
 * Numbers the images of a toolbar across its bitmaps and prepares the bytes of packed bitmaps for
 * drawing, without any Win32 call. AddBitmapEntry and FindBitmapEntry share one rule: an entry's
 * first image index is the sum of the positive image counts before it, so the order of the list is
 * part of its meaning. RemapPackedDib relies on ParsePackedDib to check every offset against the
 * byte count, and only then edits the colour table in place. DitherRows supplies the pattern for a
 * two-colour brush.
 */
#include "ToolbarBitmaps.h"

#include <algorithm>
#include <cstring>
#include <new>

int AddBitmapEntry(std::vector<ToolbarBitmapEntry>& list, int imageCount, uintptr_t instance,
                   uintptr_t resource)
{
    int first = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        ToolbarBitmapEntry& e = list[i];
        if (e.instance == instance && e.resource == resource) {
            if (e.imageCount >= imageCount) return first;
            // Only the last entry may grow, since a larger count further up would shift the image
            // numbers of the entries behind it. With entries of 10 and 5 images, asking for 12 of
            // the first one appends a second entry for the same bitmap, starting at image 15.
            if (i + 1 == list.size()) {
                e.imageCount = imageCount;
                return first;
            }
        }
        if (e.imageCount > 0) first += e.imageCount;
    }
    try {
        list.push_back(ToolbarBitmapEntry{imageCount, instance, resource, 0});
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return first;
}

int FindBitmapEntry(const std::vector<ToolbarBitmapEntry>& list, int image, int* firstImage)
{
    if (image < 0) return -1;
    int first = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const int count = list[i].imageCount;
        // Here image is never below first, so the difference cannot be negative, and no sum can
        // overflow. With entries of 10 and 5 images, image 12 fails 12 < 10, then passes 12 - 10 <
        // 5 and yields entry 1 with first image 10.
        if (count > 0 && image - first < count) {
            *firstImage = first;
            return static_cast<int>(i);
        }
        if (count > 0) first += count;
    }
    return -1;
}

namespace {

uint32_t ReadU32(const uint8_t* p)
{
    // Assembling single bytes makes the result independent of the alignment of p and of the host's
    // byte order.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// BITMAPINFOHEADER: size 0, width 4, height 8, planes 12, bit count 14, compression 16,
// image size 20, x and y resolution 24 and 28, colours used 32, colours important 36.
constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

}  // namespace

bool ParsePackedDib(const uint8_t* dib, size_t size, PackedDibLayout* layout)
{
    if (!dib || size < kInfoHeaderSize) return false;
    const uint32_t headerSize = ReadU32(dib);
    if (headerSize < kInfoHeaderSize || headerSize > size) return false;
    const int32_t width = static_cast<int32_t>(ReadU32(dib + 4));
    const int32_t height = static_cast<int32_t>(ReadU32(dib + 8));
    const uint16_t bitCount = ReadU16(dib + 14);
    const uint32_t compression = ReadU32(dib + 16);
    const uint32_t imageSize = ReadU32(dib + 20);
    const uint32_t clrUsed = ReadU32(dib + 32);
    // A negative height means rows stored from the top down; INT32_MIN is refused because it has
    // no positive counterpart in int32_t.
    if (width <= 0 || height == 0 || height == INT32_MIN) return false;
    switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }

    // Only pictures of 8 bits or fewer index a colour table; there it has biClrUsed entries,
    // or 2^bitcount when that is 0. Deeper pictures may carry an optional table of biClrUsed
    // entries, after the three masks of BI_BITFIELDS when the header is the short one.
    uint64_t colors = clrUsed;
    if (bitCount <= 8) {
        const uint32_t full = 1u << bitCount;
        if (colors == 0 || colors > full) colors = full;
    }
    uint64_t masks = 0;
    // Longer headers hold the masks inside themselves; only the 40-byte one is followed by three
    // separate 4-byte masks.
    if (compression == kBiBitfields && headerSize == kInfoHeaderSize) {
        if (bitCount != 16 && bitCount != 32) return false;
        masks = 12;
    }
    // The sums are made in 64 bits, because a biClrUsed near 2^32 times 4 would wrap in 32 bits
    // and pass the size check.
    const uint64_t colorOffset = uint64_t(headerSize) + masks;
    const uint64_t bitsOffset = colorOffset + colors * 4;

    uint64_t bitsSize;
    if (compression == kBiRgb || compression == kBiBitfields) {
        // Rows are padded to 4 bytes: 22 pixels of 4 bits are 88 bits, and (88 + 31) / 32 * 4
        // gives 12 bytes.
        const uint64_t stride = (uint64_t(width) * bitCount + 31) / 32 * 4;
        const int64_t rows = height < 0 ? -int64_t(height) : int64_t(height);
        bitsSize = stride * uint64_t(rows);
    } else if ((compression == kBiRle8 && bitCount == 8) ||
               (compression == kBiRle4 && bitCount == 4)) {
        // The length of run-length data cannot be worked out from the dimensions, so the header
        // must state it.
        if (height < 0 || imageSize == 0) return false;
        bitsSize = imageSize;
    } else {
        return false;
    }
    // The offset is checked first, so the subtraction cannot wrap below zero.
    if (bitsOffset > size || bitsSize > size - bitsOffset) return false;

    layout->width = width;
    layout->height = height;
    layout->bitCount = bitCount;
    layout->colorCount = static_cast<uint32_t>(colors);
    layout->colorOffset = static_cast<size_t>(colorOffset);
    layout->bitsOffset = static_cast<size_t>(bitsOffset);
    return true;
}

void RemapColorTable(uint32_t* table, size_t count,
                     const std::array<uint32_t, kToolbarColorMap.size()>& replacement)
{
    if (count > kMappedColorEntries) count = kMappedColorEntries;
    for (size_t i = 0; i < count; ++i) {
        // The fourth byte of an entry is ignored for the match. The colour is taken once, before
        // the search, so a replacement that equals another map colour is not mapped again.
        const uint32_t color = table[i] & 0x00FFFFFF;
        for (size_t m = 0; m < kToolbarColorMap.size(); ++m) {
            if (color == kToolbarColorMap[m].from) {
                table[i] = replacement[m];
                break;
            }
        }
    }
}

bool RemapPackedDib(uint8_t* dib, size_t size,
                    const std::array<uint32_t, kToolbarColorMap.size()>& replacement,
                    PackedDibLayout* layout)
{
    if (!ParsePackedDib(dib, size, layout)) return false;
    if (layout->bitCount > 8) return true;
    const size_t count = std::min<size_t>(layout->colorCount, kMappedColorEntries);
    // The table may start at any byte offset, so it is edited in an aligned copy and written back.
    uint32_t table[kMappedColorEntries];
    std::memcpy(table, dib + layout->colorOffset, count * 4);
    RemapColorTable(table, count, replacement);
    std::memcpy(dib + layout->colorOffset, table, count * 4);
    return true;
}

std::array<uint32_t, 8> DitherRows()
{
    std::array<uint32_t, 8> rows{};
    // 0xAA is 10101010 and 0x55 is 01010101, so neighbouring rows are offset by one pixel; the
    // other three bytes only pad the row.
    for (size_t r = 0; r < rows.size(); ++r) rows[r] = (r % 2 == 0) ? 0xAA : 0x55;
    return rows;
}
