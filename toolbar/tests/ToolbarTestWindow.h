// A parent window that records the WM_COMMAND messages its toolbar sends, a toolbar bitmap
// drawn in memory, and reading a window's pixels back.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "MbToolbar.h"

struct Command {
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Command&) const = default;
};
// A notification of the toolbar with control id 400, and a click.
Command Notify(int command, MbToolbarNotify code);
Command Click(int command);
std::string ToString(const std::vector<Command>& commands);

// Each image of the test bitmap: face colour, a black square (image pixels 5..10 x 4..9),
// a highlight-coloured pixel pair (12..13, 4), and a square of kInk[k] (14..16 x 10..12).
COLORREF InkOf(int image);
HBITMAP MakeToolbarBitmap(int images);

MbToolbarButton MakeButton(int image, int command, uint8_t style = 0,
                           uint8_t state = MbStateEnabled, const char* help = "");

class ToolbarParent {
public:
    ToolbarParent();
    ~ToolbarParent();
    HWND hwnd() const { return hwnd_; }
    // Runs for every WM_COMMAND after it is recorded.
    std::function<void(WPARAM, LPARAM)> onCommand;
    std::vector<Command> commands;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND hwnd_;
};

inline constexpr UINT kToolbarId = 400;

// The client area of a shown window, read back from its window DC (0x00BBGGRR values).
class Pixels {
public:
    explicit Pixels(HWND hwnd);
    COLORREF at(int x, int y) const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> bits_;
};

// Sends a mouse message with client coordinates.
void Mouse(HWND hwnd, UINT msg, int x, int y);
void ClickAt(HWND hwnd, int x, int y);
