// The live colour set of the display program: 16 to 256 palette colours, the item indices of
// single spectra and of the map colour scale, nine element colours, and one brush and pen per
// palette colour. Colour values are 0x00BBGGRR (palette-relative 0x02BBGGRR on palette screens).
#pragma once

#include <cstddef>
#include <cstdint>

#include "DisplayHandles.h"

inline constexpr int kMaxColors = 256;
inline constexpr int kItemColors = 16;
inline constexpr size_t kColorFileNameBytes = 128;

// Single-spectrum items (indices into S).
namespace SItem {
inline constexpr int Background = 0;
inline constexpr int FittedFunction = 1;
inline constexpr int MeanPixel = 2;
inline constexpr int MinPixel = 3;
inline constexpr int Bar = 4;
inline constexpr int Roi = 5;
inline constexpr int SelectedRoi = 6;
inline constexpr int Data = 15; // compared spectrum k uses 15 - k
} // namespace SItem

struct ColorTable {
    int32_t colors;  // 16, 32, 64, 128 or 256, never more than ScreenColors
    int32_t mapcol;  // map colours, counting the map background M[0]
    BrushHandle Brushes[kMaxColors]; // below `colors` only
    PenHandle Pens[kMaxColors];
    uint32_t RGB[kMaxColors];        // 0 at and above `colors`
    uint32_t M[kMaxColors];          // map colour indices into RGB, M[0] the background
    uint32_t S[kItemColors];         // single-spectrum item indices into RGB
    uint32_t MapRGB[kMaxColors];     // RGB[M[i]]
    uint32_t SRGB[kItemColors];      // RGB[S[k]]
    uint32_t Desktop;
    uint32_t Window;
    uint32_t TxtFg;
    uint32_t TxtBg;
    uint32_t UsrTxtFg;
    uint32_t UsrTxtBg;
    uint32_t AxisFrame;
    uint32_t AxisTick;
    uint32_t AxisGrid;
    char ColorFileName[kColorFileNameBytes];
};

struct ColorState {
    int32_t PaletteScreen;   // the screen is a palette device
    int32_t ScreenColors;    // 16 or 256
    int32_t defaultColors;   // default `colors` and `mapcol`
    PaletteHandle DisplayPalette;
};

extern ColorTable gColors;
extern ColorState gColorState;

// A table index that names a colour of the table (the index itself, or 0 when it does not).
inline uint32_t ColorIndex(const ColorTable& t, uint32_t index)
{
    return index < static_cast<uint32_t>(t.colors) && index < kMaxColors ? index : 0;
}

// Counts and indices of the defaults (the palette colours stay as they are).
void SetDefaultIndices(ColorTable& t, int32_t count);

// The colour file: reads into `table` only when the whole file was read; 1 read, 0 not.
int ReadColorFile(const char* name, ColorTable& table);
// 1 written, 0 when the file cannot be created.
int WriteColorFile(const char* name, const ColorTable& table);

// The reading state of one colour file (the copy being filled and whether the frame colour
// was met already: a second "AxisFrame=" line is the tick colour).
struct ColorFileReader {
    ColorTable copy;
    bool frameSeen;
};
// One line: 1 go on, 0 reject the file.
int ParseColorFile(const char* line, ColorFileReader& reader);
