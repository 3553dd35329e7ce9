// The colourable items of the COLORS dialog and the rules by which the dialog changes a colour
// table: palette size, map count, the colour an item holds and a colour given to an item.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ColorTable.h"

// Items: 0 "Desktop Window" .. 23 "7. compared spectra", 24 "Map display background", then
// "MAP001" .. for the map colours.
inline constexpr int kMapBackgroundItem = 24;

// The number of items with `mapcol` map colours (counting the background).
int DisplayItemCount(int32_t mapcol);
// The list text of an item ("" for an item that does not exist).
void DisplayItemText(int item, char* out, size_t size);
// True for the items that hold a colour value (desktop, window, texts, axis) instead of a
// palette index.
bool IsElementItem(int item);
// The element colour of an element item, or null.
uint32_t* ElementColor(ColorTable& t, int item);
// The S or M entry of an index item, or null (element items, items beyond the map colours).
uint32_t* ItemIndex(ColorTable& t, int item);

// The palette index whose colour the item shows: its S or M index, or for an element colour the
// first palette entry of the same 24-bit colour; -1 when there is none.
int GetItemColorIndex(const ColorTable& t, int item);

// A new palette size (16 .. 256, a power of two): the map count follows it, item and map indices
// that would name no colour of the smaller palette become 0, and the colours above it 0.
void SetPaletteSize(ColorTable& t, int32_t colors);
// `count` map colours besides the background (1 .. colors - 1).
void SetMapCount(ColorTable& t, int32_t count);
// The number of palette sizes a screen of `screenColors` offers (16, 32, .. up to it).
int PaletteSizeChoices(int32_t screenColors);
