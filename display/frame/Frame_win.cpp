// The frame's state, the message boxes of the string table, the active display, closing all
// displays, the About box.
#include <cstdio>

#include "DialogItems_win.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "FrameLibraries.h"
#include "ModalUi.h"
#include "resource.h"

// Holds the frame state that the message helpers and the display lookup here share. A field check
// passes the first refused item to the message path, which loads the caption from the string table
// and shows the box over the frame window. Resource messages take the same path after their text
// is loaded and, where needed, formatted. The active display is found by asking the MDI client for
// its active child and reading a record index from that window.
FrameState gFrame;

namespace {

void Caption(char* out, int size)
{
    // Leaves an empty caption if the string cannot be loaded.
    out[0] = '\0';
    LoadStringA(gFrame.instance, IDS_CAPTION, out, size);
}

} // namespace

int ShowFrameMessage(const char* text, UINT flags)
{
    char caption[80];
    Caption(caption, sizeof caption);
    return UiMessageBox(gFrame.frame, text, caption, flags);
}

void RefuseField(HWND dialog, const FieldRule& rule, const std::string& text)
{
    ShowFrameMessage(FieldRefusal(rule, text).c_str(), MB_OK | MB_ICONEXCLAMATION);
    DialogItems::SelectItem(dialog, rule.id);
}

bool FieldsTaken(HWND dialog, const std::vector<FieldRule>& rules)
{
    std::string text;
    const FieldRule* refused = DialogItems::FirstRefusedItem(dialog, rules, &text);
    if (refused) RefuseField(dialog, *refused, text);
    // True means that no rule refused its item; otherwise the user has already seen the message.
    return refused == nullptr;
}

int ResMessageBox(UINT flags, UINT id)
{
    char text[160] = {};
    LoadStringA(gFrame.instance, id, text, sizeof text);
    return ShowFrameMessage(text, flags);
}

int ResMessageBoxInt(UINT flags, UINT id, int number)
{
    char format[128] = {};
    char text[400];
    LoadStringA(gFrame.instance, id, format, sizeof format);
    std::snprintf(text, sizeof text, format, number);
    return ShowFrameMessage(text, flags);
}

int ResMessageBoxStr(UINT flags, UINT id, const char* value)
{
    char format[128] = {};
    char text[1400];
    LoadStringA(gFrame.instance, id, format, sizeof format);
    // A null value is printed as empty text, since %s must not be given a null pointer.
    std::snprintf(text, sizeof text, format, value ? value : "");
    return ShowFrameMessage(text, flags);
}

DisplayRecord* GetActiveDisplay()
{
    if (!gFrame.mdiClient) return nullptr;
    HWND active = reinterpret_cast<HWND>(SendMessageA(gFrame.mdiClient, WM_MDIGETACTIVE, 0, 0));
    if (!active) return nullptr;
    DisplayRecord* d = DisplayAt(static_cast<int>(GetWindowLongPtrA(active, 0)));
    // A record without a window counts as no active display.
    return d && d->window ? d : nullptr;
}

void CloseAllChildren()
{
    if (!gFrame.mdiClient) return;
    for (HWND child = GetWindow(gFrame.mdiClient, GW_CHILD); child;) {
        // Owned windows, such as the title of a minimized child, are stepped over and not
        // destroyed themselves.
        if (GetWindow(child, GW_OWNER)) {
            child = GetWindow(child, GW_HWNDNEXT);
            continue;
        }
        SendMessageA(gFrame.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
        child = GetWindow(gFrame.mdiClient, GW_CHILD); // the walk starts again at the first child
    }
}

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        SetDlgItemTextA(dialog, IDC_ABOUT_PLATFORM, "for 64-bit Windows Vista / 7 / 8 / 10");
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // The result is the button's id, so IDOK gives 1 and IDCANCEL gives 2.
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
