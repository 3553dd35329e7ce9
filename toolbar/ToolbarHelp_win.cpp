// Help tips of the toolbar: the small yellow "LumHlp" popup with a button's help text, and the
// hover notifications; a tip ends after three ticks of its 1000 ms timer.
#include "Toolbar_win.h"

#include <cstring>

namespace {

HBRUSH gTipBrush;
HFONT gTipFont;

constexpr COLORREF kTipColor = RGB(255, 255, 0);
// Offset of the tip below the pointer, in pixels.
constexpr int kTipBelowPointer = 19;
// Characters of the title that size the tip and that are drawn in it.
constexpr int kTipMeasuredChars = 59;
constexpr int kTipDrawnChars = 57;

// MbToolbarHelpTimerProc reads a record pointer from offset 0 of the window, which holds one in
// these two classes. The atom must be nonzero: an unregistered class leaves its global at 0, which
// would match a failed lookup.
bool IsToolbarOrTip(HWND hwnd)
{
    const ATOM atom = static_cast<ATOM>(GetClassLongPtrA(hwnd, GCW_ATOM));
    return atom != 0 && (atom == gToolbarAtom || atom == gHelpAtom);
}

// Runs while the window is still 0 x 0, since its size depends on the text. The font is selected
// before measuring; a 40 x 8 pixel text gives a 44 x 12 window, which leaves one pixel around the
// text inside a one-pixel border.
void SizeHelpTip(HWND tip, int x, int y)
{
    char text[kTipMeasuredChars + 1];
    const int length = GetWindowTextA(tip, text, sizeof text);
    HDC dc = GetDC(tip);
    const HGDIOBJ oldFont = SelectObject(dc, gTipFont);
    SIZE extent{};
    GetTextExtentPoint32A(dc, text, length, &extent);
    SelectObject(dc, oldFont);
    ReleaseDC(tip, dc);
    SetWindowPos(tip, nullptr, x, y, extent.cx + 4, extent.cy + 4,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void PaintHelpTip(HWND tip, HDC dc)
{
    char text[kTipDrawnChars + 1];
    GetWindowTextA(tip, text, sizeof text);
    RECT client;
    GetClientRect(tip, &client);
    const HGDIOBJ oldFont = SelectObject(dc, gTipFont);
    const COLORREF oldBk = SetBkColor(dc, kTipColor);
    DrawTextA(dc, text, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetBkColor(dc, oldBk);
    SelectObject(dc, oldFont);
}

}  // namespace

bool CreateTipObjects()
{
    gTipBrush = CreateSolidBrush(kTipColor);
    gTipFont = CreateFontA(8, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           VARIABLE_PITCH | FF_DONTCARE, "Helv");
    return gTipBrush && gTipFont;
}

void DeleteTipObjects()
{
    if (gTipBrush) DeleteObject(gTipBrush);
    if (gTipFont) DeleteObject(gTipFont);
    gTipBrush = nullptr;
    gTipFont = nullptr;
}

HBRUSH TipBrush() { return gTipBrush; }

// Copies the button into the record, so the tip and its closing notification do not depend on the
// button list staying the same. The timer runs on the tip window if there is one, else on the
// toolbar, and timerWindow remembers which for KillTimer.
void BeginButtonHelp(ToolbarRecord* rec, size_t index, POINT pointer)
{
    const int flags = rec->helpFlags;
    if (!(flags & (MbHelpTips | MbHelpHover)) || index >= rec->buttons.size()) return;
    const HWND toolbar = rec->self;
    rec->tipState = TipActive;
    rec->tipButton = rec->buttons[index];
    rec->ticks = kHelpTicks;
    rec->timerWindow = toolbar;
    if (flags & MbHelpTips) {
        // The help text need not end in a NUL.
        char title[sizeof rec->tipButton.help + 1];
        std::memcpy(title, rec->tipButton.help, sizeof rec->tipButton.help);
        title[sizeof rec->tipButton.help] = '\0';
        RECT frame;
        GetWindowRect(toolbar, &frame);
        // The pointer is relative to the toolbar and a popup needs screen coordinates: with the
        // toolbar at (100, 50) and the pointer at (30, 10) the tip lands at (130, 79). The size is
        // 0 here because WM_CREATE sets it.
        rec->tipWindow = CreateWindowExA(WS_EX_TOPMOST, kToolbarHelpClass, title,
                                         WS_POPUP | WS_BORDER, pointer.x + frame.left,
                                         frame.top + pointer.y + kTipBelowPointer, 0, 0, toolbar,
                                         nullptr, gBreloInstance, rec);
        if (rec->tipWindow) {
            ShowWindow(rec->tipWindow, SW_SHOWNOACTIVATE);
            rec->timerWindow = rec->tipWindow;
        }
    }
    SetTimer(rec->timerWindow, kHelpTimerId, kHelpTimerPeriod, MbToolbarHelpTimerProc);
    if (flags & MbHelpHover) {
        // The parent may destroy the toolbar in its handler, so only the returned record is used
        // from here on.
        rec = NotifyParent(toolbar, rec->parent, GetDlgCtrlID(toolbar),
                           NotifyParam(rec->tipButton.command, MbNotifyHoverStart));
        if (!rec) return;
    }
    // With the capture, moves outside the toolbar arrive too, and OnMouseMove can end the tip.
    if (flags & MbHelpTips) SetCapture(toolbar);
}

// Returns rec unchanged when no help is running, so callers need not check first. A null result
// means that the toolbar's record is gone and must not be touched.
ToolbarRecord* EndButtonHelp(ToolbarRecord* rec)
{
    const int flags = rec->helpFlags;
    if (!(flags & (MbHelpTips | MbHelpHover)) || !(rec->tipState & TipActive)) return rec;
    const HWND toolbar = rec->self;
    if (flags & MbHelpTips) ReleaseCapture();
    KillTimer(rec->timerWindow, kHelpTimerId);
    rec->timerWindow = nullptr;
    // The active bit goes before any message is sent: UpdateWindow below paints at once, and
    // OnPaint would otherwise defer that paint again.
    rec->tipState &= ~TipActive;
    const HWND tip = rec->tipWindow;
    rec->tipWindow = nullptr;
    // What was not painted while the tip ran is painted now.
    if (rec->deferredPaint) {
        InvalidateRgn(toolbar, rec->deferredPaint, TRUE);
        DeleteObject(rec->deferredPaint);
        rec->deferredPaint = nullptr;
    }
    if (flags & MbHelpTips) {
        if (tip) SendMessageA(tip, WM_CLOSE, 0, 0);
        UpdateWindow(toolbar);
    }
    // Last, as the parent may destroy the toolbar when it hears of it.
    if (flags & MbHelpHover)
        return NotifyParent(toolbar, rec->parent, GetDlgCtrlID(toolbar),
                            NotifyParam(rec->tipButton.command, MbNotifyHoverEnd));
    return rec;
}

BRELO_API VOID CALLBACK MbToolbarHelpTimerProc(HWND hwnd, UINT, UINT_PTR, DWORD)
{
    if (!hwnd || !IsToolbarOrTip(hwnd)) return;
    auto* rec = reinterpret_cast<ToolbarRecord*>(GetWindowLongPtrA(hwnd, 0));
    if (!rec || !(rec->tipState & TipActive)) return;
    // A start of 3 goes to 2 and 1, which return; the third tick reaches 0 and ends the tip.
    if (--rec->ticks > 0) return;
    // Not again for this button until the pointer leaves it.
    rec->tipState |= TipShown;
    EndButtonHelp(rec);
}

BRELO_API LRESULT CALLBACK MbToolbarHelpWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SizeHelpTip(hwnd, cs->x, cs->y);
        HDC dc = GetDC(hwnd);
        PaintHelpTip(hwnd, dc);
        ReleaseDC(hwnd, dc);
        // The timer callback finds the record here when the timer runs on the tip.
        SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        PaintHelpTip(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 1;
    }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
