// The real controls of a dialog behind one of the rules' views (DlgControls.h and the views
// derived from it). Win32 code only.
#pragma once

#include <windows.h>

#include <string>
#include <type_traits>
#include <vector>

#include "DialogItems_win.h"

template <class View>
class WinDlgControls : public View {
public:
    explicit WinDlgControls(HWND dialog) : dialog_(dialog) {}
    void Check(int id, bool on) override { DialogItems::Check(dialog_, id, on); }
    bool Checked(int id) const override { return DialogItems::Checked(dialog_, id); }
    void Enable(int id, bool on) override { EnableWindow(GetDlgItem(dialog_, id), on); }
    void Show(int id, bool on) override { DialogItems::ShowItem(dialog_, id, on); }
    void SetText(int id, const std::string& text) override { SetDlgItemTextA(dialog_, id, text.c_str()); }
    std::string Text(int id) const override { return DialogItems::ItemText(dialog_, id, 256); }
    void Fill(int id, const std::vector<std::string>& entries) override
    {
        Item(id, CB_RESETCONTENT, 0, 0);
        for (const std::string& e : entries) Item(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
    }
    void Select(int id, int position) override { Item(id, CB_SETCURSEL, static_cast<WPARAM>(position), 0); }
    int Selection(int id) const override { return DialogItems::ComboSelection(dialog_, id); }
    bool Usable(int id) const override { return DialogItems::ItemUsable(dialog_, id); }
    void SelectField(int id) override { DialogItems::SelectItem(dialog_, id); }

protected:
    LRESULT Item(int id, UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return SendDlgItemMessageA(dialog_, id, message, wParam, lParam);
    }
    HWND dialog_;
};

// DialogHead's answer for WM_COMMAND: the procedure goes on to its commands.
inline constexpr INT_PTR kDialogCommand = -1;

// The messages a settings dialog's procedure handles before its commands. WM_INITDIALOG: open()
// fills the controls and keeps the dialog's handle; TRUE, or what open() returns. WM_DESTROY, the
// dialog destroyed with its owner: close() forgets the handle, so that no refresh, timer job or
// exit finds a stale one; FALSE. WM_COMMAND: kDialogCommand. Any other message: FALSE.
template <typename Open, typename Close>
INT_PTR DialogHead(UINT message, Open open, Close close)
{
    switch (message) {
    case WM_INITDIALOG:
        if constexpr (std::is_void_v<decltype(open())>) {
            open();
            return TRUE;
        } else {
            return open();
        }
    case WM_DESTROY:
        close();
        return FALSE;
    case WM_COMMAND:
        return kDialogCommand;
    default:
        return FALSE;
    }
}

// For a dialog that keeps no handle.
inline void NoHandle() {}
