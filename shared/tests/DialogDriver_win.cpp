/*
 * Drives a modal dialog from a second thread while the thread that constructed the driver runs the
 * dialog's message loop. The constructor starts the worker, which looks for a visible dialog of
 * that thread, hands it to the script, and cancels it if it stays open. The static helpers hold no
 * state and act through window messages. Most of them send, so they return once the dialog has
 * handled the message; closing through OK or Cancel is posted, so the script goes on at once.
 */
#include "DialogDriver_win.h"

#include <cstring>

// The thread id is taken here, on the constructing thread, because Run executes on the new one.
DialogDriver::DialogDriver(std::function<void(HWND)> script)
    : owner_(GetCurrentThreadId()), thread_([this, script] { Run(script); })
{
}

DialogDriver::~DialogDriver()
{
    // The constructing thread runs no modal loop from here on: a dialog it has not shown yet
    // never comes, and the search ends after one more look.
    ownerDone_ = true;
    if (thread_.joinable()) thread_.join();
}

void DialogDriver::Run(const std::function<void(HWND)>& script)
{
    HWND dialog = nullptr;
    for (int i = 0; i < 1000 && !dialog; ++i) {
        // Read before the look, not after it: a dialog that appears between a look and the setting
        // of the flag is then still found by one more look.
        const bool last = ownerDone_;
        EnumThreadWindows(owner_, [](HWND w, LPARAM p) {
            char cls[16] = {};
            GetClassNameA(w, cls, sizeof cls);
            if (std::strcmp(cls, "#32770") != 0 || !IsWindowVisible(w)) return TRUE;
            *reinterpret_cast<HWND*>(p) = w;
            return FALSE;
        }, reinterpret_cast<LPARAM>(&dialog));
        if (!dialog && last) break;
        if (!dialog) Sleep(10);
    }
    if (!dialog) return;
    found_ = true;
    script(dialog);
    // OK and Cancel are only posted, so the dialog gets about two seconds (200 waits of 10 ms) to
    // close before it is cancelled.
    for (int i = 0; i < 200 && IsWindow(dialog); ++i) Sleep(10);
    if (IsWindow(dialog)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

HWND DialogDriver::WaitForDialog(const char* caption, int ms)
{
    // The time is counted in sleeps of 10 ms: with ms = 25 it looks at 0, 10 and 20, and with ms =
    // 0 once.
    for (int waited = 0; waited <= ms; waited += 10) {
        // Each search resumes behind the previous match, so a dialog of another process with the
        // same caption is passed over.
        for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "#32770", caption)) != nullptr;) {
            DWORD process = 0;
            GetWindowThreadProcessId(w, &process);
            if (process == GetCurrentProcessId() && IsWindowVisible(w)) return w;
        }
        Sleep(10);
    }
    return nullptr;
}

bool DialogDriver::WaitGone(HWND window, int ms)
{
    for (int waited = 0; waited <= ms && IsWindow(window); waited += 10) Sleep(10);
    return !IsWindow(window);
}

void DialogDriver::Text(HWND d, int id, const char* text)
{
    SendDlgItemMessageA(d, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

std::string DialogDriver::Text(HWND d, int id)
{
    char buf[256] = {};
    SendDlgItemMessageA(d, id, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
    return buf;
}

bool DialogDriver::Click(HWND d, int id)
{
    HWND control = GetDlgItem(d, id);
    if (!control || !IsWindowVisible(control) || !IsWindowEnabled(control)) return false;
    char cls[16] = {};
    GetClassNameA(control, cls, sizeof cls);
    // A check box or radio toggles itself on BM_CLICK; a push button only notifies.
    if (_stricmp(cls, "Button") == 0) SendMessageA(control, BM_CLICK, 0, 0);
    else SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    return true;
}

void DialogDriver::Pick(HWND d, int combo, int index)
{
    // CB_SETCURSEL itself notifies nobody; without the message after it the dialog would not react
    // to the new selection.
    SendDlgItemMessageA(d, combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, combo)));
}

void DialogDriver::Select(HWND d, int list, int index)
{
    SendDlgItemMessageA(d, list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(list, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, list)));
}

void DialogDriver::Scroll(HWND d, int bar, int position)
{
    HWND control = GetDlgItem(d, bar);
    SendMessageA(control, SBM_SETPOS, static_cast<WPARAM>(position), TRUE);
    const LONG style = GetWindowLongA(control, GWL_STYLE);
    // SBM_SETPOS moves only the thumb. The dialog learns the position from this message, in the
    // high 16 bits of wParam, so keep it within 0..65535.
    const UINT message = (style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    SendMessageA(d, message, MAKEWPARAM(SB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(control));
}

int DialogDriver::Selection(HWND d, int list)
{
    // LB_ERR (-1) when nothing is selected.
    return static_cast<int>(SendDlgItemMessageA(d, list, LB_GETCURSEL, 0, 0));
}

int DialogDriver::ComboSelection(HWND d, int combo)
{
    return static_cast<int>(SendDlgItemMessageA(d, combo, CB_GETCURSEL, 0, 0));
}

namespace {

// The entries of a list box or combo box through its count and text messages.
std::vector<std::string> Entries(HWND d, int id, UINT countMessage, UINT textMessage)
{
    std::vector<std::string> lines;
    const int n = static_cast<int>(SendDlgItemMessageA(d, id, countMessage, 0, 0));
    // A count of LB_ERR or CB_ERR (-1) skips the loop and gives an empty list.
    for (int i = 0; i < n; ++i) {
        char buf[256] = {};
        SendDlgItemMessageA(d, id, textMessage, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        lines.push_back(buf);
    }
    return lines;
}

} // namespace

std::vector<std::string> DialogDriver::List(HWND d, int list)
{
    return Entries(d, list, LB_GETCOUNT, LB_GETTEXT);
}

std::vector<std::string> DialogDriver::ComboEntries(HWND d, int combo)
{
    return Entries(d, combo, CB_GETCOUNT, CB_GETLBTEXT);
}

bool DialogDriver::Checked(HWND d, int id)
{
    // The third state of a three-state box counts as not checked.
    return IsDlgButtonChecked(d, id) == BST_CHECKED;
}

bool DialogDriver::Enabled(HWND d, int id)
{
    return IsWindowEnabled(GetDlgItem(d, id)) != FALSE;
}

bool DialogDriver::Visible(HWND d, int id)
{
    return IsWindowVisible(GetDlgItem(d, id)) != FALSE;
}

std::string DialogDriver::Caption(HWND d)
{
    char buf[256] = {};
    GetWindowTextA(d, buf, sizeof buf);
    return buf;
}

void DialogDriver::Ok(HWND d)
{
    // Unlike Click, this does not look whether the button is visible or enabled.
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, IDOK)));
}

void DialogDriver::Cancel(HWND d)
{
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, IDCANCEL)));
}
