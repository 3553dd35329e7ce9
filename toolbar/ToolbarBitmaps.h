// The toolbar's bitmap list, the layout of a packed device-independent bitmap as a bitmap
// resource stores it, the mapping of its grey colours to the system colours, and the dither
// pattern of checked buttons. Standard C++: handles are carried as opaque integers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Size of one button image in a toolbar bitmap.
inline constexpr int kImageWidth = 22;
inline constexpr int kImageHeight = 19;

// One bitmap of a toolbar. An entry with an instance is a bitmap resource (resource = its id)
// that the toolbar loads and owns; without an instance, resource is the caller's bitmap
// handle, which the toolbar never deletes.
struct ToolbarBitmapEntry {
    int imageCount;
    uintptr_t instance;
    uintptr_t resource;
    uintptr_t loaded;  // the bitmap in use, 0 while not loaded
};

// Adds a bitmap and answers its first image index (images are numbered through the entries
// in order); an entry with the same instance and resource is reused when it holds enough
// images or, as the last entry, can grow. -1 when memory runs out.
int AddBitmapEntry(std::vector<ToolbarBitmapEntry>& list, int imageCount, uintptr_t instance,
                   uintptr_t resource);

// The entry that holds image index `image` and its first image index; -1 when none does.
int FindBitmapEntry(const std::vector<ToolbarBitmapEntry>& list, int image, int* firstImage);

// Where the parts of a packed DIB (a BITMAPINFOHEADER, masks, colour table, then the bits)
// lie. Only what the byte count can hold is accepted.
struct PackedDibLayout {
    int32_t width;
    int32_t height;
    uint16_t bitCount;
    uint32_t colorCount;   // colour table entries
    size_t colorOffset;    // of the colour table (RGBQUAD, 0x00RRGGBB as a little-endian word)
    size_t bitsOffset;     // of the picture bits
};
bool ParsePackedDib(const uint8_t* dib, size_t size, PackedDibLayout* layout);

// The grey and primary colours of toolbar pictures and the system colour that replaces each
// (values of COLOR_xxx, kept here as numbers so this file needs no Win32 header).
struct ColorMapEntry {
    uint32_t from;      // RGBQUAD value 0x00RRGGBB
    int systemColor;
};
inline constexpr std::array<ColorMapEntry, 6> kToolbarColorMap = {{
    {0x000000, 18},  // black by COLOR_BTNTEXT
    {0x808080, 16},  // grey by COLOR_BTNSHADOW
    {0xC0C0C0, 15},  // silver by COLOR_BTNFACE
    {0xFFFFFF, 20},  // white by COLOR_BTNHIGHLIGHT
    {0x0000FF, 13},  // blue by COLOR_HIGHLIGHT
    {0xFF00FF, 5},   // magenta by COLOR_WINDOW
}};
inline constexpr size_t kMappedColorEntries = 16;

// Replaces, in the first 16 entries of a colour table, every colour of the map by
// replacement[map row] (RGBQUAD values).
void RemapColorTable(uint32_t* table, size_t count,
                     const std::array<uint32_t, kToolbarColorMap.size()>& replacement);

// Parses a packed DIB and, when it has 8 bits per pixel or fewer, maps the first 16 entries
// of its colour table in place; deeper pictures stay as they are. False when the bytes do not
// hold a whole picture.
bool RemapPackedDib(uint8_t* dib, size_t size,
                    const std::array<uint32_t, kToolbarColorMap.size()>& replacement,
                    PackedDibLayout* layout);

// A COLORREF (0x00BBGGRR) as an RGBQUAD value (0x00RRGGBB) and back.
inline constexpr uint32_t ColorRefToQuad(uint32_t c)
{
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline constexpr uint32_t QuadToColorRef(uint32_t q) { return ColorRefToQuad(q); }

// Rows of the 8 x 8 checkerboard of the dither brush, one 32-bit DIB row each (leftmost pixel
// in the top bit of the first byte).
std::array<uint32_t, 8> DitherRows();
