// Dialog items read and written in one way by every program: texts, numbers that parse, check
// boxes, combo and list selections, shown and hidden items.
#pragma once

#include <windows.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace DialogItems {

// The item's text, at most size - 1 characters.
inline std::string ItemText(HWND dialog, int id, int size = 64)
{
    std::vector<char> text(static_cast<size_t>(size > 1 ? size : 1), '\0');
    GetDlgItemTextA(dialog, id, text.data(), static_cast<int>(text.size()));
    return text.data();
}

inline void SetItemF(HWND dialog, int id, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    SetDlgItemTextA(dialog, id, text);
}

inline void SetItemInt(HWND dialog, int id, int64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    SetDlgItemTextA(dialog, id, text);
}

// The item's "%d"; false (value untouched) when it does not parse.
inline bool ItemInt(HWND dialog, int id, int* value)
{
    int v = 0;
    if (std::sscanf(ItemText(dialog, id).c_str(), "%d", &v) != 1) return false;
    *value = v;
    return true;
}

// The item's "%lf"; false (value untouched) when it does not parse or is not finite.
inline bool ItemDouble(HWND dialog, int id, double* value)
{
    double v = 0;
    if (std::sscanf(ItemText(dialog, id).c_str(), "%lf", &v) != 1 || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

inline bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

inline void Check(HWND dialog, int id, bool on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

inline void ShowItem(HWND dialog, int id, bool show)
{
    ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE);
}

// The combo box's selected line, -1 for none.
inline int ComboSelection(HWND dialog, int id)
{
    const LRESULT sel = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    return sel == CB_ERR ? -1 : static_cast<int>(sel);
}

// The list box's selected line, -1 for none.
inline int ListSelection(HWND dialog, int id)
{
    const LRESULT sel = SendDlgItemMessageA(dialog, id, LB_GETCURSEL, 0, 0);
    return sel == LB_ERR ? -1 : static_cast<int>(sel);
}

} // namespace DialogItems
