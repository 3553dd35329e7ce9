// Small helpers of the analysis dialogs: formatted item texts and item values that parse.
#pragma once

#include <windows.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>

inline void SetItemF(HWND dialog, int id, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    SetDlgItemTextA(dialog, id, text);
}

// The item's "%d"; false (value untouched) when it does not parse.
inline bool ItemInt(HWND dialog, int id, int* value)
{
    char text[64] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    int v = 0;
    if (std::sscanf(text, "%d", &v) != 1) return false;
    *value = v;
    return true;
}

// The item's "%lf"; false (value untouched) when it does not parse or is not finite.
inline bool ItemDouble(HWND dialog, int id, double* value)
{
    char text[64] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    double v = 0;
    if (std::sscanf(text, "%lf", &v) != 1 || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

inline void ShowItem(HWND dialog, int id, bool show)
{
    ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE);
}
