// A GDI pen selected into a device context for the lifetime of the object.
#pragma once

#include <windows.h>

class Pen {
public:
    Pen(HDC dc, int style, int width, COLORREF color)
        : dc_(dc), pen_(CreatePen(style, width, color)), old_(SelectObject(dc, pen_))
    {
    }
    ~Pen()
    {
        SelectObject(dc_, old_);
        DeleteObject(pen_);
    }
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;

private:
    HDC dc_;
    HPEN pen_;
    HGDIOBJ old_;
};
