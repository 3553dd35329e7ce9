// A script run on a second thread against the first dialog that a given thread shows, as a
// user would drive it: the thread that constructs the driver runs the modal loop (DialogBox,
// DoDialog, or a program's own code), the script finds the dialog, types, clicks and reads.
// A dialog that the script leaves open is cancelled, so that no test waits for a person.
// Win32 test support only.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class DialogDriver {
public:
    // The script gets the first visible dialog ("#32770") of the constructing thread.
    explicit DialogDriver(std::function<void(HWND)> script);
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;
    bool Found() const { return found_; }

    // A visible dialog of the current process whose caption is `caption`, waited for up to
    // `ms`; null when none came.
    static HWND WaitForDialog(const char* caption, int ms = 10000);
    // Waits up to `ms` until the window is gone; false when it stayed.
    static bool WaitGone(HWND window, int ms = 10000);

    // WM_SETTEXT, which makes an edit send EN_CHANGE as typing does.
    static void Text(HWND d, int id, const char* text);
    static std::string Text(HWND d, int id);
    // A button, check box or radio pressed (BM_CLICK); false, and nothing pressed, when the
    // control is hidden or disabled.
    static bool Click(HWND d, int id);
    // The entry of a combo box or list box selected, with its selection-change notification.
    static void Pick(HWND d, int combo, int index);
    static void Select(HWND d, int list, int index);
    // A scroll bar control moved to `position` (SB_THUMBPOSITION to the dialog).
    static void Scroll(HWND d, int bar, int position);
    static int Selection(HWND d, int list);
    static int ComboSelection(HWND d, int combo);
    static std::vector<std::string> List(HWND d, int list);
    static std::vector<std::string> ComboEntries(HWND d, int combo);
    static bool Checked(HWND d, int id);
    static bool Enabled(HWND d, int id);
    static bool Visible(HWND d, int id);
    static std::string Caption(HWND d);
    // OK (IDOK) and Cancel (IDCANCEL) posted as their buttons send them.
    static void Ok(HWND d);
    static void Cancel(HWND d);

private:
    void Run(const std::function<void(HWND)>& script);

    DWORD owner_;
    std::atomic<bool> found_{false};
    std::atomic<bool> ownerDone_{false};
    std::thread thread_;
};
