// The client tool bar: built from the user tool list with BRELO's toolbar class.
#include <algorithm>
#include <cstring>
#include <vector>

#include "DisplayWindows.h"
#include "Frame.h"
#include "MbToolbar.h"
#include "Options.h"
#include "ServerData.h"
#include "ToolTable.h"

namespace {

// Lays out the user's tools in rows, paints their pictures into one strip bitmap and afterwards
// shows, hides and checks the buttons as the state changes. CreateClientToolbar fills gToolbar,
// whose place table the later calls consult before they send a command to the bar. It returns the
// new window without storing it, while those calls work on gFrame.toolbar and do nothing as long
// as that is null. UpdateSystemMenus drives buttons and menus together from the server's system
// numbers.
constexpr int kImageWidth = 22;
constexpr int kImageHeight = 19;

struct ToolbarState {
    // Zero until the first build, so an early lookup gives 0 and not -1; callers that test for a
    // place of 2 or more skip both.
    int position[kToolTableSize]; // first place of each tool in the list, -1 absent
    int rows;
    HBITMAP strip;
};
ToolbarState gToolbar{{}, 1, nullptr};

} // namespace

int ToolbarRows()
{
    return std::max(gToolbar.rows, 1);
}

int ToolPosition(int tool)
{
    return tool >= 0 && tool < kToolTableSize ? gToolbar.position[tool] : -1;
}

// Two passes over the list: the first assigns places and picture cells, the second copies the
// pictures. A null return still leaves the new places and row count in gToolbar.
HWND CreateClientToolbar(int entries)
{
    entries = std::clamp(entries, 0, kMaxUserTools);
    std::fill(std::begin(gToolbar.position), std::end(gToolbar.position), -1);
    std::vector<MbToolbarButton> buttons(static_cast<size_t>(entries));
    int row = 0, column = 0, images = 0, widest = 0;
    for (int i = 0; i < entries; ++i) {
        const int tool = std::clamp(gOptions.userTools[i], 0, kToolTableSize - 1);
        // A tool listed twice keeps its first place: 5, 7, 5 gives tool 5 place 0, though both
        // entries get a button.
        if (gToolbar.position[tool] < 0) gToolbar.position[tool] = i;
        MbToolbarButton& b = buttons[i];
        b = MbToolbarButton{};
        const ToolRow& t = kToolTable[tool];
        b.style = t.style;
        b.state = MbStateEnabled;
        if (tool == kToolSeparator) {
            b.image = -1; // the toolbar makes it 8 pixels wide
        } else if (tool == kToolRowBreak) {
            b.image = -2;
            // Tools A, B, break, C land in cells (0,0), (0,1) and (1,0): two rows, widest 2, a
            // strip of 44 by 38 pixels.
            ++row;
            column = 0;
        } else {
            b.image = images++;
            b.imageRow = row;
            b.imageColumn = column++;
            widest = std::max(widest, column);
            b.command = t.command;
            char help[80] = {};
            LoadStringA(gFrame.instance, kToolHelpStringBase + t.command, help, sizeof help);
            // Copies the whole help field, which therefore must not be larger than the 80 bytes of
            // the buffer.
            std::memcpy(b.help, help, sizeof b.help);
        }
    }
    gToolbar.rows = row + 1;
    if (gToolbar.strip) DeleteObject(gToolbar.strip);
    // Cleared before the early returns below, so that a failed build leaves no deleted handle
    // behind.
    gToolbar.strip = nullptr;
    BITMAP first{};
    if (!gFrame.toolBitmaps[0] || !GetObjectA(gFrame.toolBitmaps[0], sizeof first, &first)) return nullptr;
    // An empty list still gets one cell, because CreateBitmap answers a zero width with a 1 by 1
    // monochrome bitmap.
    gToolbar.strip = CreateBitmap(std::max(widest, 1) * kImageWidth, gToolbar.rows * kImageHeight, first.bmPlanes,
                                  first.bmBitsPixel, nullptr);
    if (!gToolbar.strip) return nullptr;
    HDC target = CreateCompatibleDC(nullptr);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ oldTarget = SelectObject(target, gToolbar.strip);
    // A bitmap created without bits has undefined content; cells that receive no picture stay
    // white.
    PatBlt(target, 0, 0, std::max(widest, 1) * kImageWidth, gToolbar.rows * kImageHeight, WHITENESS);
    for (int i = 0; i < entries; ++i) {
        const MbToolbarButton& b = buttons[i];
        const int tool = std::clamp(gOptions.userTools[i], 0, kToolTableSize - 1);
        if (b.image < 0 || !gFrame.toolBitmaps[tool]) continue;
        HGDIOBJ old = SelectObject(source, gFrame.toolBitmaps[tool]);
        BitBlt(target, b.imageColumn * kImageWidth, b.imageRow * kImageHeight, kImageWidth, kImageHeight, source, 0, 0,
               SRCCOPY);
        SelectObject(source, old);
    }
    // The strip has to leave the DC before the toolbar gets it, as a bitmap can be selected into
    // only one DC at a time.
    SelectObject(target, oldTarget);
    DeleteDC(source);
    DeleteDC(target);
    return CreateMbToolbar(gFrame.frame, WS_BORDER, kToolbarId, images, nullptr, gToolbar.strip, buttons.data(),
                           entries, 25, 23, kImageWidth, kImageHeight, kToolbarRowHeight, 8, gOptions.toolbar);
}

void DestroyClientToolbar()
{
    if (gFrame.toolbar) DestroyWindow(gFrame.toolbar);
    gFrame.toolbar = nullptr;
    if (gToolbar.strip) DeleteObject(gToolbar.strip);
    gToolbar.strip = nullptr;
    gToolbar.rows = 1;
}

void SetToolEnabled(int tool, bool on)
{
    // Absent tools (-1) and those in the first two places are left as they are.
    if (!gFrame.toolbar || ToolPosition(tool) < 2) return;
    const int command = kToolTable[tool].command;
    const LRESULT state = SendMessageA(gFrame.toolbar, MbGetState, command, 0);
    if (state < 0) return;
    uint8_t s = static_cast<uint8_t>(state);
    // Only the enabled and hidden bits change, always in opposite directions; other bits, such as
    // a check mark, survive.
    s = on ? static_cast<uint8_t>((s | MbStateEnabled) & ~MbStateHidden)
           : static_cast<uint8_t>((s & ~MbStateEnabled) | MbStateHidden);
    SendMessageA(gFrame.toolbar, MbSetState, command, s);
}

void ShowSystemButtons(int system, bool present)
{
    for (int action = 0; action < 4; ++action) SetToolEnabled(SystemTool(system, action), present);
}

void UpdateViewButtons(const DisplayRecord* d)
{
    if (!(gOptions.toolbar & 1) || !gFrame.toolbar) return;
    const int32_t shape = d ? d->regShape : gOptions.regshape;
    const int32_t scaleType = d ? d->scale.scaletype : gOptions.scaletype;
    const int tool = ShapeTool(shape);
    if (ToolPosition(tool) >= 2) SendMessageA(gFrame.toolbar, MbCheckButton, kToolTable[tool].command, 1);
    if (ToolPosition(kLinLogTool) >= 2)
        SendMessageA(gFrame.toolbar, MbCheckButton, kToolTable[kLinLogTool].command, scaleType == 0 ? 1 : 0);
}

void ShowToolbar()
{
    const bool shown = (gOptions.toolbar & 1) != 0;
    if (gFrame.toolbar) ShowWindow(gFrame.toolbar, shown ? SW_SHOW : SW_HIDE);
    CheckMenuItem(GetMenu(gFrame.frame), kCmdToolBar, MF_BYCOMMAND | (shown ? MF_CHECKED : MF_UNCHECKED));
    RECT r{};
    GetClientRect(gFrame.frame, &r);
    const WPARAM type = IsIconic(gFrame.frame) ? SIZE_MINIMIZED : IsZoomed(gFrame.frame) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    // Showing or hiding a child does not resize the frame, so Windows sends no WM_SIZE; this one
    // makes the frame's size handling run with unchanged dimensions.
    SendMessageA(gFrame.frame, WM_SIZE, type, MAKELPARAM(r.right, r.bottom));
    DrawMenuBar(gFrame.frame);
}

void UpdateSystemMenus()
{
    const bool compact = gOptions.family < FamilyPeln;
    const int limit = compact ? 16 : kDefDataSpectra;
    // The count is limited to the table length, so the scan below cannot run past it; with 0 no
    // system is present.
    const int base = std::clamp(gServer.compact.baseSpectra, 0, limit);
    HMENU menu = gFrame.frame ? GetMenu(gFrame.frame) : nullptr;
    for (int s = 1; s <= 4; ++s) {
        bool present = false;
        for (int i = 0; i < base; ++i) {
            const uint32_t system = compact ? gServer.compact.systemNumbers[i] : gServer.def.sysnums[i];
            if (system == static_cast<uint32_t>(s)) present = true;
        }
        // The menu is touched only on a change, and for systems 2 to 4 only when at least two
        // systems are configured; the buttons are set every time.
        if ((s == 1 || gOptions.systems >= 2) && menu && gFrame.actionMenuEnabled[s - 1] != present) {
            EnableMenuItem(menu, 3 + s, MF_BYPOSITION | (present ? MF_ENABLED : MF_GRAYED));
            gFrame.actionMenuEnabled[s - 1] = present;
        }
        ShowSystemButtons(s - 1, present);
    }
    if (gFrame.frame) DrawMenuBar(gFrame.frame);
}
