// The template checks of the settings dialogs' tests: a control's kind as the resource script
// makes it, and a static text anywhere in a dialog. Win32 test support only.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "DialogDriver_win.h"

enum class Kind { Check, Radio, Button, Edit, Static, List, Combo, ListBox };

inline INT_PTR CALLBACK BareDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

inline std::string ClassOf(HWND w)
{
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    return cls;
}

inline bool HasKind(HWND w, Kind kind)
{
    const std::string cls = ClassOf(w);
    const LONG style = GetWindowLongA(w, GWL_STYLE);
    const LONG button = style & BS_TYPEMASK;
    switch (kind) {
    case Kind::Check: return _stricmp(cls.c_str(), "Button") == 0 && button == BS_AUTOCHECKBOX;
    case Kind::Radio: return _stricmp(cls.c_str(), "Button") == 0 && button == BS_AUTORADIOBUTTON;
    case Kind::Button: return _stricmp(cls.c_str(), "Button") == 0 && (button == BS_PUSHBUTTON || button == BS_DEFPUSHBUTTON);
    case Kind::Edit: return _stricmp(cls.c_str(), "Edit") == 0;
    case Kind::Static: return _stricmp(cls.c_str(), "Static") == 0;
    case Kind::List: return _stricmp(cls.c_str(), "ComboBox") == 0 && (style & 3) == CBS_DROPDOWNLIST;
    case Kind::Combo: return _stricmp(cls.c_str(), "ComboBox") == 0 && (style & 3) == CBS_DROPDOWN;
    case Kind::ListBox: return _stricmp(cls.c_str(), "ListBox") == 0;
    }
    return false;
}

// A static control with exactly this text.
inline bool HasStatic(HWND d, const std::string& text)
{
    for (HWND w = GetWindow(d, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char buffer[128] = {};
        GetWindowTextA(w, buffer, sizeof buffer);
        if (ClassOf(w) == "Static" && text == buffer) return true;
    }
    return false;
}

// A control of a template: its id, its kind and its text (null: not compared).
struct Control {
    int id;
    Kind kind;
    const char* text;
};

// Template `name` created hidden: its caption, each control's kind and text, the static texts
// without an id of their own (`labels`), and the ids it must not hold.
inline void CheckTemplate(const char* name, const char* caption, const std::vector<Control>& controls,
                          const std::vector<const char*>& labels = {}, const std::vector<int>& absent = {})
{
    SCOPED_TRACE(name);
    HWND d = CreateDialogParamA(GetModuleHandleA(nullptr), name, nullptr, BareDlgProc, 0);
    ASSERT_NE(d, nullptr);
    ShowWindow(d, SW_HIDE);
    EXPECT_EQ(DialogDriver::Caption(d), caption);
    for (const Control& c : controls) {
        HWND w = GetDlgItem(d, c.id);
        ASSERT_NE(w, nullptr) << c.id;
        EXPECT_TRUE(HasKind(w, c.kind)) << c.id << " " << ClassOf(w);
        if (c.text) {
            EXPECT_EQ(DialogDriver::Text(d, c.id), c.text) << c.id;
        }
    }
    for (const char* label : labels) EXPECT_TRUE(HasStatic(d, label)) << label;
    for (int id : absent) EXPECT_EQ(GetDlgItem(d, id), nullptr) << id;
    DestroyWindow(d);
}
