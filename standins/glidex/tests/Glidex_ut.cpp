// GLIDEX.DLL loaded by name: its class while loaded, its range and position messages, and the
// notifications of a click in either half.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace {

// One WM_VSCROLL as the parent receives it: the notification code in the low word of wParam, the
// position in the high word, the control's handle in lParam.
struct Notice {
    WORD code;
    WORD position;
    HWND control;
};
// Filled by ParentProc while the test's own SendMessageA calls run on the same thread, so it needs
// no lock and is complete when they return.
std::vector<Notice> gNotices;

LRESULT CALLBACK ParentProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_VSCROLL) {
        gNotices.push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
        return 0;
    }
    return DefWindowProcA(w, msg, wParam, lParam);
}

bool ClassExists()
{
    // Under the program's instance, a class registered by a DLL is found only if it is global
    // (CS_GLOBALCLASS).
    WNDCLASSA wc{};
    return GetClassInfoA(GetModuleHandleA(nullptr), "microscroll", &wc) != FALSE;
}

TEST(Glidex, TheSpinControlWhileTheLibraryIsLoaded)
{
    ASSERT_FALSE(ClassExists());
    HMODULE library = LoadLibraryA("GLIDEX.DLL");
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(ClassExists());

    WNDCLASSA pc{};
    pc.lpfnWndProc = ParentProc;
    pc.hInstance = GetModuleHandleA(nullptr);
    pc.lpszClassName = "glidex-test-parent";
    ASSERT_TRUE(RegisterClassA(&pc));
    HWND parent = CreateWindowA("glidex-test-parent", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr,
                                pc.hInstance, nullptr);
    ASSERT_NE(parent, nullptr);
    HWND spin = CreateWindowA("microscroll", "0,255,50", WS_CHILD | WS_VISIBLE | 0x19, 10, 10, 16, 24, parent,
                              reinterpret_cast<HMENU>(273), pc.hInstance, nullptr);
    ASSERT_NE(spin, nullptr);
    // Minimum in the low word, maximum in the high word, both read from the window text:
    // "10,20,50" gives 10 + 20 * 65536 = 1310730.
    EXPECT_EQ(SendMessageA(spin, WM_USER + 4, 0, 0), 255 << 16);
    HWND narrow = CreateWindowA("microscroll", "10,20,50", WS_CHILD | WS_VISIBLE | 0x19, 30, 10, 16, 24, parent,
                                nullptr, pc.hInstance, nullptr);
    EXPECT_EQ(SendMessageA(narrow, WM_USER + 4, 0, 0), 10 | (20 << 16));

    // Position 100; a click in the upper half: SB_LINEUP at 101, then SB_ENDSCROLL on release.
    SendMessageA(spin, WM_USER + 5, 100, 0);
    // The control is 24 high, so y = 2 hits the upper half and y = 20 the lower.
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 2));
    SendMessageA(spin, WM_LBUTTONUP, 0, MAKELPARAM(8, 2));
    // The lower half: SB_LINEDOWN at 100.
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 20));
    SendMessageA(spin, WM_LBUTTONUP, 0, MAKELPARAM(8, 20));
    // At the top of the range the position stays.
    SendMessageA(spin, WM_USER + 5, 400, 0);
    // 400 lies above the maximum of 255, so this click must report 255, not 401.
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 2));
    SendMessageA(spin, WM_LBUTTONUP, 0, MAKELPARAM(8, 2));
    const std::vector<std::pair<WORD, WORD>> expected = {{SB_LINEUP, 101},   {SB_ENDSCROLL, 101}, {SB_LINEDOWN, 100},
                                                         {SB_ENDSCROLL, 100}, {SB_LINEUP, 255},   {SB_ENDSCROLL, 255}};
    // Stops here on a mismatch, since the loop indexes gNotices by the size of expected.
    ASSERT_EQ(gNotices.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(gNotices[i].code, expected[i].first) << i;
        EXPECT_EQ(gNotices[i].position, expected[i].second) << i;
        EXPECT_EQ(gNotices[i].control, spin) << i;
    }

    // Takes both child controls with it; a class cannot be unregistered while a window of it
    // exists.
    DestroyWindow(parent);
    UnregisterClassA("glidex-test-parent", pc.hInstance);
    FreeLibrary(library);
    // Windows does not drop a DLL's classes on unload, so the library must unregister its own.
    EXPECT_FALSE(ClassExists());
}

} // namespace
