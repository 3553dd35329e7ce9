// Drawing of the "LumTB" buttons: the shared memory contexts, the bitmap list, the colour-mapped
// resource bitmaps, the button frame, the embossed disabled look and the dithered checked face.
#include "Toolbar_win.h"

#include <new>

// The portable colour map holds plain numbers; these checks stop the build if one of them differs
// from its Windows constant.
static_assert(kToolbarColorMap[0].systemColor == COLOR_BTNTEXT);
static_assert(kToolbarColorMap[1].systemColor == COLOR_BTNSHADOW);
static_assert(kToolbarColorMap[2].systemColor == COLOR_BTNFACE);
static_assert(kToolbarColorMap[3].systemColor == COLOR_BTNHIGHLIGHT);
static_assert(kToolbarColorMap[4].systemColor == COLOR_HIGHLIGHT);
static_assert(kToolbarColorMap[5].systemColor == COLOR_WINDOW);

namespace {

// Raster operations of the monochrome glyph mask drawn onto a button (text colour black,
// background white, so mask 0 is black and 1 is white):
constexpr DWORD kRopBrushWhereBlack = 0xB8074A;  // PSDPxax: brush where black, else destination
constexpr DWORD kRopBrushWhereWhite = 0xE20746;  // DSPDxax: brush where white, else destination

// The colours the buttons are drawn with, read from the system at each paint.
struct ButtonColors {
    COLORREF face, shadow, highlight, frame;
    // UpdateButtonColors compares whole records through this, so a new colour field takes part in
    // change detection by itself.
    bool operator==(const ButtonColors&) const = default;
};

ButtonColors ReadButtonColors()
{
    return ButtonColors{GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW),
                        GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_WINDOWFRAME)};
}

// Drawing objects shared by all toolbars of the process.
struct SharedDrawing {
    HDC image = nullptr;          // holds the selected bitmap of a toolbar's list
    HDC mask = nullptr;           // holds the monochrome glyph mask
    HBITMAP maskBitmap = nullptr;
    // The objects the contexts were created with; they are selected back so that bitmaps are free
    // to be deleted.
    HGDIOBJ imageDefault = nullptr;
    HGDIOBJ maskDefault = nullptr;
    // This count governs the contexts and mask, while toolbarCount governs the dither brush, so
    // the two groups are released independently.
    int contextRefs = 0;
    // Used only for comparison, never followed; together with selectedEntry it tells whether the
    // image context already holds the wanted bitmap.
    const ToolbarRecord* selectedOwner = nullptr;
    int selectedEntry = -1;       // entry of selectedOwner's list in the image context
    int selectedFirst = 0;        // its first image index
    HBRUSH dither = nullptr;
    int toolbarCount = 0;
    ButtonColors colors{};
};
SharedDrawing g;

HBRUSH CreateDitherBrush(const ButtonColors& colors)
{
    // A 1-bit DIB keeps its two colours in the brush, whatever the text and background
    // colours of the context it paints in.
    struct {
        // Header, colours and rows must lie directly behind one another, because
        // CreateDIBPatternBrushPt reads them as one packed bitmap.
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
        uint32_t rows[8];
    } dib{};
    dib.header.biSize = sizeof(BITMAPINFOHEADER);
    dib.header.biWidth = 8;
    dib.header.biHeight = 8;
    dib.header.biPlanes = 1;
    dib.header.biBitCount = 1;
    dib.header.biCompression = BI_RGB;
    dib.header.biClrUsed = 2;
    // Pattern bit 0 takes the face colour and bit 1 the highlight; RGBQUAD stores blue first,
    // hence the order of the components below.
    const COLORREF two[2] = {colors.face, colors.highlight};
    for (int i = 0; i < 2; ++i)
        dib.colors[i] = RGBQUAD{GetBValue(two[i]), GetGValue(two[i]), GetRValue(two[i]), 0};
    const std::array<uint32_t, 8> rows = DitherRows();
    for (size_t r = 0; r < rows.size(); ++r) dib.rows[r] = rows[r];
    return CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
}

// Colour changes rebuild the dither and reload the resource bitmaps with the new colours.
void UpdateButtonColors(ToolbarRecord& rec)
{
    const ButtonColors now = ReadButtonColors();
    if (now == g.colors) return;
    g.colors = now;
    if (g.toolbarCount > 0) {
        // The old brush is deleted only once its successor exists, so a failed creation leaves a
        // usable brush in place.
        if (HBRUSH dither = CreateDitherBrush(now)) {
            DeleteObject(g.dither);
            g.dither = dither;
        }
    }
    DeleteLoadedBitmaps(rec);
}

void FillSolidRect(HDC dc, int x, int y, int width, int height, COLORREF color)
{
    // An opaque text call with no characters fills the rectangle with the background colour, so no
    // brush has to be created.
    const RECT r{x, y, x + width, y + height};
    const COLORREF old = SetBkColor(dc, color);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

void DrawButtonFrame(HDC dc, int x, int y, int width, int height, uint8_t state)
{
    const ButtonColors& c = g.colors;
    FillSolidRect(dc, x, y, width, height, c.face);
    // Outline without corners.
    FillSolidRect(dc, x + 1, y, width - 2, 1, c.frame);
    FillSolidRect(dc, x + 1, y + height - 1, width - 2, 1, c.frame);
    FillSolidRect(dc, x, y + 1, 1, height - 2, c.frame);
    FillSolidRect(dc, x + width - 1, y + 1, 1, height - 2, c.frame);
    // A pressed button gets a shadow along the left and top edges only, which makes it look
    // sunken.
    if (state & MbStatePressed) {
        FillSolidRect(dc, x + 1, y + 1, 1, height - 2, c.shadow);
        FillSolidRect(dc, x + 1, y + 1, width - 2, 1, c.shadow);
        return;
    }
    // A raised button is lit at the left and top, with a shadow two pixels thick at the right and
    // bottom. For a 24 x 23 cell the shadow columns are x + 22 and x + 21; the inner one starts a
    // row lower, which keeps the end of the highlight visible.
    FillSolidRect(dc, x + 1, y + 1, 1, height - 3, c.highlight);
    FillSolidRect(dc, x + 1, y + 1, width - 3, 1, c.highlight);
    FillSolidRect(dc, x + width - 2, y + 1, 1, height - 2, c.shadow);
    FillSolidRect(dc, x + 1, y + height - 2, width - 2, 1, c.shadow);
    FillSolidRect(dc, x + width - 3, y + 2, 1, height - 4, c.shadow);
    FillSolidRect(dc, x + 2, y + height - 3, width - 4, 1, c.shadow);
}

bool SelectImageBitmap(ToolbarRecord& rec, int image)
{
    int first = 0;
    const int e = FindBitmapEntry(rec.bitmaps, image, &first);
    if (e < 0) return false;
    // Buttons that share a bitmap skip the reselection; selectedFirst and the window origin still
    // fit from the earlier call.
    if (g.selectedOwner == &rec && g.selectedEntry == e) return true;
    ToolbarBitmapEntry& entry = rec.bitmaps[e];
    const auto instance = reinterpret_cast<HINSTANCE>(entry.instance);
    auto load = [&] {
        entry.loaded = instance ? reinterpret_cast<uintptr_t>(
                                      LoadMappedBitmap(instance, static_cast<UINT>(entry.resource)))
                                : entry.resource;
    };
    if (!entry.loaded) load();
    if (!entry.loaded) return false;
    // If a resource bitmap cannot be selected, it is deleted and loaded once more. A caller's
    // bitmap is not the toolbar's to delete, so there the function gives up.
    if (!SelectObject(g.image, reinterpret_cast<HBITMAP>(entry.loaded))) {
        if (!instance) return false;
        DeleteObject(reinterpret_cast<HBITMAP>(entry.loaded));
        load();
        if (!entry.loaded || !SelectObject(g.image, reinterpret_cast<HBITMAP>(entry.loaded)))
            return false;
    }
    g.selectedOwner = &rec;
    g.selectedEntry = e;
    g.selectedFirst = first;
    // The origin makes logical x equal to image number times 22 across the whole list. For an
    // entry that starts at image 10, logical x 220 is the bitmap's left edge, and column 2 at (10
    // + 2) x 22 = 264 reads from pixel 44.
    SetWindowOrgEx(g.image, first * kImageWidth, 0, nullptr);
    return true;
}

void RestoreImageContext()
{
    // A bitmap cannot be deleted while it is selected into a context, so the default one goes back
    // in before the paint ends.
    SelectObject(g.image, g.imageDefault);
    SetWindowOrgEx(g.image, 0, 0, nullptr);
    g.selectedOwner = nullptr;
    g.selectedEntry = -1;
}

// Mask of the image at (srcX, srcY): black where the image has ink, white where it shows the
// face or highlight colour and around it.
void MakeGlyphMask(int srcX, int srcY, int left, int top, int width, int height)
{
    PatBlt(g.mask, 0, 0, kCellWidth, kCellHeight, WHITENESS);
    // Copying from colour to monochrome turns pixels of the source's background colour white and
    // the others black. The first pass marks the face colour; the second marks the highlight
    // colour and ORs it in, so black remains only where neither matches.
    const COLORREF oldBk = SetBkColor(g.image, g.colors.face);
    BitBlt(g.mask, left, top, width, height, g.image, srcX, srcY, SRCCOPY);
    SetBkColor(g.image, g.colors.highlight);
    BitBlt(g.mask, left, top, width, height, g.image, srcX, srcY, SRCPAINT);
    SetBkColor(g.image, oldBk);
}

void PaintMask(HDC dc, HBRUSH brush, int x, int y, int width, int height, DWORD rop)
{
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    // The mask takes on the text and background colours of dc, so the caller must have set black
    // and white for the raster operations to work.
    BitBlt(dc, x, y, width, height, g.mask, 0, 0, rop);
    SelectObject(dc, oldBrush);
}

void DrawToolbarButton(HDC dc, int x, int y, int width, int height, ToolbarRecord& rec,
                       const MbToolbarButton& button)
{
    uint8_t state = button.state;
    // A pressed or disabled button drops the indeterminate look. Otherwise that bit alone remains,
    // which also clears the enabled bit and sends the button through the disabled branch below.
    if (state & MbStateIndeterminate) {
        if ((state & MbStatePressed) || !(state & MbStateEnabled))
            state &= static_cast<uint8_t>(~MbStateIndeterminate);
        else
            state = MbStateIndeterminate;  // drawn as disabled without the highlight edge
    }
    const bool down = (state & (MbStateChecked | MbStatePressed)) != 0;
    const int w = down ? kCellWidth : kCellWidth - 2;
    const int h = down ? kCellHeight : kCellHeight - 2;
    // Integer division cuts towards zero: a width of 24 gives -1 / 2 = 0 and 22 gives -3 / 2 = -1.
    // A button that is down therefore has its picture one pixel further right than a raised one.
    const int l = (w - 25) / 2;
    const int m = down ? 2 : 1;

    DrawButtonFrame(dc, x, y, width, height, state);
    // The frame is already painted, so a button without a usable bitmap still appears as an empty
    // button.
    if (!SelectImageBitmap(rec, button.image)) return;
    // Logical source position: the context's origin stands at the entry's first image.
    const int srcX = (g.selectedFirst + button.imageColumn) * kImageWidth;
    const int srcY = button.imageRow * kImageHeight;

    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    if (state & MbStateEnabled) {
        // The picture lands at x + 2, y + 4 when down and at x + 1, y + 3 when raised.
        BitBlt(dc, x + l + 2, y + (down ? 4 : 3), kImageWidth, kImageHeight, g.image, srcX, srcY,
               SRCCOPY);
    } else {
        // Offset l, m in the mask plus the 2 pixels added when the shadow is painted match the
        // position of the enabled picture: raised, -1 + 2 = 1 across and 1 + 2 = 3 down.
        MakeGlyphMask(srcX, srcY, l, m, w - 3, h - 3);
        if (!(state & MbStateIndeterminate)) {
            HBRUSH highlight = CreateSolidBrush(g.colors.highlight);
            // The highlight copy goes one pixel right and down and is painted first; the shadow
            // copy then covers the overlap, which gives the embossed edge. In the other order the
            // highlight would cover the shadow.
            PaintMask(dc, highlight, x + 3, y + 3, w - 3, h - 3, kRopBrushWhereBlack);
            DeleteObject(highlight);
        }
        HBRUSH shadow = CreateSolidBrush(g.colors.shadow);
        PaintMask(dc, shadow, x + 2, y + 2, w - 3, h - 3, kRopBrushWhereBlack);
        DeleteObject(shadow);
        // ANDing the mask with itself, moved by one pixel, adds the highlight copy to the black
        // area, so the dither below spares both copies.
        if (state & MbStateChecked)
            BitBlt(g.mask, 1, 1, w - 3, h - 3, g.mask, 0, 0, SRCAND);
    }
    if (state & (MbStateChecked | MbStateIndeterminate)) {
        // The enabled branch copies the picture without building a mask; in the disabled case the
        // mask from above is still valid.
        if (state & MbStateEnabled) MakeGlyphMask(srcX, srcY, l, m, w - 3, h - 3);
        PaintMask(dc, g.dither, x + 2, y + 2, w - 3, h - 3, kRopBrushWhereWhite);
    }
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
}

}  // namespace

// A failed call is not counted, so only a successful one is to be paired with ReleaseDitherBrush.
bool AcquireDitherBrush()
{
    if (g.toolbarCount == 0) {
        g.colors = ReadButtonColors();
        g.dither = CreateDitherBrush(g.colors);
        if (!g.dither) return false;
    }
    ++g.toolbarCount;
    return true;
}

void ReleaseDitherBrush()
{
    if (g.toolbarCount <= 0 || --g.toolbarCount > 0) return;
    DeleteObject(g.dither);
    g.dither = nullptr;
}

bool CreateToolbarDCs()
{
    // The reference is counted before anything can fail, so ReleaseToolbarDCs is due even after a
    // false answer; it also frees whatever part was created.
    if (g.contextRefs++ > 0) return g.image && g.mask && g.maskBitmap;
    HDC screen = GetDC(nullptr);
    g.image = CreateCompatibleDC(screen);
    g.mask = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    g.maskBitmap = CreateBitmap(kCellWidth, kCellHeight, 1, 1, nullptr);
    if (!g.image || !g.mask || !g.maskBitmap) return false;
    g.imageDefault = GetCurrentObject(g.image, OBJ_BITMAP);
    g.maskDefault = SelectObject(g.mask, g.maskBitmap);
    g.selectedOwner = nullptr;
    g.selectedEntry = -1;
    return true;
}

void ReleaseToolbarDCs()
{
    if (g.contextRefs <= 0 || --g.contextRefs > 0) return;
    // The mask bitmap is taken out of its context first, so that it can be deleted below.
    if (g.mask && g.maskDefault) SelectObject(g.mask, g.maskDefault);
    if (g.image) DeleteDC(g.image);
    if (g.mask) DeleteDC(g.mask);
    if (g.maskBitmap) DeleteObject(g.maskBitmap);
    // The contexts and the selection return to their defaults, while the brush, its count and the
    // colours carry over, as other toolbars may still use them.
    g = SharedDrawing{.dither = g.dither, .toolbarCount = g.toolbarCount, .colors = g.colors};
}

int AddToolbarBitmap(ToolbarRecord& rec, int imageCount, HINSTANCE instance, uintptr_t resource)
{
    return AddBitmapEntry(rec.bitmaps, imageCount, reinterpret_cast<uintptr_t>(instance),
                          resource);
}

void DeleteLoadedBitmaps(ToolbarRecord& rec)
{
    for (ToolbarBitmapEntry& e : rec.bitmaps) {
        // Only entries with an instance were created here. Clearing the handle makes
        // SelectImageBitmap load the bitmap again at its next use, with the colours of that time.
        if (e.instance && e.loaded) {
            DeleteObject(reinterpret_cast<HBITMAP>(e.loaded));
            e.loaded = 0;
        }
    }
}

HBITMAP LoadMappedBitmap(HINSTANCE instance, UINT resourceId)
{
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(resourceId), RT_BITMAP);
    if (!found) return nullptr;
    HGLOBAL loaded = LoadResource(instance, found);
    const void* dib = loaded ? LockResource(loaded) : nullptr;
    if (!dib) return nullptr;
    return CreateMappedBitmap(dib, SizeofResource(instance, found));
}

HBITMAP CreateMappedBitmap(const void* packedDib, size_t size)
{
    // The colour table is changed in place, and resource memory is not meant for writing, so the
    // work is done on a copy.
    std::vector<uint8_t> copy;
    try {
        copy.assign(static_cast<const uint8_t*>(packedDib),
                    static_cast<const uint8_t*>(packedDib) + size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::array<uint32_t, kToolbarColorMap.size()> replacement;
    // GetSysColor returns red in the low byte while the table has blue there, so each colour is
    // converted before it is stored.
    for (size_t m = 0; m < kToolbarColorMap.size(); ++m)
        replacement[m] = ColorRefToQuad(GetSysColor(kToolbarColorMap[m].systemColor));
    PackedDibLayout layout;
    if (!RemapPackedDib(copy.data(), copy.size(), replacement, &layout)) return nullptr;

    HDC screen = GetDC(nullptr);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(copy.data());
    // The copy serves both as header and as colour table; the bits are found through the offset
    // that the parser has checked.
    HBITMAP bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT,
                                    copy.data() + layout.bitsOffset, info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

void PaintToolbar(ToolbarRecord& rec)
{
    // The colours are refreshed before any bitmap is selected, because a change deletes the loaded
    // ones.
    UpdateButtonColors(rec);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(rec.self, &ps);
    RECT client;
    GetClientRect(rec.self, &client);
    if (dc && !IsRectEmpty(&client)) {
        // Forgetting the last selection forces a real SelectObject for this paint, whatever
        // toolbar was painted before.
        g.selectedOwner = nullptr;
        g.selectedEntry = -1;
        // Image 0 serves as the test that the list has a usable bitmap; without one no buttons are
        // drawn at all.
        if (SelectImageBitmap(rec, 0)) {
            const ToolbarRows rows = RowsOf(rec);
            ForEachButtonCell(rec.buttons.data(), rec.buttons.size(),
                              [&](size_t i, const ButtonCell& cell) {
                const MbToolbarButton& b = rec.buttons[i];
                if (b.style & MbStyleSeparator) return;
                const int top = rows.RowTop(cell.row);
                const RECT r{cell.x, top, cell.x + kCellWidth, top + kCellHeight};
                RECT common;
                // Cells outside the update rectangle are skipped, which keeps the repaint of a
                // single button cheap.
                if (IntersectRect(&common, &r, &ps.rcPaint))
                    DrawToolbarButton(dc, cell.x, top, kCellWidth, kCellHeight, rec, b);
            });
            RestoreImageContext();
        }
    }
    // Called on every path, because BeginPaint must be matched even when nothing was drawn.
    EndPaint(rec.self, &ps);
}
