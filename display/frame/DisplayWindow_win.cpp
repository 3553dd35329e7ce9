// Display windows: opening a spectrum display and the "qevchild" window procedure.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Autoscale.h"
#include "ColorTable.h"
#include "DisplayInput.h"
#include "DisplayRules.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "Redraw.h"
#include "TextLines.h"
#include "ServerData.h"
#include "resource.h"

DisplayWindowState gDisplayWindows;

namespace {

constexpr int32_t kAllChannelsLimit = 99000; // spectrum displays: beyond it no "all channels" mode
constexpr int kTitleNameChars = 40;

DisplayRecord* RecordOf(HWND hwnd)
{
    return DisplayAt(static_cast<int>(GetWindowLongPtrA(hwnd, 0)));
}

void OnCreate(HWND hwnd)
{
    gDisplayWindows.skipFirstSize = 1;
    const int index = gDisplays.creatingIndex;
    DisplayRecord* d = DisplayAt(index);
    SetWindowLongPtrA(hwnd, 0, index);
    if (!d) return;
    d->window = hwnd;
    d->windowDC = GetDC(hwnd); // the class keeps its own DC for the window's life
    if (gColorState.PaletteScreen && gColorState.DisplayPalette) {
        SelectPalette(d->windowDC, gColorState.DisplayPalette, TRUE);
        RealizePalette(d->windowDC);
    }
    d->fullRedraw = 1;
    LayoutDisplay(*d);
    RedrawDisplay(*d, 0);
}

void PlaceScrollBars(const DisplayRecord& d)
{
    if (d.scaleScroll)
        MoveWindow(d.scaleScroll, d.full.xPixStart - d.axis.FrameyDepth - 12, d.full.yPixStart, 12, d.full.yPixels,
                   FALSE);
    if (d.xScroll) {
        const int w = d.full.xPixels / 3;
        MoveWindow(d.xScroll, (d.full.xPixStart + d.full.xPixEnd - w) / 2, d.full.yPixStart - 12, w, 12, FALSE);
    }
}

void OnSize(HWND hwnd, WPARAM type)
{
    if (gDisplayWindows.skipFirstSize) {
        gDisplayWindows.skipFirstSize = 0;
        return;
    }
    DisplayRecord* d = RecordOf(hwnd);
    if (gDisplayWindows.inSizeMove || !d) return;
    if (type == SIZE_MINIMIZED) {
        d->minimized = 1;
        return;
    }
    const bool fromMinimized = d->minimized != 0;
    if (type == SIZE_MAXIMIZED) {
        d->maximized = 1;
        d->minimized = 0;
    } else if (type == SIZE_RESTORED) {
        d->maximized = d->minimized = 0;
        if (fromMinimized) return;
    }
    LayoutDisplay(*d);
    RedrawDisplay(*d, 2);
    PlaceScrollBars(*d);
    InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT EraseBackground(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The display-window colour of the colour table, lent as the class background.
    HBRUSH brush = CreateSolidBrush(gColors.Window);
    const LONG_PTR previous = SetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush));
    const LRESULT r = DefMDIChildProcA(hwnd, msg, wParam, lParam);
    SetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND, previous);
    DeleteObject(brush);
    return r;
}

} // namespace

void OpenSpectrumDisplay(int base)
{
    const int idx = gDisplays.baseCount + gDisplays.windowCount;
    if (idx >= kMaxDisplays) {
        ResMessageBox(MB_ICONINFORMATION, IDS_NO_MORE_DISPLAYS);
        return;
    }
    const DisplayRecord* source = DisplayAt(base);
    if (!source || !AllocDisplayRecord(idx)) return;
    DisplayRecord& d = *gDisplays.records[idx];
    d = *source;
    d.plotBitmap = nullptr;
    d.dataBitmap = nullptr;
    char name[kTitleNameChars + 1];
    CopyBounded(name, sizeof name, source->title, sizeof source->title);
    std::snprintf(d.title, sizeof d.title, "%s (%d)", name, idx);
    ++gDisplays.windowCount;
    gDisplays.totalCount = idx + 1;
    d.displayIndex = idx;

    if (IsScopeDisplay(&d)) {
        d.scale.autoscale = gOptions.autoscalescope;
        d.full.upper = gOptions.maxvalscope;
        d.full.lower = gOptions.minvalscope;
        d.scale.autoscmin = gOptions.autoscminscope;
        d.scale.scaletype = gOptions.scaletypescope;
        d.view = d.full;
    } else {
        d.scale.autoscale = gOptions.autoscale;
        d.full.upper = 4.0;
        d.scale.scaletype = gOptions.scaletype;
    }
    d.scale.colsctype = gOptions.colsctype;
    d.curveStyle = static_cast<CurveStyle>(gOptions.sgraphtype);
    d.symbolSize = static_cast<uint32_t>(gOptions.sgraphsize);
    d.pixelModes = static_cast<PixelModes>(gOptions.sgraphmnmx + 2);
    if (d.channels > kAllChannelsLimit && (d.pixelModes & PixelMode::All)) d.pixelModes = PixelMode::Max;
    d.compareOn = 0;
    d.compareList[0] = idx;
    d.compareList[1] = -1;
    d.regShape = gOptions.regshape;

    CreateDisplayDCs(d);
    gDisplays.creatingIndex = idx;
    AutoscaleDisplays(idx, idx + 1);
    CreateCursorMarker(d);
    InitDisplayAxis(d);
    const DWORD style = gServer.nextWindowStyle;
    gServer.nextWindowStyle = 0;
    HWND window = CreateMDIWindowA(kDisplayClass, d.title, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, gFrame.mdiClient, gFrame.instance, 0);
    DisplayRecord* opened = DisplayAt(idx);
    if (!window || !opened) return;
    opened->window = window;
    CreateScaleScrollBar(*opened);
    CreateXScrollBar(*opened);
    CreateYScrollBar(*opened);
    if (opened->viewKind == ViewMap && opened->derivedKind == DerivedKind::Plain)
        ShowWindow(opened->scaleScroll, SW_HIDE);
}

void SetScrollBars(DisplayRecord& d, int x, int y, int scale)
{
    if (x && d.xScroll) SetScrollPos(d.xScroll, SB_CTL, d.xPos, TRUE);
    if (y && d.yScroll && d.viewKind != ViewSingle) SetScrollPos(d.yScroll, SB_CTL, d.yPos, TRUE);
    if (scale && d.scaleScroll) SetScrollPos(d.scaleScroll, SB_CTL, d.scalePos, TRUE);
}

LRESULT CALLBACK DisplayWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        OnCreate(hwnd);
        return 0;
    case WM_DESTROY:
        FreeDisplayRecord(static_cast<int>(GetWindowLongPtrA(hwnd, 0)));
        break;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MAXIMIZE || (wParam & 0xFFF0) == SC_RESTORE) InvalidateRect(hwnd, nullptr, TRUE);
        break;
    case WM_ERASEBKGND:
        return EraseBackground(hwnd, msg, wParam, lParam);
    case WM_SIZE:
        OnSize(hwnd, wParam);
        break;
    case WM_ENTERSIZEMOVE:
        gDisplayWindows.inSizeMove = 1;
        break;
    case WM_EXITSIZEMOVE: {
        gDisplayWindows.inSizeMove = 0;
        RECT r{};
        GetClientRect(hwnd, &r);
        SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
        break;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        if (DisplayRecord* d = RecordOf(hwnd)) {
            d->fullRedraw = 1;
            PaintDisplay(*d);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (DisplayRecord* d = RecordOf(hwnd)) PaintDisplayTo(*d, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (DisplayScroll(hwnd, msg, wParam, lParam)) return 0;
        break;
    case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_XBUTTONDOWN:
        if (DisplayMouseZoom(hwnd, msg, wParam, lParam)) return msg == WM_XBUTTONDOWN ? TRUE : 0;
        break;
    case WM_KEYDOWN:
        if (DisplayKey(hwnd, wParam)) return 0;
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The click that activated the window does not act on it.
        if (gDisplayWindows.ignoreNextClick) return 0;
        break;
    case WM_LBUTTONUP:
        if (gDisplayWindows.ignoreNextClick) {
            gDisplayWindows.ignoreNextClick = 0;
            return 0;
        }
        break;
    case WM_MDIACTIVATE:
        if (reinterpret_cast<HWND>(lParam) == hwnd) {
            gDisplayWindows.ignoreNextClick = 1;
            UpdateViewButtons(RecordOf(hwnd));
            SetFocus(hwnd);
        }
        break;
    default:
        break;
    }
    return DefMDIChildProcA(hwnd, msg, wParam, lParam);
}
