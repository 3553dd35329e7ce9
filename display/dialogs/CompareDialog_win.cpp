// The COMPAREDISPLAY dialog: the displays overlaid on a single view.
#include <windows.h>

#include <vector>

#include "DisplayRecord.h"
#include "CompareDialog.h"
#include "DisplayWindows.h"

namespace {

// Lets the user choose which other displays are drawn over one display. Init sorts the candidates
// into two list boxes, each row carrying its display's index as item data; MoveItem passes rows
// between them, and nothing reaches the display's record until OK runs Accept. The dialog keeps
// the target's window, not its record, and looks the record up again when accepting.
constexpr int kComparedList = 338;
constexpr int kDisplayList = 407;
constexpr int kCompareCheck = 337;
constexpr int kAddButton = 404;
constexpr int kRemoveButton = 339;
constexpr int kAddAllButton = 405;
// Slot 0 of compareList holds the display's own index, which leaves one slot fewer for the others.
constexpr int kMaxCompared = kCompareSlots - 1;

void AddItem(HWND list, const char* text, int index)
{
    const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // The index is attached at the position returned, which in a sorted list need not be the end;
    // a negative result means the row was not added.
    if (at >= 0) SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), index);
}

// Moves item `at` of one list to the other; the item before it (or the first) is selected.
void MoveItem(HWND dialog, int fromId, int toId, LRESULT at)
{
    HWND from = GetDlgItem(dialog, fromId);
    if (at < 0 || at >= SendMessageA(from, LB_GETCOUNT, 0, 0)) return;
    char text[kTitleBytes + 1] = {};
    // LB_GETTEXT takes no buffer size, so the length is checked first; a title too long moves with
    // empty text but keeps its index.
    if (SendMessageA(from, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0) < static_cast<LRESULT>(sizeof text))
        SendMessageA(from, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    const int index = static_cast<int>(SendMessageA(from, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    SendMessageA(from, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
    SendMessageA(from, LB_SETCURSEL, static_cast<WPARAM>(at > 0 ? at - 1 : 0), 0);
    AddItem(GetDlgItem(dialog, toId), text, index);
}

void EnableButtons(HWND dialog)
{
    const bool on = IsDlgButtonChecked(dialog, kCompareCheck) == BST_CHECKED;
    for (int id : {kAddButton, kRemoveButton, kAddAllButton}) EnableWindow(GetDlgItem(dialog, id), on);
}

HWND Target(HWND dialog)
{
    return reinterpret_cast<HWND>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

void Init(HWND dialog, HWND window)
{
    SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    const DisplayRecord* D = RecordOfWindow(window);
    if (!D) return;
    for (int i = gDisplays.baseCount; i < gDisplays.baseCount + gDisplays.windowCount; ++i) {
        const DisplayRecord* d = DisplayAt(i);
        // A display must reach at least as far as the target: if the target's full.xLast is 4095,
        // one ending at 2047 is not offered.
        if (!d || d == D || d->full.xLast < D->full.xLast) continue;
        bool compared = false;
        // A negative entry ends the list, and slot 0 is passed over because it is the display
        // itself.
        for (int s = 1; s < kCompareSlots && D->compareList[s] >= 0; ++s) compared = compared || D->compareList[s] == i;
        char title[kTitleBytes + 1] = {};
        memcpy(title, d->title, kTitleBytes);
        AddItem(GetDlgItem(dialog, compared ? kComparedList : kDisplayList), title, i);
    }
    SendDlgItemMessageA(dialog, kComparedList, LB_SETCURSEL, 0, 0);
    SendDlgItemMessageA(dialog, kDisplayList, LB_SETCURSEL, 0, 0);
    char title[kTitleBytes + 1] = {};
    memcpy(title, D->title, kTitleBytes);
    SetDlgItemTextA(dialog, kCompareCheck, title);
    CheckDlgButton(dialog, kCompareCheck, D->compareOn ? BST_CHECKED : BST_UNCHECKED);
    EnableButtons(dialog);
    SetFocus(GetDlgItem(dialog, IDOK));
}

void Accept(HWND dialog)
{
    DisplayRecord* D = RecordOfWindow(Target(dialog));
    if (!D) return;
    D->compareOn = IsDlgButtonChecked(dialog, kCompareCheck) == BST_CHECKED;
    // With the check off the stored list is left as it was, so Init can show it again.
    if (!D->compareOn) return;
    HWND list = GetDlgItem(dialog, kComparedList);
    const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    int n = 0;
    D->compareList[n++] = D->displayIndex;
    for (int i = 0; i < count && n <= kMaxCompared; ++i) {
        const int index = static_cast<int>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        // A display closed while the dialog was open is left out.
        if (DisplayAt(index)) D->compareList[n++] = index;
    }
    // Two rows give the display's own index, the two others and -1 in slot 3. A full list has no
    // -1, so readers must also stop at kCompareSlots, as Init does.
    if (n < kCompareSlots) D->compareList[n] = -1;
}

} // namespace

INT_PTR CALLBACK CompareDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        Init(dialog, reinterpret_cast<HWND>(lParam));
        // FALSE keeps the focus that Init put on OK; TRUE would let the dialog manager choose.
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kAddButton:
            MoveItem(dialog, kDisplayList, kComparedList, SendDlgItemMessageA(dialog, kDisplayList, LB_GETCURSEL, 0, 0));
            return TRUE;
        case kAddAllButton:
            // Each pass deletes row 0, so the count falls to zero and the loop ends.
            while (SendDlgItemMessageA(dialog, kDisplayList, LB_GETCOUNT, 0, 0) > 0)
                MoveItem(dialog, kDisplayList, kComparedList, 0);
            return TRUE;
        case kRemoveButton:
            MoveItem(dialog, kComparedList, kDisplayList, SendDlgItemMessageA(dialog, kComparedList, LB_GETCURSEL, 0, 0));
            return TRUE;
        case kCompareCheck:
            EnableButtons(dialog);
            return TRUE;
        case IDOK:
            Accept(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}
