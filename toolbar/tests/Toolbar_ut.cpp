#include <gtest/gtest.h>

#include <memory>

#include "ToolbarTestWindow.h"

namespace {

constexpr uint8_t kOn = MbStateEnabled;
constexpr uint8_t kGroup = MbStyleCheck | MbStyleGroup;

// Button n of one row stands at x = 23 n plus the separators before it; with a border the
// client area is 27 high and the buttons span y = 2..24 (hits at y = 3..24).
constexpr int kTop = 2;
constexpr int kHitY = 12;

class ToolbarTest : public ::testing::Test {
protected:
    void Create(std::vector<MbToolbarButton> buttons, int helpFlags = 0, int images = 8)
    {
        buttons_ = std::move(buttons);
        bitmap_ = MakeToolbarBitmap(images);
        toolbar_ = CreateMbToolbar(parent_.hwnd(), WS_VISIBLE | WS_BORDER, kToolbarId, images,
                                   nullptr, bitmap_, buttons_.data(),
                                   static_cast<int>(buttons_.size()), 25, 23, 22, 19, 30, 0,
                                   helpFlags);
        ASSERT_NE(toolbar_, nullptr);
    }
    void TearDown() override
    {
        if (IsWindow(toolbar_)) DestroyWindow(toolbar_);
        if (bitmap_) DeleteObject(bitmap_);
    }
    LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam = 0)
    {
        return SendMessageA(toolbar_, msg, wParam, lParam);
    }
    uint8_t State(int command) { return static_cast<uint8_t>(Send(MbGetState, command)); }

    ToolbarParent parent_;
    std::vector<MbToolbarButton> buttons_;
    HBITMAP bitmap_ = nullptr;
    HWND toolbar_ = nullptr;
};

// The default look of every toolbar test: a plain button, a separator, a radio group of two,
// a check button, a disabled button.
std::vector<MbToolbarButton> MixedButtons()
{
    return {MakeButton(0, 1000), MakeButton(0, 0, MbStyleSeparator, 0),
            MakeButton(1, 1009, kGroup), MakeButton(2, 1010, kGroup),
            MakeButton(3, 1017, MbStyleCheck), MakeButton(4, 1020, 0, 0)};
}
// x of the buttons above: 0, separator 23 (8 wide), 31, 54, 77, 100.
constexpr int kX[] = {0, 23, 31, 54, 77, 100};

}  // namespace

TEST(BreloExports, OrdinalsAndNamesGiveTheSameFunctions)
{
    HMODULE dll = GetModuleHandleA(kToolbarDllName);
    ASSERT_NE(dll, nullptr);
    struct Row { WORD ordinal; const char* name; const void* linked; };
    const Row rows[] = {
        {BreloOrdinalWndProc, "MbToolbarWndProc", reinterpret_cast<const void*>(&MbToolbarWndProc)},
        {BreloOrdinalCreate, "CreateMbToolbar", reinterpret_cast<const void*>(&CreateMbToolbar)},
        {BreloOrdinalHelpWndProc, "MbToolbarHelpWndProc",
         reinterpret_cast<const void*>(&MbToolbarHelpWndProc)},
        {BreloOrdinalHelpTimerProc, "MbToolbarHelpTimerProc",
         reinterpret_cast<const void*>(&MbToolbarHelpTimerProc)},
    };
    static_assert(BreloOrdinalWndProc == 2 && BreloOrdinalCreate == 3 &&
                  BreloOrdinalHelpWndProc == 4 && BreloOrdinalHelpTimerProc == 5);
    for (const Row& r : rows) {
        const auto byOrdinal =
            reinterpret_cast<const void*>(GetProcAddress(dll, MAKEINTRESOURCEA(r.ordinal)));
        ASSERT_NE(byOrdinal, nullptr) << r.name;
        EXPECT_EQ(byOrdinal, reinterpret_cast<const void*>(GetProcAddress(dll, r.name))) << r.name;
        EXPECT_EQ(byOrdinal, r.linked) << r.name;
    }
    EXPECT_EQ(GetProcAddress(dll, MAKEINTRESOURCEA(1)), nullptr);
}

TEST(BreloExports, ClassesRegisteredAtLoad)
{
    HMODULE dll = GetModuleHandleA(kToolbarDllName);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    ASSERT_TRUE(GetClassInfoExA(dll, kToolbarClass, &wc));
    EXPECT_EQ(wc.style, UINT(CS_GLOBALCLASS | CS_DBLCLKS));
    EXPECT_EQ(wc.cbWndExtra, 8);
    EXPECT_EQ(wc.lpfnWndProc, &MbToolbarWndProc);
    EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    EXPECT_NE(wc.hCursor, nullptr);
    // Global: any module finds it.
    EXPECT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), kToolbarClass, &wc));

    ASSERT_TRUE(GetClassInfoExA(dll, kToolbarHelpClass, &wc));
    EXPECT_EQ(wc.style, 0u);
    EXPECT_EQ(wc.cbWndExtra, 8);
    EXPECT_EQ(wc.lpfnWndProc, &MbToolbarHelpWndProc);
    EXPECT_EQ(wc.hCursor, nullptr);
    LOGBRUSH brush{};
    ASSERT_TRUE(GetObjectA(wc.hbrBackground, sizeof brush, &brush));
    EXPECT_EQ(brush.lbColor, RGB(255, 255, 0));
}

TEST_F(ToolbarTest, SizesItselfToItsRows)
{
    Create({MakeButton(0, 1000), MakeButton(0, 0, MbStyleRowBreak, 0), MakeButton(1, 1001)});
    RECT frame, client;
    GetWindowRect(toolbar_, &frame);
    GetClientRect(toolbar_, &client);
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.right - frame.left, GetSystemMetrics(SM_CXFULLSCREEN));
    EXPECT_EQ(frame.bottom - frame.top, 58);
    EXPECT_EQ(client.bottom, 56);
    // Pitch 28, gap 3: rows at y = 3 and y = 29. Their top frame lines show it.
    const Pixels px(toolbar_);
    const COLORREF frameColor = GetSysColor(COLOR_WINDOWFRAME);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(px.at(5, 2), face);
    EXPECT_EQ(px.at(5, 3), frameColor);
    EXPECT_EQ(px.at(5, 28), face);
    EXPECT_EQ(px.at(5, 29), frameColor);
    EXPECT_EQ(px.at(5, 51), frameColor);
    ClickAt(toolbar_, 5, 30);
    ClickAt(toolbar_, 5, 29);  // the frame line hits nothing
    ClickAt(toolbar_, 5, 12);
    EXPECT_EQ(parent_.commands,
              (std::vector<Command>{Notify(1001, MbNotifyPressed), Notify(1001, MbNotifyReleased),
                                    Click(1001), Notify(1000, MbNotifyPressed),
                                    Notify(1000, MbNotifyReleased), Click(1000)}))
        << ToString(parent_.commands);
}

TEST_F(ToolbarTest, ClicksSendTheirNotificationsInOrder)
{
    Create(MixedButtons());
    auto clickButton = [&](int i) { ClickAt(toolbar_, kX[i] + 4, kHitY); };
    clickButton(0);           // plain
    clickButton(1);           // separator: nothing
    clickButton(3);           // second of the group: checked
    clickButton(3);           // already checked: no click
    clickButton(2);           // first of the group: checked, the second released
    clickButton(4);           // check button: on
    clickButton(4);           // and off
    clickButton(5);           // disabled: no click
    ClickAt(toolbar_, 150, kHitY);  // past the end: nothing
    // Pressed, moved off and released elsewhere: no click.
    Mouse(toolbar_, WM_LBUTTONDOWN, kX[0] + 5, kHitY);
    Mouse(toolbar_, WM_MOUSEMOVE, kX[2] + 5, kHitY);
    Mouse(toolbar_, WM_LBUTTONUP, kX[2] + 5, kHitY);
    const std::vector<Command> expected = {
        Notify(1000, MbNotifyPressed), Notify(1000, MbNotifyReleased), Click(1000),
        Notify(1010, MbNotifyPressed), Notify(1010, MbNotifyReleased), Click(1010),
        Notify(1010, MbNotifyPressed), Notify(1010, MbNotifyReleased),
        Notify(1009, MbNotifyPressed), Notify(1009, MbNotifyReleased), Click(1009),
        Notify(1017, MbNotifyPressed), Notify(1017, MbNotifyReleased), Click(1017),
        Notify(1017, MbNotifyPressed), Notify(1017, MbNotifyReleased), Click(1017),
        Notify(1020, MbNotifyPressed), Notify(1020, MbNotifyReleased),
        Notify(1000, MbNotifyPressed), Notify(1000, MbNotifyReleased),
    };
    EXPECT_EQ(parent_.commands, expected) << ToString(parent_.commands);
    EXPECT_EQ(State(1009), kOn | MbStateChecked);
    EXPECT_EQ(State(1010), kOn);
    EXPECT_EQ(State(1017), kOn);
    EXPECT_EQ(State(1000), kOn);  // not left pressed
    EXPECT_EQ(State(1020), 0);
}

TEST_F(ToolbarTest, ParentSeesTheFinalStateAndMayDeleteOrDestroy)
{
    Create(MixedButtons());
    std::vector<LRESULT> seen;
    parent_.onCommand = [&](WPARAM wParam, LPARAM lParam) {
        if (wParam == kToolbarId && HIWORD(lParam) == MbNotifyReleased) {
            // The record is finished before the parent hears of the release.
            seen.push_back(Send(MbGetState, 1010));
            seen.push_back(Send(MbGetState, 1009));
            while (Send(MbDeleteButton, 0)) {}
        }
    };
    ClickAt(toolbar_, kX[2] + 5, kHitY);  // 1009 checked first
    buttons_ = MixedButtons();
    Send(MbAddButtons, buttons_.size(), reinterpret_cast<LPARAM>(buttons_.data()));
    ClickAt(toolbar_, kX[3] + 5, kHitY);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], kOn);
    EXPECT_EQ(seen[1], kOn | MbStateChecked);
    EXPECT_EQ(seen[2], kOn | MbStateChecked);  // checked, not pressed
    EXPECT_EQ(seen[3], kOn);                   // released by its group
    EXPECT_EQ(Send(MbButtonCount, 0), 0);
    EXPECT_EQ(parent_.commands.back(), Click(1010));

    // Destroyed in the handler of the release: the click still arrives, nothing else.
    buttons_ = MixedButtons();
    Send(MbAddButtons, buttons_.size(), reinterpret_cast<LPARAM>(buttons_.data()));
    parent_.commands.clear();
    parent_.onCommand = [&](WPARAM wParam, LPARAM lParam) {
        if (wParam == kToolbarId && HIWORD(lParam) == MbNotifyReleased) DestroyWindow(toolbar_);
    };
    ClickAt(toolbar_, kX[0] + 5, kHitY);
    EXPECT_FALSE(IsWindow(toolbar_));
    EXPECT_EQ(parent_.commands,
              (std::vector<Command>{Notify(1000, MbNotifyPressed),
                                    Notify(1000, MbNotifyReleased), Click(1000)}))
        << ToString(parent_.commands);
}

TEST_F(ToolbarTest, QueriesAndEdits)
{
    Create(MixedButtons());
    // Unknown command ids.
    EXPECT_EQ(Send(MbCommandToIndex, 4711), -1);
    EXPECT_EQ(Send(MbIsButtonChecked, 4711), -1);
    EXPECT_EQ(Send(MbGetState, 4711), -1);
    EXPECT_EQ(Send(MbEnableButton, 4711, 1), 0);
    EXPECT_EQ(Send(MbSetState, 4711, kOn), 0);
    // Set and query each bit.
    struct Bit { UINT set, query; uint8_t bit; };
    const Bit bits[] = {{MbEnableButton, MbIsButtonEnabled, MbStateEnabled},
                        {MbCheckButton, MbIsButtonChecked, MbStateChecked},
                        {MbPressButton, MbIsButtonPressed, MbStatePressed},
                        {MbHideButton, MbIsButtonHidden, MbStateHidden},
                        {MbIndeterminate, MbIsButtonIndeterminate, MbStateIndeterminate}};
    for (const Bit& b : bits) {
        EXPECT_EQ(Send(b.set, 1020, 1), 1);
        EXPECT_EQ(Send(b.query, 1020), b.bit);
        EXPECT_EQ(Send(b.set, 1020, 1), 1);  // no change answers 1 too
        EXPECT_EQ(Send(b.set, 1020, 0x10000), 1);  // only the low word counts
        EXPECT_EQ(Send(b.query, 1020), 0);
    }
    EXPECT_EQ(Send(MbSetState, 1020, 0x1FF), 1);  // the low byte
    EXPECT_EQ(Send(MbGetState, 1020), 0xFF);
    // Checking a group member releases the other; a neighbour without the group keeps its check.
    Send(MbCheckButton, 1017, 1);
    Send(MbCheckButton, 1009, 1);
    Send(MbCheckButton, 1010, 1);
    EXPECT_EQ(Send(MbIsButtonChecked, 1009), 0);
    EXPECT_EQ(Send(MbIsButtonChecked, 1010), MbStateChecked);
    EXPECT_EQ(Send(MbIsButtonChecked, 1017), MbStateChecked);

    // Insert past the end appends; a separator of width 0 gets 8.
    const LRESULT count = Send(MbButtonCount, 0);
    MbToolbarButton extra = MakeButton(5, 2000);
    EXPECT_EQ(Send(MbInsertButton, 1000, reinterpret_cast<LPARAM>(&extra)), 1);
    EXPECT_EQ(Send(MbButtonCount, 0), count + 1);
    EXPECT_EQ(Send(MbCommandToIndex, 2000), count);
    MbToolbarButton separator = MakeButton(0, 0, MbStyleSeparator, 0);
    EXPECT_EQ(Send(MbInsertButton, 0, reinterpret_cast<LPARAM>(&separator)), 1);
    MbToolbarButton got{};
    ASSERT_EQ(Send(MbGetButton, 0, reinterpret_cast<LPARAM>(&got)), 1);
    EXPECT_EQ(got.image, 8);
    EXPECT_EQ(got.style, MbStyleSeparator);
    ASSERT_EQ(Send(MbGetButton, 1, reinterpret_cast<LPARAM>(&got)), 1);
    EXPECT_EQ(got.command, 1000);  // moved up
    EXPECT_EQ(Send(MbGetButton, count + 2, reinterpret_cast<LPARAM>(&got)), 0);
    EXPECT_EQ(Send(MbDeleteButton, count + 2), 0);
    EXPECT_EQ(Send(MbDeleteButton, 0), 1);
    EXPECT_EQ(Send(MbCommandToIndex, 1000), 0);
    // Messages without meaning go to the default procedure.
    EXPECT_EQ(Send(1030, 1000, 1), 0);
    EXPECT_EQ(Send(1040, 1000), 0);
}

TEST_F(ToolbarTest, HiddenButtonTakesNoRoom)
{
    Create({MakeButton(0, 1000), MakeButton(1, 1001), MakeButton(2, 1002)});
    const COLORREF ink1 = InkOf(1), ink2 = InkOf(2);
    // Image pixel (15, 11) of button n is at (23 n + 1 + 15, 2 + 3 + 11).
    EXPECT_EQ(Pixels(toolbar_).at(23 + 16, kTop + 14), ink1);
    EXPECT_EQ(Send(MbHideButton, 1001, 1), 1);
    EXPECT_EQ(Pixels(toolbar_).at(23 + 16, kTop + 14), ink2);
    EXPECT_EQ(Pixels(toolbar_).at(46 + 16, kTop + 14), GetSysColor(COLOR_BTNFACE));
    ClickAt(toolbar_, 23 + 10, kHitY);
    EXPECT_EQ(parent_.commands.back(), Click(1002));
}

TEST_F(ToolbarTest, ForwardsItemMessagesToItsParent)
{
    Create(MixedButtons());
    Send(WM_COMMAND, 77, 88);
    EXPECT_EQ(parent_.commands, (std::vector<Command>{{77, 88}}));
}

TEST_F(ToolbarTest, DrawsNormalPressedDisabledAndCheckedButtons)
{
    Create({MakeButton(0, 1000), MakeButton(1, 1001), MakeButton(2, 1002, 0, 0),
            MakeButton(3, 1003, MbStyleCheck, kOn | MbStateChecked)});
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    const COLORREF black = RGB(0, 0, 0);
    ASSERT_NE(face, highlight);
    ASSERT_NE(face, shadow);

    Mouse(toolbar_, WM_LBUTTONDOWN, 23 + 10, kHitY);  // button 1 held down
    const Pixels px(toolbar_);
    // Buttons stand at x = 0, 23, 46, 69; image pixel (i, j) of a raised button is drawn at
    // (x + 1 + i, y + 3 + j), of a pressed or checked one at (x + 2 + i, y + 4 + j).
    struct Probe { int x, dx, dy; COLORREF expected; const char* what; };
    const Probe probes[] = {
        // Normal, raised: frame without corners, highlight top-left, shadow right; the
        // 22 x 19 image covers the rest of the inside.
        {0, 0, 0, face, "corner"},
        {0, 1, 0, frame, "top line"},
        {0, 0, 5, frame, "left line"},
        {0, 23, 5, frame, "right line"},
        {0, 5, 22, frame, "bottom line"},
        {0, 1, 1, highlight, "inner top left"},
        {0, 1, 2, highlight, "inner left"},
        {0, 21, 1, highlight, "inner top"},
        {0, 22, 1, shadow, "inner right"},
        {0, 21, 2, shadow, "second inner right"},
        {0, 1 + 5, 3 + 4, black, "image ink"},
        {0, 1 + 4, 3 + 4, face, "image face"},
        {0, 1 + 14, 3 + 10, InkOf(0), "image colour"},
        {0, 1 + 12, 3 + 4, highlight, "image highlight"},
        // Pressed: sunken frame, the image one pixel lower and to the right.
        {23, 1, 1, shadow, "inner top left"},
        {23, 1, 15, shadow, "inner left"},
        {23, 12, 1, shadow, "inner top"},
        {23, 22, 1, shadow, "inner top right"},
        {23, 22, 2, face, "no inner right"},
        {23, 21, 2, face, "no second inner right"},
        {23, 2 + 5, 4 + 4, black, "image ink"},
        {23, 1 + 5, 3 + 4, face, "not at the raised place"},
        {23, 2 + 14, 4 + 10, InkOf(1), "image colour"},
        // Disabled: the ink in shadow colour with a highlight edge one pixel down and right;
        // face and highlight pixels of the image stay invisible.
        {46, 1, 1, highlight, "raised frame"},
        {46, 1 + 5, 3 + 4, shadow, "ink"},
        {46, 1 + 10, 3 + 9, shadow, "ink corner"},
        {46, 1 + 11, 3 + 6, highlight, "edge right of the ink"},
        {46, 1 + 7, 3 + 10, highlight, "edge below the ink"},
        {46, 1 + 14, 3 + 10, shadow, "coloured ink"},
        {46, 1 + 12, 3 + 4, face, "image highlight"},
        {46, 1 + 3, 3 + 3, face, "image face"},
        // Checked: raised frame, the image one pixel lower and to the right.
        {69, 1, 1, highlight, "raised frame"},
        {69, 22, 1, shadow, "inner right"},
        {69, 2 + 5, 4 + 4, black, "image ink"},
        {69, 2 + 14, 4 + 10, InkOf(3), "image colour"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(px.at(p.x + p.dx, kTop + p.dy), p.expected)
            << "button at " << p.x << ": " << p.what;

    // The face around a checked image is dithered.
    const int x = 69, y = kTop;
    for (int dx = 2; dx <= 4; ++dx) {
        const COLORREF a = px.at(x + dx, y + 3), b = px.at(x + dx + 1, y + 3);
        EXPECT_TRUE((a == face && b == highlight) || (a == highlight && b == face))
            << dx << ": " << std::hex << a << " " << b;
        EXPECT_EQ(px.at(x + dx, y + 4), b);  // a checkerboard
    }
    Mouse(toolbar_, WM_LBUTTONUP, 23 + 10, kHitY);
}

TEST_F(ToolbarTest, IndeterminateButtonIsGreyWithoutHighlightEdge)
{
    Create({MakeButton(0, 1000, 0, kOn | MbStateIndeterminate)});
    const Pixels px(toolbar_);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    EXPECT_EQ(px.at(1 + 5, kTop + 3 + 4), shadow);
    // Right of the square: no highlight edge, the dither instead.
    const COLORREF edge = px.at(1 + 11, kTop + 3 + 6);
    EXPECT_TRUE(edge == face || edge == highlight);
    EXPECT_NE(px.at(1 + 11, kTop + 3 + 6), px.at(1 + 12, kTop + 3 + 6));
}
