// The PALETTE / PALETTE1 dialog: red, green and blue of one colour in three edit fields, each
// with a spin control of GLIDEX.DLL; PALETTE also shows the screen's palette page by page.
#include <algorithm>
#include <cstdio>

#include "BindByName.h"
#include "ColorDialogs.h"
#include "DialogItems_win.h"
#include "FieldTables.h"
#include "Frame.h"
#include "TextLines.h"
#include "resource.h"

// InitPalette reads this name each time the dialog opens, so a change takes effect at the next
// opening.
const char* gPaletteLibraryName = "GLIDEX.DLL";

namespace {

// The strips have the consecutive ids 259 to 262 and show 16 colours each, which makes the 64
// colours of a page.
constexpr int kFirstStrip = 259, kStrips = 4, kPageText = 263, kSample = 264, kNext = 265, kPrev = 266;
// Edits take ids 270 to 272 and spins 273 to 275. The two ranges must stay adjacent, because
// DestroyFields runs through both in one loop.
constexpr int kFirstEdit = kPaletteFirstEdit, kFirstSpin = 273;
// The range query answers with the minimum in the low word and the maximum in the high word; the
// position message carries the value in wParam.
constexpr UINT kSpinRange = WM_USER + 4, kSpinPosition = WM_USER + 5;
// With this high byte a COLORREF is matched to the nearest entry of the selected palette, as
// PALETTERGB does.
constexpr uint32_t kPaletteRelative = 0x02000000;

struct PaletteDialogState {
    // The caller's colour, which may be null. Only OK writes through it.
    uint32_t* result;
    uint32_t current;
    // Null when the library did not load; the dialog then works with the edit fields alone.
    HMODULE library;
};
PaletteDialogState gPalette;
int gPageStart; // the first palette index shown, kept between openings

// The value of a field when the field takes its text (FieldTables.h).
bool FieldValue(HWND dialog, int field, int32_t* value)
{
    double v = 0;
    // PaletteFields lists red, green and blue in the order of the COLORREF bytes, so one index
    // serves both. Its limits of 0 to 255 make the cast below exact, and on failure the caller's
    // value is untouched.
    if (!DialogItems::ItemNumber(dialog, PaletteFields()[static_cast<size_t>(field)], &v)) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

void SetField(HWND dialog, int field, int value)
{
    SetDlgItemInt(dialog, kFirstEdit + field, static_cast<UINT>(value), FALSE);
}

// Field 0 is the lowest byte: 0x804020 gives 32, 64 and 128 for fields 0, 1 and 2. The palette
// flag in the top byte is not reached by these.
int Component(uint32_t color, int field)
{
    return static_cast<int>((color >> (8 * field)) & 0xFF);
}

void ShowPage(HWND dialog)
{
    char text[64];
    // Indices are shown counting from 1 and cut at the last colour: a page starting at 64 of 100
    // colours reads "65-100(100)".
    std::snprintf(text, sizeof text, "Physical palette color:%d-%d(%d)", gPageStart + 1,
                  std::min(gPageStart + 64, gColorState.ScreenColors), gColorState.ScreenColors);
    SetDlgItemTextA(dialog, kPageText, text);
    for (int s = 0; s < kStrips; ++s) InvalidateRect(GetDlgItem(dialog, kFirstStrip + s), nullptr, FALSE);
}

// The sample in the colour of the three fields; the colour the screen shows becomes current.
void UpdateSample(HWND dialog)
{
    int32_t v[3];
    // One unreadable field, such as an empty one during typing, keeps the previous colour and
    // sample.
    for (int f = 0; f < 3; ++f)
        if (!FieldValue(dialog, f, &v[f])) return;
    const COLORREF wanted = RGB(v[0] & 0xFF, v[1] & 0xFF, v[2] & 0xFF);
    HDC dc = GetDC(dialog);
    // GetNearestColor may return its own flag byte, so the result is cut to 24 bits before the
    // palette flag is set.
    gPalette.current = (GetNearestColor(dc, wanted) & 0xFFFFFF) | kPaletteRelative;
    ReleaseDC(dialog, dc);
    InvalidateRect(GetDlgItem(dialog, kSample), nullptr, FALSE);
}

// Needs gPalette.current and gPalette.library already set: the first fills the fields, the second
// decides whether spins are created.
void CreateFields(HWND dialog)
{
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
    for (int f = 0; f < 3; ++f) {
        // Dialog units, which MapDialogRect turns into pixels. Rows are 12 units high and 13
        // apart, so the third runs from 42 to 54.
        RECT r = {33, 16 + 13 * f, 68, 28 + 13 * f};
        MapDialogRect(dialog, &r);
        // The edit takes four fifths and the spin the rest: 70 pixels split into 56 and 14.
        const int width = r.right - r.left, editWidth = width * 4 / 5;
        HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, r.left, r.top,
                                    editWidth, r.bottom - r.top, dialog,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstEdit + f)), instance, nullptr);
        // Three characters still allow 999; the field's rule refuses what lies above 255.
        SendMessageA(edit, EM_LIMITTEXT, 3, 0);
        SendMessageA(edit, WM_SETFONT, SendMessageA(dialog, WM_GETFONT, 0, 0), FALSE);
        if (gPalette.library) {
            HWND spin = CreateWindowExA(0, "microscroll", "0,255,50", WS_CHILD | WS_VISIBLE | 0x19, r.left + editWidth,
                                        r.top, width - editWidth, r.bottom - r.top, dialog,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstSpin + f)), instance, nullptr);
            SendMessageA(spin, kSpinPosition, Component(gPalette.current, f), 0);
        }
        SetField(dialog, f, Component(gPalette.current, f));
    }
}

void DestroyFields(HWND dialog)
{
    // Spins that were not created give a null handle and are passed over.
    for (int id = kFirstEdit; id < kFirstSpin + 3; ++id)
        if (HWND w = GetDlgItem(dialog, id)) DestroyWindow(w);
}

// The order matters: the state is cleared, then the colour and library are set, and only then are
// the fields created from them. A null colour starts at black.
void InitPalette(HWND dialog, uint32_t* color)
{
    gPalette = {};
    gPalette.result = color;
    gPalette.current = color ? *color : 0;
    // The page start outlives the dialog, and the screen may have fewer colours by now.
    if (gPageStart >= gColorState.ScreenColors) gPageStart = 0;
    gPalette.library = LoadLibraryNear(gPaletteLibraryName);
    if (!gPalette.library) ResMessageBox(MB_OK | MB_ICONINFORMATION, IDS_GLIDEX_MISSING);
    CreateFields(dialog);
    if (GetDlgItem(dialog, kPageText)) ShowPage(dialog);
}

// A spin control's notification: the value follows the field's own value where that reads.
void OnSpin(HWND dialog, WPARAM wParam, HWND spin)
{
    const int code = LOWORD(wParam);
    const int id = GetDlgCtrlID(spin);
    // Tracking messages during a drag are ignored, as are notifications from controls other than
    // the three spins.
    if (code == SB_THUMBTRACK || id < kFirstSpin || id >= kFirstSpin + 3) return;
    const int field = id - kFirstSpin;
    int32_t value = HIWORD(wParam);
    int32_t typed = 0;
    // A readable, nonzero text is the base for a step: with 100 typed, line up gives 101 wherever
    // the spin stands. For an empty field or 0 the spin's own position is taken.
    if (FieldValue(dialog, field, &typed) && typed != 0) {
        const LRESULT range = SendMessageA(spin, kSpinRange, 0, 0);
        const int32_t min = static_cast<int16_t>(LOWORD(range)), max = static_cast<int16_t>(HIWORD(range));
        if (code == SB_LINEDOWN) value = typed > min ? typed - 1 : typed;
        else if (code == SB_LINEUP) value = typed < max ? typed + 1 : typed;
    }
    // The field is rewritten only when its text does not read or differs from the new value.
    if (!FieldValue(dialog, field, &typed) || typed != value) SetField(dialog, field, value);
    // The whole text is selected, so the next digit typed replaces it.
    SendDlgItemMessageA(dialog, kFirstEdit + field, EM_SETSEL, 0, -1);
    UpdateSample(dialog);
}

void OnFieldUpdate(HWND dialog, int field)
{
    // SetField also raises EN_UPDATE. The focus test lets typing through and leaves text set into
    // an unfocused field to the code that set it.
    if (GetFocus() != GetDlgItem(dialog, kFirstEdit + field)) return;
    int32_t value = 0;
    if (!FieldValue(dialog, field, &value)) return;
    SendDlgItemMessageA(dialog, kFirstSpin + field, kSpinPosition, static_cast<WPARAM>(value), 0);
    UpdateSample(dialog);
}

void MovePage(HWND dialog, int step)
{
    // Steps are 64 either way, so the start stays a multiple of 64. From 192 of 256 colours the
    // next page would start at 256, so it beeps and stays.
    const int next = gPageStart + step;
    if (next < 0 || next >= gColorState.ScreenColors) {
        MessageBeep(0);
        return;
    }
    gPageStart = next;
    ShowPage(dialog);
}

// A click into a strip takes the colour under the pointer.
void PickFromStrip(HWND dialog)
{
    POINT p;
    // The pixel is read from the screen, in screen coordinates, so it is the colour displayed and
    // not a palette index.
    GetCursorPos(&p);
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    if (c == CLR_INVALID) return;
    for (int f = 0; f < 3; ++f) {
        SetField(dialog, f, Component(c, f));
        SendDlgItemMessageA(dialog, kFirstSpin + f, kSpinPosition, Component(c, f), 0);
    }
    UpdateSample(dialog);
}

void DrawStrip(const DRAWITEMSTRUCT& di)
{
    // With the page at 64, strip 261 starts at 64 + 16 * 2 = 96 and covers 96 to 111.
    const int first = gPageStart + 16 * static_cast<int>(di.CtlID - kFirstStrip);
    const int width = di.rcItem.right - di.rcItem.left;
    HPALETTE old = nullptr;
    if (gColorState.PaletteScreen && gColorState.DisplayPalette) {
        // PALETTEINDEX refers to the palette selected into the device context, so the display's
        // palette goes in before the cells are filled. It is selected as a background palette.
        old = SelectPalette(di.hDC, gColorState.DisplayPalette, TRUE);
        RealizePalette(di.hDC);
    }
    for (int i = 0; i < 16; ++i) {
        // Each cell ends where the next begins, so rounding leaves no gaps: a width of 100 gives
        // edges 0, 6, 12, 18 and finally 100.
        RECT r = {di.rcItem.left + i * width / 16, di.rcItem.top, di.rcItem.left + (i + 1) * width / 16,
                  di.rcItem.bottom};
        // Cells past the last screen colour are painted in the dialog's face colour and look
        // empty.
        HBRUSH brush = first + i < gColorState.ScreenColors ? CreateSolidBrush(PALETTEINDEX(first + i))
                                                             : CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        FillRect(di.hDC, &r, brush);
        DeleteObject(brush);
    }
    // The previous palette is selected again before the device context goes back to the system.
    if (old) SelectPalette(di.hDC, old, TRUE);
}

void DrawSample(const DRAWITEMSTRUCT& di)
{
    HBRUSH brush = CreateSolidBrush(gPalette.current);
    FillRect(di.hDC, &di.rcItem, brush);
    DeleteObject(brush);
}

} // namespace

INT_PTR CALLBACK PaletteDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        InitPalette(dialog, reinterpret_cast<uint32_t*>(lParam));
        return TRUE;
    case WM_DRAWITEM: {
        const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (di->CtlID == kSample) DrawSample(*di);
        else if (di->CtlID >= kFirstStrip && di->CtlID < kFirstStrip + kStrips) DrawStrip(*di);
        else return FALSE;
        return TRUE;
    }
    case WM_VSCROLL:
        OnSpin(dialog, wParam, reinterpret_cast<HWND>(lParam));
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id >= kFirstEdit && id < kFirstEdit + 3 && code == EN_UPDATE) OnFieldUpdate(dialog, id - kFirstEdit);
        else if (id >= kFirstStrip && id < kFirstStrip + kStrips && code == STN_CLICKED) PickFromStrip(dialog);
        else if (id == kNext) MovePage(dialog, 64);
        else if (id == kPrev) MovePage(dialog, -64);
        else if (id == IDOK) {
            // The colour taken is the one the fields show: a field that does not take its text
            // is named, and the dialog stays.
            if (!FieldsTaken(dialog, PaletteFields())) return TRUE;
            // The colour is computed from the fields once more, since text set without the focus
            // does not update it by itself. It has to happen while the fields still exist.
            UpdateSample(dialog);
            DestroyFields(dialog);
            if (gPalette.result) *gPalette.result = gPalette.current;
            EndDialog(dialog, 1);
        } else if (id == IDCANCEL) {
            EndDialog(dialog, 2);
        }
        return TRUE;
    }
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

// The colour is both the starting value and the result; it changes only when this returns true,
// that is after OK. Cancel ends with 2 and closing with 0.
bool PickPhysicalColor(HWND owner, uint32_t* color)
{
    const HINSTANCE instance = gFrame.instance ? gFrame.instance : GetModuleHandleA(nullptr);
    const INT_PTR result = DialogBoxParamA(instance, gColorState.PaletteScreen ? "PALETTE" : "PALETTE1", owner,
                                           PaletteDlgProc, reinterpret_cast<LPARAM>(color));
    // The dialog's controls are gone now: the library can go.
    if (gPalette.library) FreeLibrary(gPalette.library);
    gPalette.library = nullptr;
    return result == 1;
}
