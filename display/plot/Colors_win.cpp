// Colours and palettes of the screen: defaults, the logical palette of palette screens, the
// brushes and pens of the live table.
#include <vector>

#include "ColorTable.h"
#include "DisplayRecord.h"
#include "Redraw.h"

namespace {

// A COLORREF with 0x02 in its high byte is what PALETTERGB builds: GDI matches it to the nearest
// entry of the logical palette selected in the DC.
constexpr uint32_t kPaletteRelative = 0x02000000;

// Drops the flag byte, so that a colour already tagged by PaletteRelative can go back into a
// nearest-colour search as plain RGB.
COLORREF Plain(uint32_t c)
{
    return c & 0xFFFFFF;
}

uint32_t PaletteRelative(COLORREF c)
{
    return (c & 0xFFFFFF) | kPaletteRelative;
}

class ScreenDC {
public:
    ScreenDC() : dc_(GetDC(nullptr)) {}
    ~ScreenDC() { ReleaseDC(nullptr, dc_); }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    operator HDC() const { return dc_; }

private:
    HDC dc_;
};

} // namespace

void DetectScreenColors()
{
    ScreenDC screen;
    gColorState.PaletteScreen = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
    const int count = gColorState.PaletteScreen ? GetDeviceCaps(screen, SIZEPALETTE) : GetDeviceCaps(screen, NUMCOLORS);
    // NUMCOLORS is -1 on devices deeper than 8 bits per pixel, so every count except 16 falls to
    // 256: 16 gives 16, while 20 or -1 gives 256.
    gColorState.ScreenColors = count == 16 ? 16 : 256;
    gColorState.defaultColors = gColorState.ScreenColors;
}

// Returns null when the screen has no palette or a palette cannot be created; otherwise the caller
// owns the handle and must delete it, as InitColors does.
HPALETTE CreateSystemPalette()
{
    if (!gColorState.PaletteScreen) return nullptr;
    const int n = gColorState.ScreenColors;
    std::vector<char> buffer(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
    LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(n);
    for (int i = 0; i < n; ++i) {
        lp->palPalEntry[i].peRed = static_cast<BYTE>(i);
        lp->palPalEntry[i].peGreen = static_cast<BYTE>(i >> 8);
        lp->palPalEntry[i].peBlue = 0;
        // PC_EXPLICIT makes the entry's low word a hardware palette index, hence the low byte in
        // peRed and the high byte in peGreen: i = 200 is stored as 200, 0, 0.
        lp->palPalEntry[i].peFlags = PC_EXPLICIT;
    }
    HPALETTE explicitPalette = CreatePalette(lp);
    if (!explicitPalette) return nullptr;
    ScreenDC screen;
    HPALETTE previous = SelectPalette(screen, explicitPalette, FALSE);
    // Only after realizing does PALETTEINDEX(i) reach system entry i through the explicit palette.
    RealizePalette(screen);
    // Each system entry is shown at a borrowed pixel and read back.
    const COLORREF borrowed = GetPixel(screen, 0, 0);
    for (int i = 0; i < n; ++i) {
        SetPixel(screen, 0, 0, PALETTEINDEX(i));
        const COLORREF shown = GetPixel(screen, 0, 0);
        lp->palPalEntry[i] = {GetRValue(shown), GetGValue(shown), GetBValue(shown), 0};
    }
    SetPixel(screen, 0, 0, borrowed);
    // The old palette goes back in first, because a palette must not be deleted while it is
    // selected in a DC.
    SelectPalette(screen, previous, FALSE);
    RealizePalette(screen);
    DeleteObject(explicitPalette);
    return CreatePalette(lp);
}

void SetDefaultColors(HPALETTE systemPalette)
{
    ColorTable& t = gColors;
    SetDefaultIndices(t, gColorState.defaultColors);
    if (gColorState.PaletteScreen && systemPalette) {
        PALETTEENTRY e[kMaxColors] = {};
        GetPaletteEntries(systemPalette, 0, t.colors, e);
        for (int i = 0; i < t.colors; ++i) t.RGB[i] = PaletteRelative(RGB(e[i].peRed, e[i].peGreen, e[i].peBlue));
    }
    t.Desktop = t.Window = 0xFFFFFF;
    t.TxtFg = 0;
    t.TxtBg = 0xFFFFFF;
    t.UsrTxtFg = 0;
    t.UsrTxtBg = 0xFFFFFF;
    t.AxisFrame = t.AxisTick = t.AxisGrid = 0;
}

// The order matters. Detection sets the PaletteScreen and ScreenColors that CreateSystemPalette
// reads, and the defaults go in before the colour file, since the reverse order would overwrite
// what the file supplied. BuildLogPalette comes last because it replaces the table's colours with
// displayable ones and derives the drawing objects from them. The system palette serves only for
// this matching and is then released.
void InitColors()
{
    DetectScreenColors();
    HPALETTE systemPalette = CreateSystemPalette();
    SetDefaultColors(systemPalette);
    ReadColorFile("VORLIX.COL", gColors);
    BuildLogPalette(systemPalette, gColors);
    if (systemPalette) DeleteObject(systemPalette);
}

// Only Desktop and Window are matched to the device. Window, the text and the axis colours are
// then tagged palette-relative, while Desktop keeps the value GetNearestColor returned.
void SnapElementColors(ColorTable& t)
{
    ScreenDC screen;
    t.Desktop = GetNearestColor(screen, Plain(t.Desktop));
    t.Window = GetNearestColor(screen, Plain(t.Window));
    for (uint32_t* c : {&t.Window, &t.TxtFg, &t.TxtBg, &t.UsrTxtFg, &t.UsrTxtBg, &t.AxisFrame, &t.AxisTick, &t.AxisGrid})
        *c = PaletteRelative(*c);
}

void BuildLogPalette(HPALETTE systemPalette, ColorTable& t)
{
    ScreenDC screen;
    if (gColorState.PaletteScreen) {
        std::vector<char> buffer(sizeof(LOGPALETTE) + kMaxColors * sizeof(PALETTEENTRY));
        LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = static_cast<WORD>(t.colors);
        // The buffer is zeroed, so the palette starts out all black; ApplyColorTable at the end
        // writes the matched colours into it.
        gColorState.DisplayPalette = CreatePalette(lp);
        for (int i = 0; i < t.colors; ++i) {
            const UINT nearest = systemPalette ? GetNearestPaletteIndex(systemPalette, Plain(t.RGB[i])) : 0;
            PALETTEENTRY e{};
            if (systemPalette) GetPaletteEntries(systemPalette, nearest, 1, &e);
            t.RGB[i] = PaletteRelative(RGB(e.peRed, e.peGreen, e.peBlue));
        }
    } else {
        for (int i = 0; i < t.colors; ++i) t.RGB[i] = GetNearestColor(screen, Plain(t.RGB[i]));
    }
    SnapElementColors(t);
    ApplyColorTable(t);
}

// Brings everything derived from t.RGB, S and M back in step, so it has to run after any of them
// changes. Old brushes and pens are destroyed here, so a handle copied from the table earlier is
// no longer valid afterwards.
void ApplyColorTable(ColorTable& t)
{
    if (gColorState.PaletteScreen && gColorState.DisplayPalette) {
        PALETTEENTRY e[kMaxColors] = {};
        for (int i = 0; i < t.colors; ++i) e[i] = {GetRValue(t.RGB[i]), GetGValue(t.RGB[i]), GetBValue(t.RGB[i]), 0};
        SetPaletteEntries(gColorState.DisplayPalette, 0, t.colors, e);
    }
    for (int k = 0; k < kItemColors; ++k) t.SRGB[k] = t.RGB[ColorIndex(t, t.S[k])];
    for (int i = 0; i < t.mapcol && i < kMaxColors; ++i) t.MapRGB[i] = t.RGB[ColorIndex(t, t.M[i])];
    // Clears all kMaxColors slots, not just the first t.colors, so that a table shrunk to 16
    // colours leaves no old objects from slot 16 on.
    for (int i = 0; i < kMaxColors; ++i) {
        if (t.Brushes[i]) DeleteObject(t.Brushes[i]);
        if (t.Pens[i]) DeleteObject(t.Pens[i]);
        t.Brushes[i] = nullptr;
        t.Pens[i] = nullptr;
    }
    for (int i = 0; i < t.colors && i < kMaxColors; ++i) {
        t.Brushes[i] = CreateSolidBrush(t.RGB[i]);
        t.Pens[i] = CreatePen(PS_SOLID, 1, t.RGB[i]);
    }
    RealizeDisplayPalettes();
}

// Reads the item colours from gColors, whichever table ApplyColorTable was given, and skips
// records below baseCount.
void RealizeDisplayPalettes()
{
    const ColorTable& t = gColors;
    const int32_t data = static_cast<int32_t>(ColorIndex(t, t.S[15]));
    const int32_t selected = static_cast<int32_t>(ColorIndex(t, t.S[6]));
    const int32_t bar = static_cast<int32_t>(ColorIndex(t, t.S[4]));
    for (int i = gDisplays.baseCount; i < gDisplays.baseCount + gDisplays.windowCount; ++i) {
        DisplayRecord* d = DisplayAt(i);
        if (!d) continue;
        if (gColorState.PaletteScreen && gColorState.DisplayPalette)
            for (HDC dc : {d->windowDC, d->plotDC, d->dataDC})
                if (dc) {
                    // TRUE selects it as a background palette, so realizing maps to colours
                    // already in the system palette where it can.
                    SelectPalette(dc, gColorState.DisplayPalette, TRUE);
                    RealizePalette(dc);
                }
        // Segment 1 is the selected middle part and 0 and 2 flank it; CurveColor picks from these
        // by segment number for a display's own curve.
        d->segColors[0] = d->segColors[2] = data;
        d->segColors[1] = selected;
        d->barColors[0] = d->barColors[2] = bar;
        d->barColors[1] = selected;
    }
}

void DeleteColorObjects()
{
    for (int i = 0; i < kMaxColors; ++i) {
        if (gColors.Brushes[i]) DeleteObject(gColors.Brushes[i]);
        if (gColors.Pens[i]) DeleteObject(gColors.Pens[i]);
        // Cleared handles let a second call do nothing and let ApplyColorTable create new objects
        // without deleting these again.
        gColors.Brushes[i] = nullptr;
        gColors.Pens[i] = nullptr;
    }
    if (gColorState.DisplayPalette) DeleteObject(gColorState.DisplayPalette);
    gColorState.DisplayPalette = nullptr;
}
