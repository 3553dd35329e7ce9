/*
 * Maps the item numbers of the colour list to the fields of a ColorTable and keeps the table's
 * indices in range when its sizes change. Items below kMapBackgroundItem are either colour values
 * or indices in S; from there on they are entries of M. ElementColor and ItemIndex return pointers
 * into the caller's table, at most one of them non-null for an item, and writing through them
 * changes the table. GetItemColorIndex asks both to find the palette entry an item shows.
 */
#include "ColorItems.h"

#include <algorithm>
#include <cstdio>

namespace {

const char* const kItemTexts[kMapBackgroundItem + 1] = {
    "Desktop Window",
    "Display Window",
    "Single spectrum data",
    "Single spectrum background",
    "Single spectrum mean pixel",
    "Single spectrum min pixel",
    "Fitted function",
    "Main text foreground",
    "Main text background",
    "Private text foreground",
    "Private text background",
    "Axis Frame",
    "Axis Tick",
    "Axis Grid",
    "Selected ROI",
    "ROI",
    "Bar",
    "1. compared spectra",
    "2. compared spectra",
    "3. compared spectra",
    "4. compared spectra",
    "5. compared spectra",
    "6. compared spectra",
    "7. compared spectra",
    "Map display background",
};

// The S entry of items 2 .. 6 and 14 .. 23 (-1: not an S item).
constexpr int kSItems[kMapBackgroundItem] = {-1, -1, 15, 0, 2, 3, 1, -1, -1, -1, -1, -1,
                                             -1, -1, 6,  5, 4, 14, 13, 12, 11, 10, 9, 8};

} // namespace

// The map count includes the background, so a mapcol of 1 gives 25 items, numbered 0 to 24.
int DisplayItemCount(int32_t mapcol)
{
    return kMapBackgroundItem + std::clamp(mapcol, 1, kMaxColors);
}

void DisplayItemText(int item, char* out, size_t size)
{
    if (!size) return;
    out[0] = '\0';
    if (item >= 0 && item <= kMapBackgroundItem) std::snprintf(out, size, "%s", kItemTexts[item]);
    else if (item > kMapBackgroundItem && item < kMapBackgroundItem + kMaxColors)
        std::snprintf(out, size, "MAP%03d", item - kMapBackgroundItem);
}

bool IsElementItem(int item)
{
    return item == 0 || item == 1 || (item >= 7 && item <= 13);
}

// Items 7 to 13 follow the order of kFields: item 11 takes entry 4, AxisFrame.
uint32_t* ElementColor(ColorTable& t, int item)
{
    static constexpr uint32_t ColorTable::*kFields[] = {&ColorTable::TxtFg,    &ColorTable::TxtBg,
                                                        &ColorTable::UsrTxtFg, &ColorTable::UsrTxtBg,
                                                        &ColorTable::AxisFrame, &ColorTable::AxisTick,
                                                        &ColorTable::AxisGrid};
    if (item == 0) return &t.Desktop;
    if (item == 1) return &t.Window;
    if (item >= 7 && item <= 13) return &(t.*kFields[item - 7]);
    return nullptr;
}

uint32_t* ItemIndex(ColorTable& t, int item)
{
    if (item >= 0 && item < kMapBackgroundItem) return kSItems[item] >= 0 ? &t.S[kSItems[item]] : nullptr;
    const int m = item - kMapBackgroundItem;
    if (m >= 0 && m < std::clamp(t.mapcol, 1, kMaxColors)) return &t.M[m];
    return nullptr;
}

// The const_cast only lets the two accessors be shared; nothing is written. Element colours are
// compared without their high byte.
int GetItemColorIndex(const ColorTable& t, int item)
{
    ColorTable& table = const_cast<ColorTable&>(t);
    const int colors = std::clamp(t.colors, 0, kMaxColors);
    if (const uint32_t* index = ItemIndex(table, item))
        return *index < static_cast<uint32_t>(colors) ? static_cast<int>(*index) : -1;
    if (const uint32_t* element = ElementColor(table, item))
        for (int i = 0; i < colors; ++i)
            if ((t.RGB[i] & 0xFFFFFF) == (*element & 0xFFFFFF)) return i;
    return -1;
}

// The sizes are set first because the index checks rest on them. An S index above 16 is reset
// whatever the size: 20 becomes 0 even in a palette of 64.
void SetPaletteSize(ColorTable& t, int32_t colors)
{
    t.colors = std::clamp(colors, 16, kMaxColors);
    t.mapcol = std::min(t.mapcol, t.colors);
    const uint32_t limit = static_cast<uint32_t>(t.colors);
    // An index equal to or above the new size would name a brush that does not exist.
    for (uint32_t& s : t.S)
        if (s > 16 || s >= limit) s = 0;
    for (int i = 0; i < kMaxColors; ++i)
        if ((i < t.mapcol && t.M[i] > static_cast<uint32_t>(t.mapcol)) || t.M[i] >= limit) t.M[i] = 0;
    for (int i = t.colors; i < kMaxColors; ++i) t.RGB[i] = 0;
}

// One is added for the background: a count of 0 gives 1, and 40 with 16 colours gives 16.
void SetMapCount(ColorTable& t, int32_t count)
{
    t.mapcol = std::clamp(count + 1, 1, std::max(1, t.colors));
}

// A screen of 100 colours offers 16, 32 and 64, so 3; below 16 there is none.
int PaletteSizeChoices(int32_t screenColors)
{
    int n = 0;
    for (int32_t size = 16; size <= std::min(screenColors, kMaxColors); size *= 2) ++n;
    return n;
}
