// The TOOLBAR dialog: the user chooses the tools of the tool bar, their order, separators and
// row breaks, and the tool bar's help options.
#include "ToolbarDialog.h"

#include <algorithm>
#include <cstring>

#include "DisplayWindows.h"
#include "FileCommands.h"
#include "Frame.h"
#include "Options.h"
#include "ToolTable.h"

namespace {

// Lets the user compose the tool bar from two owner-drawn lists whose items hold only a tool's
// index in kToolTable. Fill loads both from gOptions, Edit changes only the custom list, and
// Accept writes that list and the option bits back and rebuilds the bar. Cancelling writes no
// option here. WM_DRAWITEM routes painting to the DrawToolItem functions, whose insets keep
// picture, selection frame and focus frame apart.
constexpr int kCommandList = 1137, kCustomList = 1138;
constexpr int kAdd = 1139, kRemove = 1140, kRemoveAll = 1141, kInsert = 1144, kEnable = 1145, kChange = 1146;
constexpr int kHelpTips = 1148, kHelpStatus = 1149, kFunctionKeysButton = 1239;
// DrawToolItem insets the item by 4 at top and bottom, so 32 leaves exactly the 24 rows of the
// picture.
constexpr int kItemHeight = 32;

// Gives LB_ERR, which is -1, when nothing is selected; hence the tests for negative values in
// Edit.
int Selected(HWND dialog, int list)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, list, LB_GETCURSEL, 0, 0));
}

int ItemTool(HWND dialog, int list, int index)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, list, LB_GETITEMDATA, index, 0));
}

int Count(HWND dialog, int list)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, list, LB_GETCOUNT, 0, 0));
}

void Fill(HWND dialog)
{
    // Each box is one bit of the option: a value of 5 checks kEnable (1) and kHelpStatus (4) but
    // not kHelpTips (2).
    CheckDlgButton(dialog, kEnable, (gOptions.toolbar & 1) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kHelpTips, (gOptions.toolbar & 2) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kHelpStatus, (gOptions.toolbar & 4) ? BST_CHECKED : BST_UNCHECKED);
    const bool enabled = (gOptions.toolbar & 1) != 0;
    EnableWindow(GetDlgItem(dialog, kHelpTips), enabled);
    EnableWindow(GetDlgItem(dialog, kHelpStatus), enabled);
    for (int t = 0; t < std::clamp(gOptions.toolCount, 0, kToolTableSize); ++t)
        SendDlgItemMessageA(dialog, kCommandList, LB_ADDSTRING, 0, t);
    // Both the count and each stored tool are clamped, so a bad option value cannot lead outside
    // the tables; a tool number too large shows as the last tool.
    for (int i = 0; i < std::clamp(gOptions.userToolCount, 0, kMaxUserTools); ++i)
        SendDlgItemMessageA(dialog, kCustomList, LB_ADDSTRING, 0, std::clamp(gOptions.userTools[i], 0, kToolTableSize - 1));
    SendDlgItemMessageA(dialog, kCommandList, LB_SETCURSEL, 0, 0);
    SendDlgItemMessageA(dialog, kCustomList, LB_SETCURSEL, 0, 0);
}

void Empty(HWND dialog)
{
    SendDlgItemMessageA(dialog, kCommandList, LB_RESETCONTENT, 0, 0);
    SendDlgItemMessageA(dialog, kCustomList, LB_RESETCONTENT, 0, 0);
}

// The order matters: the custom list must be read before Empty clears it, and gOptions must be
// complete before the new bar is created from it.
void Accept(HWND dialog)
{
    gOptions.toolbar = (IsDlgButtonChecked(dialog, kEnable) == BST_CHECKED ? 1 : 0) |
                       (IsDlgButtonChecked(dialog, kHelpTips) == BST_CHECKED ? 2 : 0) |
                       (IsDlgButtonChecked(dialog, kHelpStatus) == BST_CHECKED ? 4 : 0);
    if (gFrame.toolbar) ShowWindow(gFrame.toolbar, SW_HIDE);
    const int count = std::min(Count(dialog, kCustomList), kMaxUserTools);
    // Clears the whole array first, so entries beyond the new count do not keep old tools.
    std::fill(std::begin(gOptions.userTools), std::end(gOptions.userTools), 0);
    for (int i = 0; i < count; ++i) gOptions.userTools[i] = ItemTool(dialog, kCustomList, i);
    gOptions.userToolCount = count;
    Empty(dialog);
    DestroyClientToolbar();
    gFrame.toolbar = CreateClientToolbar(gOptions.userToolCount);
    ShowToolbar();
    // The bar is a new window, so its view buttons have to be set again for the active display.
    UpdateViewButtons(GetActiveDisplay());
    UpdateSystemMenus();
    EndDialog(dialog, 1);
}

void Edit(HWND dialog, int command)
{
    const int tool = Selected(dialog, kCommandList);
    const int entry = Selected(dialog, kCustomList);
    // Taken before any change, so kRemove below works with the count that still includes the
    // removed entry.
    const int count = Count(dialog, kCustomList);
    HWND custom = GetDlgItem(dialog, kCustomList);
    switch (command) {
    case kAdd:
        if (tool < 0) return;
        if (count >= kMaxUserTools) {
            MessageBeep(0);
            return;
        }
        // LB_ADDSTRING returns the new item's index, which becomes the selection.
        SendMessageA(custom, LB_SETCURSEL, SendMessageA(custom, LB_ADDSTRING, 0, ItemTool(dialog, kCommandList, tool)), 0);
        return;
    case kInsert:
        if (tool < 0 || entry < 0) return;
        if (count >= kMaxUserTools) {
            MessageBeep(0);
            return;
        }
        // The tool goes in before the selected entry and takes over its index, so selecting that
        // index selects the new item.
        SendMessageA(custom, LB_INSERTSTRING, entry, ItemTool(dialog, kCommandList, tool));
        SendMessageA(custom, LB_SETCURSEL, entry, 0);
        return;
    case kChange:
        if (tool < 0 || entry < 0) return;
        // Replacing is a delete and an insert at the same index. The count does not grow, so a
        // full list needs no check.
        SendMessageA(custom, LB_DELETESTRING, entry, 0);
        SendMessageA(custom, LB_INSERTSTRING, entry, ItemTool(dialog, kCommandList, tool));
        SendMessageA(custom, LB_SETCURSEL, entry, 0);
        return;
    case kRemove:
        if (entry < 0) return;
        SendMessageA(custom, LB_DELETESTRING, entry, 0);
        // The last index after the deletion is count - 2. Of 5 entries, removing entry 4 selects 3
        // and removing entry 1 selects the one that moved up to 1; removing the only entry gives
        // -1, which clears the selection.
        SendMessageA(custom, LB_SETCURSEL, std::min(entry, count - 2), 0);
        return;
    case kRemoveAll:
        SendMessageA(custom, LB_RESETCONTENT, 0, 0);
        return;
    default:
        return;
    }
}

// The rectangle is a copy, so the inset does not reach the caller's. The border is one pixel wide,
// which lets frames at insets 1 and 3 lie side by side.
void FrameRect(HDC dc, RECT r, int inset, HBRUSH brush)
{
    InflateRect(&r, -inset, -inset);
    ::FrameRect(dc, &r, brush);
}

} // namespace

void DrawToolItem(const DRAWITEMSTRUCT& item)
{
    const int tool = static_cast<int>(item.itemData);
    if (tool < 0 || tool >= kToolTableSize) return;
    RECT r = item.rcItem;
    InflateRect(&r, -4, -4);
    // A tool without a picture still gets its name, at the same indent.
    if (HBITMAP image = gFrame.toolBitmaps[tool]) {
        HDC source = CreateCompatibleDC(item.hDC);
        HGDIOBJ old = SelectObject(source, image);
        BitBlt(item.hDC, r.left, r.top, 24, 24, source, 0, 0, SRCCOPY);
        // The picture is taken out of the memory DC before that is deleted; the bitmap itself
        // stays with gFrame for the next drawing.
        SelectObject(source, old);
        DeleteDC(source);
    }
    SetBkMode(item.hDC, TRANSPARENT);
    const char* name = kToolTable[tool].name;
    TextOutA(item.hDC, r.left + 30, r.top + 4, name, static_cast<int>(std::strlen(name)));
}

// An unselected item gets its frame in the window colour, which wipes out an earlier black one
// without repainting the item. System and stock brushes are not deleted.
void DrawToolItemSelection(const DRAWITEMSTRUCT& item)
{
    HBRUSH window = GetSysColorBrush(COLOR_WINDOW);
    FrameRect(item.hDC, item.rcItem, 1,
              (item.itemState & ODS_SELECTED) ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)) : window);
}

void DrawToolItemFocus(const DRAWITEMSTRUCT& item)
{
    HBRUSH window = GetSysColorBrush(COLOR_WINDOW);
    FrameRect(item.hDC, item.rcItem, 3,
              (item.itemState & ODS_FOCUS) ? static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)) : window);
}

INT_PTR CALLBACK ToolbarDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        Fill(dialog);
        return TRUE;
    case WM_MEASUREITEM:
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = kItemHeight;
        return TRUE;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT& item = *reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (item.itemID == static_cast<UINT>(-1)) {
            // An empty list: only the focus frame.
            FrameRect(item.hDC, item.rcItem, 2, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
            return TRUE;
        }
        // A full draw starts from a cleared background, so it needs both frames again. A mere
        // change of selection or focus redraws just its own frame.
        if (item.itemAction & ODA_DRAWENTIRE) {
            FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_WINDOW));
            DrawToolItem(item);
            DrawToolItemSelection(item);
            DrawToolItemFocus(item);
        }
        if (item.itemAction & ODA_SELECT) DrawToolItemSelection(item);
        if (item.itemAction & ODA_FOCUS) DrawToolItemFocus(item);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: Accept(dialog); return TRUE;
        case IDCANCEL:
            Empty(dialog);
            EndDialog(dialog, 0);
            return TRUE;
        case kFunctionKeysButton:
            DialogBoxParamA(gFrame.instance, "FCMDS", dialog, FcmdsDlgProc, 0);
            return TRUE;
        case kAdd:
        case kInsert:
        case kChange:
        case kRemove:
        case kRemoveAll: Edit(dialog, LOWORD(wParam)); return TRUE;
        default: return FALSE;
        }
    default:
        return FALSE;
    }
}

bool ToolbarDialogCommand(HWND frame, UINT id)
{
    if (id != kCmdToolBar) return false;
    // Modal, so the command returns only after the dialog has ended.
    DialogBoxParamA(gFrame.instance, "TOOLBAR", frame, ToolbarDlgProc, 0);
    return true;
}
