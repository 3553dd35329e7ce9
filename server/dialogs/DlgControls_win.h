// The real controls of a dialog behind one of the rules' views (DlgControls.h and the views
// derived from it). Win32 code only.
#pragma once

#include <windows.h>

#include <string>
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

protected:
    LRESULT Item(int id, UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return SendDlgItemMessageA(dialog_, id, message, wParam, lParam);
    }
    HWND dialog_;
};
