/*
 * Loads and saves the colour set as a text file of keys and numbers. ReadColorFile fills a copy of
 * the caller's table: the lines pass through ParseLine to ParseColorFile, KeepWithinTable then
 * corrects counts and indices, and only after that is the copy assigned back. Lines take effect in
 * file order, and the counts read so far decide which RGB and M keys are accepted, so
 * WriteColorFile puts both counts first. Unknown keys are passed over.
 */
#include <cstdio>
#include <cstring>

#include "ColorTable.h"
#include "TextLines.h"

ColorTable gColors;
ColorState gColorState;

// Each index names the colour of the same number. count has to be at least kItemColors, or the
// last S entries would point beyond the table.
void SetDefaultIndices(ColorTable& t, int32_t count)
{
    t.colors = count;
    t.mapcol = count;
    for (int k = 0; k < kItemColors; ++k) t.S[k] = static_cast<uint32_t>(k);
    for (int i = 0; i < kMaxColors; ++i) t.M[i] = i < count ? static_cast<uint32_t>(i) : 0;
}

namespace {

bool ValidColorCount(int32_t n)
{
    return n == 16 || n == 32 || n == 64 || n == 128 || n == 256;
}

// "<prefix><i>=" for an i below `limit`: the value text, or null. Keys are compared without
// regard to case over their own length, so "RGB05=" names no colour.
const char* IndexedKey(const char* line, const char* prefix, int32_t limit, int32_t* index)
{
    if (!PrefixMatches(line, prefix)) return nullptr;
    const char* p = line + std::strlen(prefix);
    int32_t i = 0;
    // A digit must follow the prefix directly, so "SingFg=" is not taken for an S index and goes
    // on to ElementField.
    if (p[0] < '0' || p[0] > '9') return nullptr;
    if (!ReadInt(p, &i) || i < 0 || i >= limit) return nullptr;
    // 24 bytes hold the short prefixes used here, up to ten digits, the '=' and the terminator.
    char key[24];
    std::snprintf(key, sizeof key, "%s%d=", prefix, i);
    if (!PrefixMatches(line, key)) return nullptr;
    *index = i;
    return line + std::strlen(key);
}

// Finds where a named element is stored. Entries without a field share their storage with the
// index lists: "SingFg=" and "S15=" both set S[15], so the later line wins.
uint32_t* ElementField(ColorTable& t, const char* line, const char** value, bool* frameKey)
{
    struct Element {
        const char* key;
        uint32_t ColorTable::*field;
        int item; // S or M index for the index items, -1 for element colours
        bool map;
    };
    static const Element kElements[] = {
        {"Desktop=", &ColorTable::Desktop, -1, false},   {"Window=", &ColorTable::Window, -1, false},
        {"SingFg=", nullptr, 15, false},                 {"SingBg=", nullptr, 0, false},
        {"MeanPixel=", nullptr, 2, false},               {"MinPixel=", nullptr, 3, false},
        {"FitFun=", nullptr, 1, false},                  {"MapBg=", nullptr, 0, true},
        {"TxtFg=", &ColorTable::TxtFg, -1, false},       {"TxtBg=", &ColorTable::TxtBg, -1, false},
        {"UserTxtFg=", &ColorTable::UsrTxtFg, -1, false}, {"UsrTxtFg=", &ColorTable::UsrTxtFg, -1, false},
        {"UserTxtBg=", &ColorTable::UsrTxtBg, -1, false}, {"UsrTxtBg=", &ColorTable::UsrTxtBg, -1, false},
        {"AxisFrame=", &ColorTable::AxisFrame, -1, false}, {"AxisTick=", &ColorTable::AxisTick, -1, false},
        {"AxisGrid=", &ColorTable::AxisGrid, -1, false},
    };
    for (const Element& e : kElements) {
        if (!PrefixMatches(line, e.key)) continue;
        *value = line + std::strlen(e.key);
        *frameKey = e.field == &ColorTable::AxisFrame;
        if (e.field) return &(t.*e.field);
        return e.map ? &t.M[e.item] : &t.S[e.item];
    }
    return nullptr;
}

// A file's indices name colours of the table; the table is never indexed beyond `colors`.
void KeepWithinTable(ColorTable& t)
{
    if (t.mapcol > t.colors) t.mapcol = t.colors;
    if (t.mapcol < 2) t.mapcol = 2;
    // The indices are checked after the last line because a late "colors=" can still shrink the
    // table. An index read as -1 is a huge unsigned number and becomes 0.
    for (uint32_t& s : t.S) s = ColorIndex(t, s);
    for (uint32_t& m : t.M) m = ColorIndex(t, m);
    // The copy started with the caller's colours, so those above a smaller new count have to be
    // cleared.
    for (int i = t.colors; i < kMaxColors; ++i) t.RGB[i] = 0;
}

bool ParseLine(const char* line, void* context)
{
    return ParseColorFile(line, *static_cast<ColorFileReader*>(context)) != 0;
}

} // namespace

int ParseColorFile(const char* line, ColorFileReader& reader)
{
    ColorTable& t = reader.copy;
    int32_t n = 0;
    int32_t i = 0;
    const char* value = nullptr;
    if (PrefixMatches(line, "colors=")) {
        // A count that cannot be read leaves the old one in place; one that can be read but not
        // used rejects the file.
        if (!ReadInt(line + 7, &n)) return 1;
        // Only a palette size that the screen offers: the file's count sizes every table walk.
        if (!ValidColorCount(n) || n > gColorState.ScreenColors) return 0;
        t.colors = n;
        return 1;
    }
    if (PrefixMatches(line, "mapcol=")) {
        // The value is held between 2 and the current colour count: with 64 colours, 300 becomes
        // 64 and 0 becomes 2.
        if (ReadInt(line + 7, &n)) t.mapcol = n < 2 ? 2 : (n > t.colors ? t.colors : n);
        return 1;
    }
    // While colors is 16, "RGB31=" matches nothing here or below and is ignored.
    if ((value = IndexedKey(line, "RGB", t.colors, &i))) {
        if (ReadInt(value, &n)) t.RGB[i] = static_cast<uint32_t>(n);
        return 1;
    }
    if ((value = IndexedKey(line, "S", kItemColors, &i))) {
        if (ReadInt(value, &n)) t.S[i] = static_cast<uint32_t>(n);
        return 1;
    }
    if ((value = IndexedKey(line, "M", t.mapcol, &i))) {
        if (ReadInt(value, &n)) t.M[i] = static_cast<uint32_t>(n);
        return 1;
    }
    bool frameKey = false;
    if (uint32_t* field = ElementField(t, line, &value, &frameKey)) {
        // The value of a second frame line goes to AxisTick, where a later "AxisTick=" line can
        // still replace it.
        if (frameKey && reader.frameSeen) field = &t.AxisTick;
        if (frameKey) reader.frameSeen = true;
        if (ReadInt(value, &n)) *field = static_cast<uint32_t>(n);
    }
    return 1;
}

int ReadColorFile(const char* name, ColorTable& table)
{
    // What the file does not name stays as the caller had it. Brushes, Pens, MapRGB and SRGB pass
    // through unchanged too; they are not derived from the new RGB here.
    ColorFileReader reader{table, false};
    TextFile file{name, "rb"};
    if (!file) return 0;
    if (!ForEachFileLine(file.get(), ParseLine, &reader)) return 0;
    KeepWithinTable(reader.copy);
    CopyBounded(reader.copy.ColorFileName, sizeof reader.copy.ColorFileName, name);
    table = reader.copy;
    return 1;
}

int WriteColorFile(const char* name, const ColorTable& t)
{
    TextFile file{name, "wt"};
    if (!file) return 0;
    std::FILE* f = file.get();
    // Only the low 24 bits are written, so the palette-relative 0x020000FF becomes 255.
    const auto color = [](uint32_t v) { return v & 0xFFFFFFu; };
    // ParseColorFile has no case for roicol or the section names and skips them.
    std::fprintf(f, "[palette]\ncolors=%d\nroicol=16\nmapcol=%d\n[colors]\n", t.colors, t.mapcol);
    for (int i = 0; i < t.colors && i < kMaxColors; ++i) std::fprintf(f, "RGB%d=%u\n", i, color(t.RGB[i]));
    std::fprintf(f, "[indices]\n");
    for (int k = 0; k < kItemColors; ++k) std::fprintf(f, "S%d=%d\n", k, static_cast<int>(t.S[k]));
    for (int i = 0; i < t.mapcol && i < kMaxColors; ++i) std::fprintf(f, "M%d=%d\n", i, static_cast<int>(t.M[i]));
    std::fprintf(f, "[elements]\nDesktop=%u\nWindow=%u\n", color(t.Desktop), color(t.Window));
    // These repeat S and M entries written above. They have to come from the same fields, since on
    // reading the later line wins.
    std::fprintf(f, "SingFg=%d\nSingBg=%d\nMeanPixel=%d\nMinPixel=%d\nFitFun=%d\nMapBg=%d\n",
                 static_cast<int>(t.S[15]), static_cast<int>(t.S[0]), static_cast<int>(t.S[2]),
                 static_cast<int>(t.S[3]), static_cast<int>(t.S[1]), static_cast<int>(t.M[0]));
    std::fprintf(f, "TxtFg=%u\nTxtBg=%u\nUsrTxtFg=%u\nUsrTxtBg=%u\nAxisFrame=%u\nAxisTick=%u\nAxisGrid=%u\n",
                 color(t.TxtFg), color(t.TxtBg), color(t.UsrTxtFg), color(t.UsrTxtBg), color(t.AxisFrame),
                 color(t.AxisTick), color(t.AxisGrid));
    // The file counts as written only when closing it succeeds too.
    return file.Close() ? 1 : 0;
}
