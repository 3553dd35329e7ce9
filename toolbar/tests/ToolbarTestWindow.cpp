/*
 * Gives toolbar tests a parent window, a drawn button bitmap, synthetic mouse input and a pixel
 * reader. Mouse input goes out through SendMessageA, so a WM_COMMAND the toolbar sends to its
 * parent while handling it is in ToolbarParent::commands before ClickAt returns. Tests then
 * compare that list with values from Notify and Click, or probe a Pixels snapshot for the colours
 * MakeToolbarBitmap painted.
 */
#include "ToolbarTestWindow.h"

#include <cstdio>
#include <cstring>

// The control id travels in wParam, the button's command in the low word of lParam and the code in
// its high word.
Command Notify(int command, MbToolbarNotify code)
{
    return Command{kToolbarId, static_cast<LPARAM>(MAKELONG(command, code))};
}

Command Click(int command) { return Command{static_cast<WPARAM>(command), 0}; }

std::string ToString(const std::vector<Command>& commands)
{
    std::string s;
    for (const Command& c : commands) {
        // The longest text is 43 characters: 20 decimal digits, 16 hex digits and 7 of
        // punctuation.
        char line[64];
        std::snprintf(line, sizeof line, "(%llu, 0x%llx) ", (unsigned long long)c.wParam,
                      (unsigned long long)c.lParam);
        s += line;
    }
    return s;
}

// Green steps by 20 and repeats after eight images: image 3 gives RGB(200, 100, 10), and so does
// image 11.
COLORREF InkOf(int image) { return RGB(200, 40 + 20 * (image % 8), 10); }

HBITMAP MakeToolbarBitmap(int images)
{
    HDC screen = GetDC(nullptr);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would yield
    // another.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 22 * images, 19);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    auto fill = [&](int x, int y, int w, int h, COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        RECT r{x, y, x + w, y + h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    };
    for (int k = 0; k < images; ++k) {
        const int x = 22 * k;
        fill(x, 0, 22, 19, GetSysColor(COLOR_BTNFACE));
        fill(x + 5, 4, 6, 6, RGB(0, 0, 0));
        fill(x + 12, 4, 2, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        fill(x + 14, 10, 3, 3, InkOf(k));
    }
    // The bitmap is deselected before its DC goes; the caller owns it and must delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

MbToolbarButton MakeButton(int image, int command, uint8_t style, uint8_t state, const char* help)
{
    MbToolbarButton b{};
    b.image = image;
    b.command = command;
    b.imageColumn = image;
    b.state = state;
    b.style = style;
    std::memcpy(b.help, help, strnlen(help, sizeof b.help));
    return b;
}

ToolbarParent::ToolbarParent()
{
    static const char kClass[] = "BreloTestParent";
    WNDCLASSA wc{};
    // The class outlives each parent, so only the first one in the process registers it.
    if (!GetClassInfoA(GetModuleHandleA(nullptr), kClass, &wc)) {
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kClass;
        RegisterClassA(&wc);
    }
    // Away from the middle of the screen, where the pointer rests.
    hwnd_ = CreateWindowExA(0, kClass, "toolbar test", WS_POPUP | WS_VISIBLE, 0, 0, 500, 150,
                            nullptr, nullptr, GetModuleHandleA(nullptr), this);
}

ToolbarParent::~ToolbarParent() { DestroyWindow(hwnd_); }

LRESULT CALLBACK ToolbarParent::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    // Still null for messages that arrive before WM_NCCREATE, hence the check below.
    auto* self = reinterpret_cast<ToolbarParent*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (msg == WM_COMMAND && self) {
        self->commands.push_back(Command{wParam, lParam});
        if (self->onCommand) self->onCommand(wParam, lParam);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

Pixels::Pixels(HWND hwnd)
{
    UpdateWindow(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    width_ = client.right;
    height_ = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    // Negative height puts the top row first, as the indexing in at() expects.
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC window = GetDC(hwnd);
    HBITMAP dib = CreateDIBSection(window, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(window);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, width_, height_, window, 0, 0, SRCCOPY);
    // GDI may batch the blit; flush it before reading the bits directly.
    GdiFlush();
    const auto* words = static_cast<const uint32_t*>(bits);
    bits_.assign(words, words + size_t(width_) * height_);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(dib);
    ReleaseDC(hwnd, window);
}

COLORREF Pixels::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
    const uint32_t q = bits_[size_t(y) * width_ + x];
    // DIB words hold red in the high colour byte, COLORREF in the low one: 0x00C8280A becomes
    // RGB(200, 40, 10).
    return RGB((q >> 16) & 0xFF, (q >> 8) & 0xFF, q & 0xFF);
}

void Mouse(HWND hwnd, UINT msg, int x, int y)
{
    SendMessageA(hwnd, msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(x, y));
}

void ClickAt(HWND hwnd, int x, int y)
{
    Mouse(hwnd, WM_LBUTTONDOWN, x, y);
    Mouse(hwnd, WM_LBUTTONUP, x, y);
}
