/*
 * Drives a toolbar's help tips and hover notifications with mouse events and hand-made timer
 * ticks. The fixture builds a parent, a bitmap and a three-button toolbar. The tests then compare
 * the tip windows of the thread, the notifications the parent recorded and the pixels on screen.
 * Create has to run before any mouse event, because the help flags and texts are fixed there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ToolbarTestWindow.h"

namespace {

// Tip windows of this thread.
std::vector<HWND> TipWindows()
{
    std::vector<HWND> tips;
    // This enumeration sees only non-child windows, so a tip is found as a top-level window of the
    // thread and not among the toolbar's children.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM param) -> BOOL {
            char name[32];
            if (GetClassNameA(hwnd, name, sizeof name) && std::strcmp(name, kToolbarHelpClass) == 0)
                reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
            // TRUE keeps the enumeration going, so a second tip left open by mistake would show up
            // in the count.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&tips));
    return tips;
}

std::string Title(HWND hwnd)
{
    char text[256];
    const int n = GetWindowTextA(hwnd, text, sizeof text);
    return std::string(text, n);
}

// Calls the timer procedure directly with the id of kHelpTimerId, so a test counts ticks without
// waiting a second for each. The window must be the one the timer runs on: the tip if there is
// one, otherwise the toolbar.
void Tick(HWND hwnd) { MbToolbarHelpTimerProc(hwnd, WM_TIMER, 1, GetTickCount()); }

// A client y inside the single row of buttons.
constexpr int kY = 12;

class ToolbarHelpTest : public ::testing::Test {
protected:
    // The buttons lie 23 pixels apart, so the three begin at x 0, 23 and 46, and x 10 is on the
    // first.
    void Create(int helpFlags, const char* help0 = "Open display", const char* help1 = "Tile")
    {
        buttons_ = {MakeButton(0, 1000, 0, MbStateEnabled, help0),
                    MakeButton(1, 1001, 0, MbStateEnabled, help1),
                    MakeButton(2, 1002, 0, MbStateEnabled, "Cascade")};
        bitmap_ = MakeToolbarBitmap(3);
        toolbar_ = CreateMbToolbar(parent_.hwnd(), WS_VISIBLE | WS_BORDER, kToolbarId, 3, nullptr,
                                   bitmap_, buttons_.data(), 3, 25, 23, 22, 19, 30, 0, helpFlags);
        ASSERT_NE(toolbar_, nullptr);
    }
    void TearDown() override
    {
        // The toolbar goes before the bitmap it draws from. The check is needed because a test may
        // already have destroyed the toolbar.
        if (IsWindow(toolbar_)) DestroyWindow(toolbar_);
        if (bitmap_) DeleteObject(bitmap_);
    }

    ToolbarParent parent_;
    std::vector<MbToolbarButton> buttons_;
    HBITMAP bitmap_ = nullptr;
    HWND toolbar_ = nullptr;
};

}  // namespace

TEST_F(ToolbarHelpTest, TipAppearsAndGoesAwayAfterThreeTicks)
{
    Create(MbHelpTips | MbHelpHover);
    Mouse(toolbar_, WM_MOUSEMOVE, 10, kY);
    auto tips = TipWindows();
    ASSERT_EQ(tips.size(), 1u);
    const HWND tip = tips[0];
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(Title(tip), "Open display");
    EXPECT_TRUE(GetWindowLongA(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Holding the capture lets the toolbar see the pointer even after it has moved off its window.
    EXPECT_EQ(GetCapture(), toolbar_);
    RECT bar, at;
    GetWindowRect(toolbar_, &bar);
    GetWindowRect(tip, &at);
    // The pointer's client position is counted from the corner of the window rectangle, and the
    // tip opens 19 pixels below it: y 12 gives bar.top + 31.
    EXPECT_EQ(at.left, bar.left + 10);
    EXPECT_EQ(at.top, bar.top + kY + 19);
    EXPECT_EQ(parent_.commands, (std::vector<Command>{Notify(1000, MbNotifyHoverStart)}));

    // Moving within the same button keeps the tip.
    Mouse(toolbar_, WM_MOUSEMOVE, 12, kY);
    Tick(tip);
    Tick(tip);
    EXPECT_TRUE(IsWindow(tip));
    Tick(tip);
    EXPECT_FALSE(IsWindow(tip));
    EXPECT_NE(GetCapture(), toolbar_);
    EXPECT_EQ(parent_.commands, (std::vector<Command>{Notify(1000, MbNotifyHoverStart),
                                                      Notify(1000, MbNotifyHoverEnd)}));

    // Not again for this button until the pointer leaves it.
    Mouse(toolbar_, WM_MOUSEMOVE, 11, kY);
    EXPECT_TRUE(TipWindows().empty());
    // The last button ends at x 68, so 200 hits none and clears the mark that held back a new tip.
    Mouse(toolbar_, WM_MOUSEMOVE, 200, kY);  // over no button
    Mouse(toolbar_, WM_MOUSEMOVE, 11, kY);
    EXPECT_EQ(TipWindows().size(), 1u);

    // Another button ends the tip; the next move starts its own.
    Mouse(toolbar_, WM_MOUSEMOVE, 23 + 10, kY);
    EXPECT_TRUE(TipWindows().empty());
    Mouse(toolbar_, WM_MOUSEMOVE, 23 + 10, kY);
    tips = TipWindows();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(Title(tips[0]), "Tile");

    // A press ends it before the press is reported.
    parent_.commands.clear();
    Mouse(toolbar_, WM_LBUTTONDOWN, 23 + 10, kY);
    EXPECT_TRUE(TipWindows().empty());
    Mouse(toolbar_, WM_LBUTTONUP, 23 + 10, kY);
    // The order matters to the parent: the hover is closed first, and the click comes only after
    // the release.
    EXPECT_EQ(parent_.commands,
              (std::vector<Command>{Notify(1001, MbNotifyHoverEnd), Notify(1001, MbNotifyPressed),
                                    Notify(1001, MbNotifyReleased), Click(1001)}))
        << ToString(parent_.commands);
    // After a click no tip for that button until the pointer leaves it.
    Mouse(toolbar_, WM_MOUSEMOVE, 23 + 11, kY);
    EXPECT_TRUE(TipWindows().empty());
}

TEST_F(ToolbarHelpTest, HoverOnlySendsNotificationsWithoutTip)
{
    Create(MbHelpHover);
    Mouse(toolbar_, WM_MOUSEMOVE, 10, kY);
    EXPECT_TRUE(TipWindows().empty());
    // Without a tip window the mouse capture is left alone.
    EXPECT_NE(GetCapture(), toolbar_);
    // The timer runs on the toolbar itself.
    Tick(toolbar_);
    Tick(toolbar_);
    EXPECT_EQ(parent_.commands, (std::vector<Command>{Notify(1000, MbNotifyHoverStart)}));
    Tick(toolbar_);
    EXPECT_EQ(parent_.commands, (std::vector<Command>{Notify(1000, MbNotifyHoverStart),
                                                      Notify(1000, MbNotifyHoverEnd)}));
    Tick(toolbar_);  // nothing running: nothing happens
    Tick(parent_.hwnd());  // not a toolbar: ignored
    EXPECT_EQ(parent_.commands.size(), 2u);
}

TEST_F(ToolbarHelpTest, WithoutHelpFlagsNothingHappens)
{
    Create(0);
    Mouse(toolbar_, WM_MOUSEMOVE, 10, kY);
    EXPECT_TRUE(TipWindows().empty());
    EXPECT_TRUE(parent_.commands.empty());
}

TEST_F(ToolbarHelpTest, HelpTextOfEightyBytesWithoutEnd)
{
    Create(MbHelpTips);
    // Button 2 gets a help text that fills all 80 bytes, followed by other fields.
    MbToolbarButton full = MakeButton(2, 1003);
    std::memset(full.help, 'x', sizeof full.help);
    // Inserted behind the three existing buttons, the new one begins at x 3 * 23 = 69.
    SendMessageA(toolbar_, MbInsertButton, 3, reinterpret_cast<LPARAM>(&full));
    Mouse(toolbar_, WM_MOUSEMOVE, 69 + 10, kY);
    const auto tips = TipWindows();
    ASSERT_EQ(tips.size(), 1u);
    // Exactly 80 characters show that the copy stops at the end of the field and takes nothing
    // from the fields after it.
    EXPECT_EQ(Title(tips[0]), std::string(80, 'x'));
}

TEST_F(ToolbarHelpTest, LongTextIsMeasuredAndDrawnShortened)
{
    // 70 characters exceed both limits checked below: the title keeps all 70, the width is
    // measured over the first 59, and only 57 are drawn.
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ01234567";
    ASSERT_EQ(text.size(), 70u);
    Create(MbHelpTips, text.c_str());
    Mouse(toolbar_, WM_MOUSEMOVE, 10, kY);
    const auto tips = TipWindows();
    ASSERT_EQ(tips.size(), 1u);
    const HWND tip = tips[0];
    EXPECT_EQ(Title(tip), text);

    // Has to match the tip's own font, or neither the measured size nor the pixels would agree.
    HFONT font = CreateFontA(8, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             VARIABLE_PITCH | FF_DONTCARE, "Helv");
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    SIZE measured;
    GetTextExtentPoint32A(screen, text.c_str(), 59, &measured);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    RECT at;
    GetWindowRect(tip, &at);
    // The window is the measured text plus 4 pixels in each direction.
    EXPECT_EQ(at.right - at.left, measured.cx + 4);
    EXPECT_EQ(at.bottom - at.top, measured.cy + 4);

    // The tip shows the first 57 characters, centred on yellow.
    const Pixels px(tip);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = px.width();
    // A negative height makes the rows run top-down, so pixel (x, y) is at y * width + x; 32-bit
    // rows have no padding.
    info.bmiHeader.biHeight = -px.height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, dib);
    RECT client{0, 0, px.width(), px.height()};
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    FillRect(dc, &client, yellow);
    DeleteObject(yellow);
    SelectObject(dc, font);
    // Text is drawn with an opaque background, which would otherwise leave white boxes on the
    // yellow.
    SetBkColor(dc, RGB(255, 255, 0));
    DrawTextA(dc, text.c_str(), 57, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // GDI may batch its drawing, so it must be flushed before the bitmap memory is read directly.
    GdiFlush();
    int differing = 0, ink = 0;
    for (int y = 0; y < px.height(); ++y)
        for (int x = 0; x < px.width(); ++x) {
            const uint32_t q = static_cast<const uint32_t*>(bits)[y * px.width() + x];
            // The bitmap stores red in the high byte and COLORREF in the low one, so the channels
            // are swapped before comparing.
            const COLORREF expected = RGB((q >> 16) & 0xFF, (q >> 8) & 0xFF, q & 0xFF);
            differing += px.at(x, y) != expected;
            ink += expected != RGB(255, 255, 0);
        }
    EXPECT_EQ(differing, 0);
    // Guards against two plain yellow pictures passing as equal.
    EXPECT_GT(ink, 0);
    // A bitmap still selected into a DC cannot be deleted. The font stays selected until the DC is
    // gone, so it is deleted last.
    SelectObject(dc, oldBitmap);
    DeleteObject(dib);
    DeleteDC(dc);
    DeleteObject(font);
}

TEST_F(ToolbarHelpTest, ChangesDuringTipArePaintedWhenItEnds)
{
    Create(MbHelpTips);
    const COLORREF ink2 = InkOf(2);
    // Image pixel (15, 11) of button 2.
    EXPECT_EQ(Pixels(toolbar_).at(46 + 16, 2 + 14), ink2);
    Mouse(toolbar_, WM_MOUSEMOVE, 10, 12);
    const auto tips = TipWindows();
    ASSERT_EQ(tips.size(), 1u);
    SendMessageA(toolbar_, MbEnableButton, 1002, 0);
    // Nothing is drawn while the tip runs.
    EXPECT_EQ(Pixels(toolbar_).at(46 + 16, 2 + 14), ink2);
    Tick(tips[0]);
    Tick(tips[0]);
    Tick(tips[0]);
    // The third tick ends the tip and releases the held-back update area, so the disabled button
    // now shows its ink in the shadow colour.
    EXPECT_EQ(Pixels(toolbar_).at(46 + 16, 2 + 14), GetSysColor(COLOR_BTNSHADOW));
}

TEST_F(ToolbarHelpTest, DestroyingTheToolbarEndsItsTip)
{
    Create(MbHelpTips | MbHelpHover);
    Mouse(toolbar_, WM_MOUSEMOVE, 10, kY);
    ASSERT_EQ(TipWindows().size(), 1u);
    DestroyWindow(toolbar_);
    EXPECT_TRUE(TipWindows().empty());
    // The parent still gets the hover end for a toolbar that is being destroyed, so each start it
    // saw is closed.
    EXPECT_EQ(parent_.commands.back(), Notify(1000, MbNotifyHoverEnd));
}
