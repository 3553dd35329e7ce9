// The "LumTB" window class: creation, the message set, layout-based repaints and the mouse.
#include "Toolbar_win.h"

#include <cstring>
#include <new>

HINSTANCE gBreloInstance;
// One value for all toolbars: OnSize sets it from the client height, and RowsOf passes it to the
// layout functions.
int gRowPitch;
ATOM gToolbarAtom;
ATOM gHelpAtom;

namespace {

// Passed from CreateMbToolbar to WM_CREATE.
struct ToolbarCreateParams {
    int rows;
    int helpFlags;
};

// Null until OnCreate has stored the record and again after OnDestroy has cleared the slot;
// ToolbarProc relies on this to send early and late messages to DefWindowProcA.
ToolbarRecord* RecordOf(HWND hwnd)
{
    return reinterpret_cast<ToolbarRecord*>(GetWindowLongPtrA(hwnd, 0));
}

void RegisterToolbarClasses(HINSTANCE instance)
{
    WNDCLASSA wc{};
    if (GetClassInfoA(instance, kToolbarClass, &wc)) return;

    wc = WNDCLASSA{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = MbToolbarWndProc;
    // Room for one 64-bit pointer at offset 0, the ToolbarRecord.
    wc.cbWndExtra = 8;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kToolbarClass;
    gToolbarAtom = RegisterClassA(&wc);

    // Has to come before the tip class is filled in, since TipBrush() is null until the brush
    // exists.
    CreateTipObjects();
    wc = WNDCLASSA{};
    wc.lpfnWndProc = MbToolbarHelpWndProc;
    wc.cbWndExtra = 8;
    wc.hInstance = instance;
    wc.hbrBackground = TipBrush();
    wc.lpszClassName = kToolbarHelpClass;
    gHelpAtom = RegisterClassA(&wc);
}

// The casts to short keep the sign. While the mouse is captured, a point left of the toolbar has a
// negative x: -5 would read as 65531 from LOWORD alone, but stays -5 here and hits nothing.
int HitTest(const ToolbarRecord& rec, LPARAM lParam)
{
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    return HitTestButton(rec.buttons.data(), rec.buttons.size(), RowsOf(rec), x, y);
}

void RepaintAll(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// Keeps the pressed button pointing at the same button when buttons move.
void ButtonInserted(ToolbarRecord& rec, size_t index)
{
    if (rec.pressed >= 0 && static_cast<size_t>(rec.pressed) >= index) ++rec.pressed;
}
// With button 3 pressed, deleting button 1 makes it 2, and deleting button 3 itself gives -1, so
// the later button release finds nothing pressed.
void ButtonDeleted(ToolbarRecord& rec, size_t index)
{
    if (rec.pressed < 0) return;
    if (static_cast<size_t>(rec.pressed) == index) rec.pressed = -1;
    else if (static_cast<size_t>(rec.pressed) > index) --rec.pressed;
}

// Takes the shared drawing resources first and the record last. A result of -1 makes
// CreateWindowExA fail, and as the record slot is still empty then, OnDestroy does not run for
// this window; each failing path must therefore give back what was taken before it.
LRESULT OnCreate(HWND hwnd, const CREATESTRUCTA* cs)
{
    if (!AcquireDitherBrush()) return -1;
    if (!CreateToolbarDCs()) {
        ReleaseToolbarDCs();
        ReleaseDitherBrush();
        return -1;
    }
    ToolbarRecord* rec = new (std::nothrow) ToolbarRecord();
    if (!rec) {
        ReleaseToolbarDCs();
        ReleaseDitherBrush();
        return -1;
    }
    const auto* params = static_cast<const ToolbarCreateParams*>(cs->lpCreateParams);
    rec->self = hwnd;
    // 0 is a valid button index, so "none" has to be set explicitly.
    rec->pressed = -1;
    rec->parent = cs->hwndParent;
    // At least one row, because OnSize divides by this number.
    rec->rows = (params && params->rows > 0) ? params->rows : 1;
    rec->helpFlags = params ? params->helpFlags : 0;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(rec));
    return 0;
}

// Ending the help may notify the parent, whose handler can run arbitrary code, so the record is
// fetched anew and a null one ends the work. The two releases at the end pair with the
// acquisitions in OnCreate.
void OnDestroy(HWND hwnd, ToolbarRecord* rec)
{
    rec = EndButtonHelp(rec);
    if (!rec) return;
    DeleteLoadedBitmaps(*rec);
    if (rec->deferredPaint) DeleteObject(rec->deferredPaint);
    // The slot is cleared before the record is deleted, so messages that still follow, such as
    // WM_NCDESTROY, do not reach freed memory.
    SetWindowLongPtrA(hwnd, 0, 0);
    delete rec;
    ReleaseToolbarDCs();
    ReleaseDitherBrush();
}

void OnSize(HWND hwnd, ToolbarRecord& rec)
{
    // Our own move below sends WM_SIZE again; the outer call finishes the job.
    if (rec.sizing || !GetParent(hwnd)) return;
    rec.sizing = true;
    // The toolbar sets its own size whatever the caller asked for: the full-screen client width,
    // and 58 pixels of height for two rows.
    SetWindowPos(hwnd, nullptr, 0, 0, GetSystemMetrics(SM_CXFULLSCREEN), rec.rows * kRowHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    rec.sizing = false;
    RECT client;
    GetClientRect(hwnd, &client);
    // Measured from the client area, so a border makes the pitch smaller: two rows in 58 client
    // pixels give 29, in 56 they give 28.
    gRowPitch = client.bottom / rec.rows;
}

void OnPaint(HWND hwnd, ToolbarRecord& rec)
{
    if (!(rec.tipState & TipActive)) {
        PaintToolbar(rec);
        return;
    }
    // No drawing while a tip or hover runs; the area is kept and invalidated again when the
    // tip ends, so that the paint request neither repeats nor gets lost.
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    // The region must be read before ValidateRect below, which empties it. The first region passes
    // to the record, which then owns it; later ones are merged into it and deleted here.
    if (update && GetUpdateRgn(hwnd, update, FALSE) != ERROR) {
        if (!rec.deferredPaint) {
            rec.deferredPaint = update;
            update = nullptr;
        } else {
            CombineRgn(rec.deferredPaint, rec.deferredPaint, update, RGN_OR);
        }
    }
    if (update) DeleteObject(update);
    ValidateRect(hwnd, nullptr);
}

// Messages 1025-1029: set or clear one state bit of the button with a command.
LRESULT SetStateBit(HWND hwnd, ToolbarRecord& rec, UINT msg, WPARAM wParam, LPARAM lParam)
{
    static constexpr uint8_t kBits[] = {MbStateEnabled, MbStateChecked, MbStatePressed,
                                        MbStateHidden, MbStateIndeterminate};
    static_assert(sizeof(kBits) == MbIndeterminate - MbEnableButton + 1);
    const int i = FindCommand(rec.buttons.data(), rec.buttons.size(), static_cast<int>(wParam));
    if (i < 0) return 0;
    const uint8_t bit = kBits[msg - MbEnableButton];
    MbToolbarButton& b = rec.buttons[i];
    const uint8_t old = b.state;
    if (LOWORD(lParam)) b.state |= bit;
    else b.state &= static_cast<uint8_t>(~bit);
    // Only a check that is newly set releases the rest of a group. For a button outside a group
    // ReleaseGroup answers -1 and nothing else changes.
    if (msg == MbCheckButton && (b.state & MbStateChecked) && !(old & MbStateChecked)) {
        const int released = ReleaseGroup(rec.buttons.data(), rec.buttons.size(), i);
        if (released >= 0) RepaintButton(rec, released);
    }
    if (b.state != old) {
        // Hiding or showing a button moves the ones after it, so one cell is not enough.
        if (msg == MbHideButton) RepaintAll(hwnd);
        else RepaintButton(rec, i);
    }
    return 1;
}

// Messages 1033-1037: one state bit of the button with a command, -1 when none has it.
LRESULT GetStateBit(const ToolbarRecord& rec, UINT msg, WPARAM wParam)
{
    static constexpr uint8_t kBits[] = {MbStateEnabled, MbStateChecked, MbStatePressed,
                                        MbStateHidden, MbStateIndeterminate};
    static_assert(sizeof(kBits) == MbIsButtonIndeterminate - MbIsButtonEnabled + 1);
    const int i = FindCommand(rec.buttons.data(), rec.buttons.size(), static_cast<int>(wParam));
    if (i < 0) return -1;
    return rec.buttons[i].state & kBits[msg - MbIsButtonEnabled];
}

// Replaces the whole state byte. Unlike MbCheckButton it does not touch other buttons of a group.
LRESULT SetState(HWND hwnd, ToolbarRecord& rec, WPARAM wParam, LPARAM lParam)
{
    const int i = FindCommand(rec.buttons.data(), rec.buttons.size(), static_cast<int>(wParam));
    if (i < 0) return 0;
    MbToolbarButton& b = rec.buttons[i];
    // Exclusive or leaves the bits that differ: old 0x05 and new 0x04 give 0x01, and equal states
    // give 0, which repaints nothing.
    const uint8_t changed = b.state ^ static_cast<uint8_t>(lParam);
    b.state = static_cast<uint8_t>(lParam);
    if (changed & MbStateHidden) RepaintAll(hwnd);
    else if (changed) RepaintButton(rec, i);
    return 1;
}

// Ends the help before looking at the list, because the parent may change the buttons when it
// hears that the hover ended. The index is clamped after that, so one past the end appends. If the
// vector cannot grow, the answer is 0.
LRESULT InsertButtons(HWND hwnd, ToolbarRecord* rec, size_t index,
                      const MbToolbarButton* buttons, size_t count)
{
    rec = EndButtonHelp(rec);
    if (!rec) return 0;
    if (index > rec->buttons.size()) index = rec->buttons.size();
    try {
        rec->buttons.insert(rec->buttons.begin() + static_cast<ptrdiff_t>(index), buttons,
                            buttons + count);
    } catch (const std::exception&) {
        return 0;
    }
    // One step per new button keeps pressed right: with button 2 pressed and two buttons inserted
    // at 1, it goes to 3 and then to 4. The width default is applied to the copies, not to the
    // caller's array.
    for (size_t i = index; i < index + count; ++i) {
        NormaliseButton(&rec->buttons[i]);
        ButtonInserted(*rec, i);
    }
    RepaintAll(hwnd);
    return 1;
}

// The index is checked only after the help has ended, as the parent's handler may have shortened
// the list. It is unsigned, so a negative value from the sender becomes huge and is refused.
LRESULT DeleteButton(HWND hwnd, ToolbarRecord* rec, WPARAM index)
{
    rec = EndButtonHelp(rec);
    if (!rec || index >= rec->buttons.size()) return 0;
    rec->buttons.erase(rec->buttons.begin() + static_cast<ptrdiff_t>(index));
    ButtonDeleted(*rec, index);
    RepaintAll(hwnd);
    return 1;
}

LRESULT ToolbarMessage(HWND hwnd, ToolbarRecord* rec, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case MbEnableButton: case MbCheckButton: case MbPressButton: case MbHideButton:
    case MbIndeterminate:
        return SetStateBit(hwnd, *rec, msg, wParam, lParam);
    case MbIsButtonEnabled: case MbIsButtonChecked: case MbIsButtonPressed:
    case MbIsButtonHidden: case MbIsButtonIndeterminate:
        return GetStateBit(*rec, msg, wParam);
    case MbSetState:
        return SetState(hwnd, *rec, wParam, lParam);
    case MbGetState: {
        const int i = FindCommand(rec->buttons.data(), rec->buttons.size(),
                                  static_cast<int>(wParam));
        return i < 0 ? -1 : rec->buttons[i].state;
    }
    case MbAddBitmap:
        return AddToolbarBitmap(*rec, static_cast<int>(wParam), nullptr,
                                static_cast<uintptr_t>(lParam));
    case MbAddButtons: {
        const int count = static_cast<int>(wParam);
        const auto* buttons = reinterpret_cast<const MbToolbarButton*>(lParam);
        // An empty list may come with a null pointer; a null pointer with a positive count is
        // refused.
        if (count < 0 || (count > 0 && !buttons)) return 0;
        return InsertButtons(hwnd, rec, rec->buttons.size(), buttons, count);
    }
    case MbInsertButton: {
        const auto* button = reinterpret_cast<const MbToolbarButton*>(lParam);
        if (!button) return 0;
        return InsertButtons(hwnd, rec, wParam, button, 1);
    }
    case MbDeleteButton:
        return DeleteButton(hwnd, rec, wParam);
    case MbGetButton: {
        auto* out = reinterpret_cast<MbToolbarButton*>(lParam);
        if (!out || wParam >= rec->buttons.size()) return 0;
        std::memcpy(out, &rec->buttons[wParam], sizeof(MbToolbarButton));
        return 1;
    }
    case MbButtonCount:
        return static_cast<LRESULT>(rec->buttons.size());
    case MbCommandToIndex:
        return FindCommand(rec->buttons.data(), rec->buttons.size(), static_cast<int>(wParam));
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The point is tested first, but the index is checked again after EndButtonHelp, whose
// notification may change the list. SetCapture has to follow that call too, since it releases the
// capture of a running tip. A disabled button is also remembered as pressed and reported to the
// parent, but is not drawn down.
void OnLButtonDown(HWND hwnd, ToolbarRecord* rec, LPARAM lParam)
{
    const int i = HitTest(*rec, lParam);
    if (i < 0) return;
    rec = EndButtonHelp(rec);
    if (!rec || static_cast<size_t>(i) >= rec->buttons.size()) return;
    rec->tipState &= ~TipShown;
    rec->pressed = i;
    SetCapture(hwnd);
    MbToolbarButton& b = rec->buttons[i];
    if (b.state & MbStateEnabled) {
        b.state |= MbStatePressed;
        RepaintButton(*rec, i);
        // Paints the pressed look now, before the parent's handler runs and possibly takes long.
        UpdateWindow(hwnd);
    }
    NotifyParent(hwnd, rec->parent, GetDlgCtrlID(hwnd), NotifyParam(b.command, MbNotifyPressed));
}

// A press on an enabled button takes precedence and follows the pointer; otherwise the move drives
// the help. A running tip is ended by a move to a button with another command, and the next move
// starts the help for that one.
void OnMouseMove(HWND hwnd, ToolbarRecord* rec, LPARAM lParam)
{
    const int hit = HitTest(*rec, lParam);
    const int pressed = rec->pressed;
    if (pressed >= 0 && static_cast<size_t>(pressed) < rec->buttons.size() &&
        (rec->buttons[pressed].state & MbStateEnabled)) {
        MbToolbarButton& b = rec->buttons[pressed];
        const bool over = hit == pressed;
        // Acts only when the pointer crosses the edge: leaving clears the pressed bit, returning
        // sets it, and moves in between repaint nothing.
        if (over != ((b.state & MbStatePressed) != 0)) {
            b.state ^= MbStatePressed;
            RepaintButton(*rec, pressed);
        }
        return;
    }
    if (hit < 0) {
        rec = EndButtonHelp(rec);
        // Off the buttons the mark is dropped, so coming back to the same button shows its help
        // again.
        if (rec) rec->tipState &= ~TipShown;
        return;
    }
    const int command = rec->buttons[hit].command;
    if (rec->tipState & TipActive) {
        if (command != rec->tipButton.command) EndButtonHelp(rec);
        return;
    }
    if ((rec->tipState & TipShown) && command == rec->tipButton.command) return;
    const POINT pointer{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    BeginButtonHelp(rec, hit, pointer);
}

// All changes to the record are made before the parent hears of the release: its handler may
// delete buttons or destroy the toolbar.
void OnLButtonUp(HWND hwnd, ToolbarRecord* rec, LPARAM lParam)
{
    const int pressed = rec->pressed;
    if (pressed < 0) return;
    rec->pressed = -1;
    rec->tipState |= TipShown;
    if (static_cast<size_t>(pressed) >= rec->buttons.size()) {
        ReleaseCapture();
        return;
    }
    MbToolbarButton& b = rec->buttons[pressed];
    // Copied, as the reference to the button may be invalid once the parent has been told.
    const int command = b.command;
    bool click = false;
    if ((b.state & MbStateEnabled) && HitTest(*rec, lParam) == pressed) {
        const ClickResult result = CompleteClick(rec->buttons.data(), rec->buttons.size(), pressed);
        if (result.released >= 0) RepaintButton(*rec, result.released);
        RepaintButton(*rec, pressed);
        click = result.sendClick;
    } else if (b.state & MbStatePressed) {
        // Released away from the button without a move over the edge: not left drawn down.
        b.state &= static_cast<uint8_t>(~MbStatePressed);
        RepaintButton(*rec, pressed);
    }
    // Copied because the record may be gone after the messages below. They go out in a fixed
    // order: the release notification first, then the click.
    const HWND parent = rec->parent;
    ReleaseCapture();
    NotifyParent(hwnd, parent, GetDlgCtrlID(hwnd), NotifyParam(command, MbNotifyReleased));
    // A click carries the command in wParam and 0 in lParam, whereas notifications carry the
    // control's ID and a packed lParam. The step through UINT keeps a negative command from being
    // sign-extended to 64 bits.
    if (click) SendMessageA(parent, WM_COMMAND, static_cast<WPARAM>(static_cast<UINT>(command)), 0);
}

// WM_CREATE is handled apart because it makes the record that the other cases need.
LRESULT ToolbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE) return OnCreate(hwnd, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    ToolbarRecord* rec = RecordOf(hwnd);
    if (!rec) return DefWindowProcA(hwnd, msg, wParam, lParam);

    switch (msg) {
    case WM_DESTROY:
        OnDestroy(hwnd, rec);
        return 0;
    case WM_SIZE:
        OnSize(hwnd, *rec);
        return 0;
    case WM_PAINT:
        OnPaint(hwnd, *rec);
        return 0;
    case WM_DRAWITEM: case WM_MEASUREITEM: case WM_VKEYTOITEM: case WM_CHARTOITEM:
    case WM_COMMAND:
        SendMessageA(rec->parent, msg, wParam, lParam);
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(hwnd, rec, lParam);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(hwnd, rec, lParam);
        return 0;
    case WM_LBUTTONUP:
        // The button-up that ends a double click has no press of its own here, since
        // WM_LBUTTONDBLCLK goes to DefWindowProcA, and is passed on as well.
        if (rec->pressed < 0) break;
        OnLButtonUp(hwnd, rec, lParam);
        return 0;
    default:
        if ((msg >= MbEnableButton && msg <= MbIndeterminate) ||
            (msg >= MbIsButtonEnabled && msg <= MbIsButtonIndeterminate) ||
            (msg >= MbSetState && msg <= MbCommandToIndex))
            return ToolbarMessage(hwnd, rec, msg, wParam, lParam);
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

ToolbarRows RowsOf(const ToolbarRecord& rec) { return ToolbarRows{rec.rows, gRowPitch}; }

// Marks the cell for a later WM_PAINT without erasing its background. A hidden button or a row
// break has no cell and is skipped. In one row of pitch 29 the third of three plain buttons gives
// the rectangle (46, 3) to (70, 26).
void RepaintButton(const ToolbarRecord& rec, size_t index)
{
    ButtonCell cell;
    if (!FindButtonCell(rec.buttons.data(), rec.buttons.size(), index, &cell)) return;
    const int top = RowsOf(rec).RepaintTop(cell.row);
    const RECT r{cell.x, top, cell.x + cell.width, top + kCellHeight};
    InvalidateRect(rec.self, &r, FALSE);
}

// SendMessageA returns after the parent's handler has finished, and that handler may have
// destroyed the toolbar. The record is therefore read again from the window; callers continue with
// the result and stop on null.
ToolbarRecord* NotifyParent(HWND toolbar, HWND parent, WPARAM wParam, LPARAM lParam)
{
    SendMessageA(parent, WM_COMMAND, wParam, lParam);
    return IsWindow(toolbar) ? RecordOf(toolbar) : nullptr;
}

// The command fills the low word and the code the high word, so only 16 bits of the command
// survive: 0x12345 arrives as 0x2345.
LPARAM NotifyParam(int command, MbToolbarNotify code)
{
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(command), code));
}

BRELO_API HWND WINAPI CreateMbToolbar(HWND parent, DWORD style, UINT controlId, int imageCount,
                                      HINSTANCE, HBITMAP bitmap, const MbToolbarButton* buttons,
                                      int buttonCount, int, int, int, int, int, DWORD exStyle,
                                      int helpFlags)
{
    if (buttonCount < 0 || !buttons) buttonCount = 0;
    // WM_CREATE arrives before CreateWindowExA returns, so a local is enough to carry the values.
    // The count starts at 1 because two row breaks make three rows; a hidden break is counted too.
    ToolbarCreateParams params{1, helpFlags};
    for (int i = 0; i < buttonCount; ++i)
        if (buttons[i].style & MbStyleRowBreak) ++params.rows;
    // The 10 x 10 size is provisional; OnSize replaces it.
    HWND hwnd = CreateWindowExA(exStyle, kToolbarClass, "", style | WS_CHILD, 0, 0, 10, 10, parent,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(controlId)),
                                gBreloInstance, &params);
    if (!hwnd) return nullptr;
    SendMessageA(hwnd, MbAddBitmap, static_cast<WPARAM>(imageCount),
                 reinterpret_cast<LPARAM>(bitmap));
    SendMessageA(hwnd, MbAddButtons, static_cast<WPARAM>(buttonCount),
                 reinterpret_cast<LPARAM>(buttons));
    return hwnd;
}

// Keeps C++ exceptions from travelling through the system code that calls a window procedure; the
// message then answers 0.
BRELO_API LRESULT CALLBACK MbToolbarWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    try {
        return ToolbarProc(hwnd, msg, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        // Set before any toolbar can be created, as CreateMbToolbar and the tips pass it to
        // CreateWindowExA.
        gBreloInstance = instance;
        RegisterToolbarClasses(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        DeleteTipObjects();
    }
    return TRUE;
}
