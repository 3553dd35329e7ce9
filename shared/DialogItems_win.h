// Dialog items read and written in one way by every program: texts, numbers read whole by
// their fields' rules (FieldText.h), check boxes, combo and list selections, shown and hidden
// items.
#pragma once

#include <windows.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FieldText.h"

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

// The item's whole text, however long.
inline std::string FieldText(HWND dialog, int id)
{
    const HWND item = GetDlgItem(dialog, id);
    const int length = item ? GetWindowTextLengthA(item) : 0;
    return length > 0 ? ItemText(dialog, id, length + 1) : std::string();
}

// A number field's value as its rule reads the whole text (FieldText.h); false, value
// untouched, when the field does not take its text.
inline bool ItemNumber(HWND dialog, const FieldRule& rule, double* value)
{
    return ReadFieldNumber(rule, FieldText(dialog, rule.id), *value);
}

// True when a user can type into the item: shown and enabled.
inline bool ItemUsable(HWND dialog, int id)
{
    const HWND item = GetDlgItem(dialog, id);
    return item && IsWindowEnabled(item) && (GetWindowLongA(item, GWL_STYLE) & WS_VISIBLE);
}

// The keyboard focus on an edit (or a combo box's edit), its whole text selected: the field a
// message refers to.
inline void SelectItem(HWND dialog, int id)
{
    const HWND item = GetDlgItem(dialog, id);
    if (!item) return;
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
    char kind[16] = {};
    GetClassNameA(item, kind, sizeof kind);
    if (lstrcmpiA(kind, "ComboBox") == 0) SendMessageA(item, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    else SendMessageA(item, EM_SETSEL, 0, -1);
}

// The first usable field of `rules` that does not take its text, with that text in `text`;
// nullptr when every one takes its own.
inline const FieldRule* FirstRefusedItem(HWND dialog, const std::vector<FieldRule>& rules, std::string* text)
{
    for (const FieldRule& rule : rules) {
        if (!ItemUsable(dialog, rule.id)) continue;
        *text = FieldText(dialog, rule.id);
        if (!FieldTakes(rule, *text)) return &rule;
    }
    return nullptr;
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
