// The COLORS dialog: the palette size, the map count and the colour of every display item,
// edited on a working copy of the live colour table.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "ColorCommands.h"
#include "ColorDialogs.h"
#include "ColorItems.h"
#include "Redraw.h"
#include "Frame.h"
#include "resource.h"

// Edits a private copy of the colour table and hands it to the live one only on OK.
// InitColorsDialog copies gColors here; OnCommand changes the copy from the lists and colour
// buttons, and the buttons and preview are painted from it. Palette edits also remake the shared
// display palette at once, so OK and Cancel both make it again from gColors before the dialog
// ends. WM_DESTROY then frees the copy's brushes and pens and the preview fonts.
ColorTable WorkingColors;

namespace {

constexpr int kPaletteList = 202, kMapList = 204, kItemList = 207;
constexpr int kItemMode = 241, kPaletteMode = 242;
constexpr int kSave = 245, kSaveAs = 246, kRetrieve = 247, kUpperHalf = 1243;
constexpr int kFirstButton = 2100, kButtons = 128, kPreview = 222;

struct ColorsDialogState {
    HPALETTE systemPalette;
    bool upperHalf;
    bool paletteMode;
    int item;
    PreviewFonts fonts;
};
ColorsDialogState gState;

ColorTable& W()
{
    return WorkingColors;
}

int ShownIndex(int button)
{
    // Button 2100 stands for index 0 in the lower half and 128 in the upper. The result can lie
    // past the palette's end, so callers compare it with W().colors.
    return button - kFirstButton + (gState.upperHalf ? kButtons : 0);
}

// The button of a palette index, or 0 when it is not in the shown half.
int ButtonOf(int index)
{
    // With the upper half shown, index 130 gives b = 2 and button 2102; with the lower half b is
    // 130, out of range, and the result is 0.
    const int b = index - (gState.upperHalf ? kButtons : 0);
    return index >= 0 && b >= 0 && b < kButtons ? kFirstButton + b : 0;
}

void FreeTableObjects(ColorTable& t)
{
    for (int i = 0; i < kMaxColors; ++i) {
        if (t.Brushes[i]) DeleteObject(t.Brushes[i]);
        if (t.Pens[i]) DeleteObject(t.Pens[i]);
        t.Brushes[i] = nullptr;
        t.Pens[i] = nullptr;
    }
}

// The display palette made again from a table (the change shows at once on palette screens).
void RebuildPalette(ColorTable& t)
{
    if (gColorState.DisplayPalette) DeleteObject(gColorState.DisplayPalette);
    gColorState.DisplayPalette = nullptr;
    BuildLogPalette(gState.systemPalette, t);
}

void RedrawButtons(HWND dialog)
{
    for (int b = 0; b < kButtons; ++b) InvalidateRect(GetDlgItem(dialog, kFirstButton + b), nullptr, FALSE);
}

void RedrawPreview(HWND dialog)
{
    InvalidateRect(GetDlgItem(dialog, kPreview), nullptr, FALSE);
}

void AddNumber(HWND list, int n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%3d", n);
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

void FillPaletteList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, kPaletteList);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    int selected = 0;
    // Row j holds 16 << j, so a palette of 64 colours selects row 2; OnCommand turns a row back
    // into a size by the same rule. A size not offered leaves row 0 selected.
    for (int j = 0, size = 16; j < PaletteSizeChoices(gColorState.ScreenColors); ++j, size *= 2) {
        AddNumber(list, size);
        if (size == W().colors) selected = j;
    }
    SendMessageA(list, CB_SETCURSEL, selected, 0);
}

void FillMapList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, kMapList);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (int k = 1; k < W().colors; ++k) AddNumber(list, k);
    // Row i reads i + 1, so this selects the row that reads mapcol - 1: with mapcol 9 it is row 7,
    // which reads 8.
    SendMessageA(list, CB_SETCURSEL, W().mapcol - 2, 0);
}

void FillItemList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, kItemList);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    // The number of items depends on mapcol, so the list is filled again after a map count change.
    // A selection past the new end falls back to item 0.
    const int count = DisplayItemCount(W().mapcol);
    for (int item = 0; item < count; ++item) {
        char text[40];
        DisplayItemText(item, text, sizeof text);
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    if (gState.item >= count) gState.item = 0;
    SendMessageA(list, CB_SETCURSEL, gState.item, 0);
}

void ShowUpperHalfBox(HWND dialog)
{
    // The upper half exists only in a palette of 256, so each call returns to the lower half and
    // hides the box for smaller sizes.
    gState.upperHalf = false;
    CheckDlgButton(dialog, kUpperHalf, BST_UNCHECKED);
    ShowWindow(GetDlgItem(dialog, kUpperHalf), W().colors == 256 ? SW_SHOW : SW_HIDE);
}

// The colour button of the selected item's colour gets the focus.
void FocusItemColor(HWND dialog)
{
    // The focus stays where it is when the colour lies in the half not shown, since ButtonOf then
    // returns 0.
    if (const int button = ButtonOf(GetItemColorIndex(W(), gState.item))) SetFocus(GetDlgItem(dialog, button));
}

// Element items take a copy of the colour itself, the others the palette index c. A later
// EditPaletteColor of entry c therefore leaves an element's copy alone but changes the colour an
// index refers to. An item found by neither lookup is left unchanged.
void AssignItemColor(HWND dialog, int c)
{
    ColorTable& t = W();
    const int item = gState.item;
    if (item == 0 || item == 1) {
        HDC screen = GetDC(nullptr);
        const COLORREF plain = t.RGB[c] & 0xFFFFFF;
        // GetNearestColor returns the colour the screen would really show, so items 0 and 1 accept
        // only one it has exactly. The top byte of a COLORREF holds flags, not colour, and is
        // masked off.
        const bool solid = (GetNearestColor(screen, plain) & 0xFFFFFF) == plain;
        ReleaseDC(nullptr, screen);
        if (!solid) {
            ResMessageBox(MB_OK | MB_ICONINFORMATION, IDS_COLOR_NOT_POSSIBLE);
            return;
        }
        *ElementColor(t, item) = t.RGB[c];
    } else if (uint32_t* element = ElementColor(t, item)) {
        *element = t.RGB[c];
    } else if (uint32_t* index = ItemIndex(t, item)) {
        *index = static_cast<uint32_t>(c);
    }
    RedrawPreview(dialog);
}

void EditPaletteColor(HWND dialog, int c)
{
    ColorTable& t = W();
    uint32_t color = t.RGB[c];
    if (!PickPhysicalColor(dialog, &color) || (color & 0xFFFFFF) == (t.RGB[c] & 0xFFFFFF)) return;
    t.RGB[c] = color;
    RebuildPalette(t);
    RedrawButtons(dialog);
    RedrawPreview(dialog);
}

void DrawColorButton(const DRAWITEMSTRUCT& di)
{
    const int c = ShownIndex(static_cast<int>(di.CtlID));
    RECT r = di.rcItem;
    FillRect(di.hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
    // The face is filled before this test, so buttons beyond the palette show blank: with 16
    // colours, button 2116 and up.
    if (c >= W().colors) return;
    const bool pressed = (di.itemState & ODS_SELECTED) != 0;
    DrawEdge(di.hDC, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    RECT inner = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    HPALETTE old = nullptr;
    if (gColorState.PaletteScreen && gColorState.DisplayPalette) {
        // TRUE selects it as a background palette, so painting a button does not take over the
        // screen's system palette.
        old = SelectPalette(di.hDC, gColorState.DisplayPalette, TRUE);
        RealizePalette(di.hDC);
    }
    HBRUSH brush = CreateSolidBrush(gColorState.PaletteScreen ? PALETTEINDEX(c) : W().RGB[c] & 0xFFFFFF);
    FillRect(di.hDC, &inner, brush);
    DeleteObject(brush);
    if (old) SelectPalette(di.hDC, old, TRUE);
    if (di.itemState & ODS_FOCUS) {
        RECT focus = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        DrawFocusRect(di.hDC, &focus);
    }
}

void DrawPreview(const DRAWITEMSTRUCT& di)
{
    const int w = di.rcItem.right - di.rcItem.left, h = di.rcItem.bottom - di.rcItem.top;
    HDC memory = CreateCompatibleDC(di.hDC);
    // Made from di.hDC because a new memory DC holds a monochrome bitmap, and one compatible with
    // that would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(di.hDC, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    DrawColorPreview(memory, w, h, W(), gState.fonts);
    BitBlt(di.hDC, di.rcItem.left, di.rcItem.top, w, h, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

HFONT PreviewFont(const char* face, int escapement, bool italic, BYTE charset, BYTE family)
{
    return CreateFontA(6, 6, escapement, escapement, FW_NORMAL, italic, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | family, face);
}

void InitColorsDialog(HWND dialog)
{
    // The working copy starts as the live table and makes brushes and pens of its own.
    const ColorTable& live = gColors;
    ColorTable& t = W();
    t = live;
    // The assignment also copied the live table's handles; without clearing them EndColorsDialog
    // would delete brushes and pens that belong to gColors.
    std::fill(std::begin(t.Brushes), std::end(t.Brushes), nullptr);
    std::fill(std::begin(t.Pens), std::end(t.Pens), nullptr);
    gState = {};
    gState.systemPalette = CreateSystemPalette();
    ApplyColorTable(t);
    CheckRadioButton(dialog, kItemMode, kPaletteMode, kItemMode);
    // Setting a list's selection from code sends no CBN_SELCHANGE, so these fills do not run the
    // handlers in OnCommand.
    ShowUpperHalfBox(dialog);
    FillPaletteList(dialog);
    FillMapList(dialog);
    FillItemList(dialog);
    gState.fonts.small = PreviewFont("Small", 0, false, DEFAULT_CHARSET, FF_SWISS);
    gState.fonts.roman = PreviewFont("Roman", 0, true, OEM_CHARSET, FF_ROMAN);
    gState.fonts.romanRotated = PreviewFont("Roman", 900, true, OEM_CHARSET, FF_ROMAN);
}

void EndColorsDialog()
{
    FreeTableObjects(W());
    for (HFONT f : {gState.fonts.small, gState.fonts.roman, gState.fonts.romanRotated})
        if (f) DeleteObject(f);
    if (gState.systemPalette) DeleteObject(gState.systemPalette);
    gState = {};
}

void TakeWorkingColors()
{
    ColorTable& live = gColors;
    const ColorTable& t = W();
    // Fields are copied one by one because the copy's brushes and pens are deleted when the dialog
    // closes; assigning the whole table would leave gColors with dead handles. A field added to
    // ColorTable must be added here to reach the live table.
    live.colors = t.colors;
    live.mapcol = t.mapcol;
    std::memcpy(live.RGB, t.RGB, sizeof live.RGB);
    std::memcpy(live.M, t.M, sizeof live.M);
    std::memcpy(live.S, t.S, sizeof live.S);
    for (uint32_t ColorTable::*f : {&ColorTable::Desktop, &ColorTable::Window, &ColorTable::TxtFg, &ColorTable::TxtBg,
                                    &ColorTable::UsrTxtFg, &ColorTable::UsrTxtBg, &ColorTable::AxisFrame,
                                    &ColorTable::AxisTick, &ColorTable::AxisGrid})
        live.*f = t.*f;
    std::memcpy(live.ColorFileName, t.ColorFileName, sizeof live.ColorFileName);
}

void OnCommand(HWND dialog, int id, int code)
{
    switch (id) {
    case IDOK:
        // The copy has to come first, since the palette is then rebuilt from gColors.
        TakeWorkingColors();
        RebuildPalette(gColors);
        EndDialog(dialog, 1);
        return;
    case IDCANCEL:
        RebuildPalette(gColors);
        EndDialog(dialog, 0);
        return;
    case kPaletteList:
        if (code != CBN_SELCHANGE) return;
        // Row 4 gives 16 << 4 = 256; the clamp turns -1, returned when nothing is selected, into
        // row 0 and 16 colours.
        SetPaletteSize(W(), 16 << std::clamp<int>(static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)), 0, 4));
        ShowUpperHalfBox(dialog);
        RebuildPalette(W());
        FillMapList(dialog);
        FillItemList(dialog);
        RedrawButtons(dialog);
        RedrawPreview(dialog);
        return;
    case kMapList:
        if (code != CBN_SELCHANGE) return;
        SetMapCount(W(), static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)) + 1);
        FillItemList(dialog);
        RedrawPreview(dialog);
        return;
    case kItemList:
        if (code == CBN_SELCHANGE) {
            gState.item = std::max(0, static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)));
            FocusItemColor(dialog);
        } else if (code == CBN_SETFOCUS && gState.paletteMode) {
            // The focus leaves the list before the message appears, since closing the message
            // could otherwise return it there and raise CBN_SETFOCUS again.
            SetFocus(GetDlgItem(dialog, kFirstButton));
            ResMessageBox(MB_OK | MB_ICONINFORMATION, IDS_ELEMENT_COLOR);
        }
        return;
    case kItemMode:
    case kPaletteMode:
        gState.paletteMode = IsDlgButtonChecked(dialog, kPaletteMode) == BST_CHECKED;
        return;
    case kSave:
        SaveWorkingColors();
        return;
    case kSaveAs:
        SaveColorsAs(dialog, W());
        return;
    case kRetrieve:
        gState.upperHalf = false;
        CheckDlgButton(dialog, kUpperHalf, BST_UNCHECKED);
        // The view has just gone back to the lower half, so a failed retrieve still has to redraw
        // the buttons.
        if (!RetrieveColors(dialog, W())) {
            RedrawButtons(dialog);
            return;
        }
        RebuildPalette(W());
        ShowUpperHalfBox(dialog);
        FillPaletteList(dialog);
        FillMapList(dialog);
        FillItemList(dialog);
        RedrawButtons(dialog);
        RedrawPreview(dialog);
        return;
    case kUpperHalf:
        gState.upperHalf = IsDlgButtonChecked(dialog, kUpperHalf) == BST_CHECKED && W().colors == 256;
        RedrawButtons(dialog);
        return;
    default:
        break;
    }
    // Blank buttons beyond the palette are ignored; for the rest the mode decides whether a click
    // edits the entry or gives its colour to the selected item.
    if (id >= kFirstButton && id < kFirstButton + kButtons && code == BN_CLICKED) {
        const int c = ShownIndex(id);
        if (c >= W().colors) return;
        if (gState.paletteMode) EditPaletteColor(dialog, c);
        else AssignItemColor(dialog, c);
    }
}

} // namespace

int SaveWorkingColors()
{
    if (WriteColorFile(WorkingColors.ColorFileName, WorkingColors)) return 1;
    // The fixed text takes 29 characters and the terminator one, so the 40 extra bytes hold them
    // beside the longest name.
    char message[kColorFileNameBytes + 40];
    std::snprintf(message, sizeof message, "Cannot open file %s for saving!", WorkingColors.ColorFileName);
    ShowFrameMessage(message, MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

INT_PTR CALLBACK ColorsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        InitColorsDialog(dialog);
        return TRUE;
    case WM_DRAWITEM: {
        const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (di->CtlID == kPreview) DrawPreview(*di);
        else if (di->CtlID >= kFirstButton && di->CtlID < kFirstButton + kButtons) DrawColorButton(*di);
        else return FALSE;
        return TRUE;
    }
    case WM_COMMAND:
        OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_DESTROY:
        EndColorsDialog();
        return FALSE;
    default:
        return FALSE;
    }
}

// Returns 1 after OK, 0 after Cancel and -1 when the dialog cannot be created, so only 1 means
// that the edits were taken.
INT_PTR RunColorsDialog(HWND frame)
{
    return DialogBoxParamA(gFrame.instance, "COLORS", frame, ColorsDlgProc, 0);
}
