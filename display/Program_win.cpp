// The frame window: classes, start-up, layout, close and destroy.
#include "Program.h"
#include "Printing.h"
#include "UpdateTimer.h"

#include <commctrl.h>

#include <cmath>
#include <cstdio>

#include "AnalysisDialogs.h"
#include "ColorTable.h"
#include "DisplayWindows.h"
#include "FileCommands.h"
#include "FrameCommands.h"
#include "Frame.h"
#include "FrameLibraries.h"
#include "Geometry.h"
#include "PlotMath.h"
#include "Readouts.h"
#include "DrawnReport.h"
#include "ModalUi.h"
#include "Redraw.h"
#include "ServerData.h"
#include "StatusPanel_win.h"
#include "TextDialogs.h"
#include "UpdateState.h"
#include "resource.h"


namespace {

// Window procedure of the system's MDICLIENT class. RegisterClasses fills it in, which must happen
// before a window of the derived class exists, because MdiClientWndProc forwards to it.
WNDPROC gSystemMdiClientProc;

LRESULT CALLBACK MdiClientWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_ERASEBKGND) {
        // The desktop colour of the colour table, lent as the class background for the call.
        HBRUSH brush = CreateSolidBrush(gColors.Desktop);
        const LONG_PTR previous = SetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush));
        const LRESULT r = CallWindowProcA(gSystemMdiClientProc, hwnd, msg, wParam, lParam);
        // The old background goes back before the brush is deleted, so the class is not left
        // holding a dead handle.
        SetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND, previous);
        DeleteObject(brush);
        return r;
    }
    return CallWindowProcA(gSystemMdiClientProc, hwnd, msg, wParam, lParam);
}

bool CreateMdiClient(HWND frame)
{
    if (HDC dc = GetDC(frame)) {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        // One line of text plus 8 pixels: a font 16 high with no external leading gives 24.
        gFrame.statusBarHeight = tm.tmHeight + tm.tmExternalLeading + 8;
        ReleaseDC(frame, dc);
    }
    // The second popup of the frame's menu receives the list of open displays, and their menu ids
    // count up from kFirstChildId.
    CLIENTCREATESTRUCT ccs{GetSubMenu(GetMenu(frame), 1), kFirstChildId};
    // Created with no size and not visible; FrameSize gives it its place and InitInstance shows
    // it.
    gFrame.mdiClient = CreateWindowA("qevclient", nullptr, WS_CHILD | WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 0, frame,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMdiClientId)), gFrame.instance,
                                     &ccs);
    return gFrame.mdiClient != nullptr;
}

void FrameSize(HWND frame, WPARAM type, int width, int height)
{
    // Recorded before the early return, since a minimized frame reports a size of 0 and the layout
    // below is skipped for it.
    gFrame.minimized = type == SIZE_MINIMIZED;
    if (width == 0 || height == 0) return;
    const int toolbarHeight = (gOptions.toolbar & 1) ? ToolbarRows() * kToolbarRowHeight : 0;
    const int statusHeight = gOptions.statusbar ? gFrame.statusBarHeight : 0;
    // The status bar takes its strip off the bottom and the tool bar off the top. With a height of
    // 600, a status bar of 24 and a tool bar of 60, bottom is 576 and the MDI client gets 516.
    const int bottom = height - statusHeight;
    int left = 0;
    if (gOptions.statusbox != 0) {
        left = kStatusPanelWidth;
        if (gFrame.statusPanel) {
            RECT r{};
            // The width of the real panel replaces the constant, so the MDI client starts exactly
            // where the panel ends.
            GetWindowRect(gFrame.statusPanel, &r);
            left = r.right - r.left;
            MoveWindow(gFrame.statusPanel, 0, toolbarHeight, left, bottom - toolbarHeight, TRUE);
        }
    }
    if (gFrame.toolbar) MoveWindow(gFrame.toolbar, 0, 0, width, toolbarHeight, TRUE);
    if (gFrame.mdiClient) MoveWindow(gFrame.mdiClient, left, toolbarHeight, width - left, bottom - toolbarHeight, TRUE);
    if (gFrame.statusBar) MoveWindow(gFrame.statusBar, 0, bottom, width, statusHeight, TRUE);
}

// Shuts down in a fixed order: the client is unregistered while the data library is still loaded,
// the displays are closed while the server data are still connected, and DestroyWindow comes last
// because it leads straight into FrameDestroy. The result 1 also answers WM_QUERYENDSESSION,
// letting the session end.
LRESULT FrameClose(HWND frame)
{
    UiWinHelp(frame, "VORLIX.HLP", HELP_QUIT, 0);
    KORV_ROVUD0(UnregisterClient);
    gUpdate.liveUpdate = gUpdate.runningAtTick = 0;
    CloseAllChildren();
    DisconnectServerData();
    DestroyStatusPanel();
    DestroyWindow(frame);
    return 1;
}

template <size_t N>
void DeleteBitmaps(HBITMAP (&bitmaps)[N])
{
    for (HBITMAP& b : bitmaps) {
        if (b) DeleteObject(b);
        // Clearing the slot keeps a later pass over the same array from deleting the bitmap twice.
        b = nullptr;
    }
}

// Runs on WM_DESTROY, and so also after a start-up that fails to load the data library and
// destroys the frame. Some resources may therefore not have been created yet.
void FrameDestroy()
{
    if (gOptions.family == FamilyNubis)
        for (KernelHandle& s : gServer.scopeSemaphores)
            if (s) {
                CloseHandle(s);
                s = nullptr;
            }
    FreeCustomFormDll();
    // No KORV_ROVUD call may follow this line; FrameClose has made its last one by now.
    FreeLibraries();
    DeleteColorObjects();
    DeleteTextFonts();
    ResetPrinterState();
    DeleteBitmaps(gFrame.markerImages);
    DeleteBitmaps(gFrame.toolBitmaps);
    DestroyStatusPanel();
    DestroyClientToolbar();
    UnregisterClassA("qevclient", gFrame.instance);
    gFrame.frame = nullptr;
    gFrame.mdiClient = nullptr;
    gFrame.statusBar = nullptr;
    // Ends the message loop in RunVorlix.
    PostQuitMessage(0);
}

// The value request: a display's value at a channel, or its channel count.
LRESULT ValueRequest(WPARAM display, LPARAM channel)
{
    // The index is unsigned, so a negative number sent by another program becomes huge and is
    // turned away here as well.
    if (display >= static_cast<WPARAM>(gDisplays.totalCount)) return 0;
    const DisplayRecord* d = DisplayAt(static_cast<int>(display));
    if (!d || d->viewKind != ViewSingle) return 0;
    const int32_t c = static_cast<int32_t>(channel);
    // Any negative channel asks for the channel count.
    if (c < 0) return d->full.xCount;
    return static_cast<LRESULT>(ToUint(GetDisplayValue(*d, c)));
}

// The window record that shows a display: a window's own, or for a spectrum's base record the
// first window that shows that spectrum as it is.
DisplayRecord* ShownDisplay(WPARAM display)
{
    if (display >= static_cast<WPARAM>(gDisplays.totalCount)) return nullptr;
    const int index = static_cast<int>(display);
    DisplayRecord* d = DisplayAt(index);
    // A record is returned as it is if it has a window or lies beyond the base records; only a
    // base record without a window needs the search below.
    if (!d || d->window || index >= gDisplays.baseCount) return d;
    DisplayRecord* shown = nullptr;
    ForEachWindowRecord([&](DisplayRecord& w) {
        // The walk goes on after a hit, so the null test is what keeps the first match.
        if (!shown && w.sourceDisplay == index && w.derivedKind == DerivedKind::Plain) shown = &w;
    });
    return shown;
}

// What a display drew, read from its plot bitmap (what its paint copies to the window): the
// plot's size, or the topmost pixel of a column in one of the curve's own colours.
LRESULT DrawnRequest(WPARAM display, LPARAM column)
{
    DisplayRecord* d = ShownDisplay(display);
    if (!d || !d->plotBitmap || !d->plotDC) return -1;
    const int width = d->full.xPixels, height = d->full.yPixels;
    // The two size requests are answered for every view kind; a column can be read only from a
    // single spectrum.
    if (column == kDrawnPlotWidth) return width;
    if (column == kDrawnPlotHeight) return height;
    if (d->viewKind != ViewSingle || column < 0 || column >= width) return -1;
    const auto x = static_cast<int>(column);
    COLORREF curve[3];
    // The top byte of a COLORREF can hold palette flags, so both sides of the comparison are cut
    // down to their 24 colour bits.
    for (int k = 0; k < 3; ++k)
        curve[k] = gColors.RGB[ColorIndex(gColors, static_cast<uint32_t>(d->segColors[k]))] & 0xFFFFFF;
    HGDIOBJ old = SelectObject(d->plotDC, d->plotBitmap);
    LRESULT top = 0;
    // Rows run from the top down while the result counts from the bottom: in a plot 200 high, a
    // hit in row 50 gives 150 and one in the last row gives 1. That leaves 0 to mean that no curve
    // pixel was found.
    for (int row = 0; row < height && top == 0; ++row) {
        const COLORREF pixel = GetPixel(d->plotDC, x, row) & 0xFFFFFF;
        for (COLORREF c : curve)
            if (pixel == c) top = height - row;
    }
    SelectObject(d->plotDC, old);
    return top;
}

// What a display reads out at a channel: its calibrated x position as the cursor line shows it,
// in thousandths of the spectrum's unit.
LRESULT ReadoutRequest(WPARAM display, LPARAM channel)
{
    const DisplayRecord* d = ShownDisplay(display);
    if (!d || d->viewKind != ViewSingle) return kReadoutNone;
    const AxisSpectra a = GetAxisSpectra(*d);
    const CalibValues c = CalcCalibValues(*d, static_cast<double>(channel), 0);
    // The limit keeps the product below the 64-bit maximum: 9e15 * 1000 is 9e18, against about
    // 9.22e18. Written as a negated "less than", the test also rejects NaN. A position of 12.3456
    // is returned as 12346.
    if (!a.xCalibrated || !c.hasX || !(std::fabs(c.x) < 9e15)) return kReadoutNone;
    return static_cast<LRESULT>(std::llround(c.x * 1000.0));
}

bool RegisterOne(WNDCLASSA& wc)
{
    return RegisterClassA(&wc) != 0;
}

} // namespace

// The display table is not touched here; InitInstance resets it.
void ResetFrameState()
{
    gFrame = FrameState{};
    gDisplayWindows = DisplayWindowState{};
    ResetFileCommands();
    gPanel = StatusPanelState{};
    gSliceDialog = SliceDialogState{};
}

// Needs the options and gFrame.instance, so RunVorlix calls it after InitOptions. The first class
// that fails to register ends the start-up.
BOOL RegisterClasses()
{
    HINSTANCE instance = gFrame.instance;
    FrameClassName(gOptions.family, gOptions.device, gFrame.frameClass, sizeof gFrame.frameClass);
    WNDCLASSA frame{};
    frame.lpfnWndProc = FrameWndProc;
    frame.hInstance = instance;
    frame.hIcon = LoadIconA(instance, "WEPWIN");
    frame.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A system colour is given as its index plus one, so that index 0 is not mistaken for a
    // missing brush.
    frame.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_SCROLLBAR + 1);
    frame.lpszMenuName = FrameMenuName(gOptions.family, gOptions.replver, gOptions.systems);
    frame.lpszClassName = gFrame.frameClass;
    if (!RegisterOne(frame)) return FALSE;

    WNDCLASSA mdi{};
    // The derived class starts as a copy of the system's, keeping its style and extra window
    // bytes, which the system procedure relies on. Only then are the procedure, instance and name
    // replaced.
    if (!GetClassInfoA(nullptr, "MDICLIENT", &mdi)) return FALSE;
    gSystemMdiClientProc = mdi.lpfnWndProc;
    const HCURSOR mdiCursor = mdi.hCursor;
    const HBRUSH mdiBackground = mdi.hbrBackground;
    mdi.lpfnWndProc = MdiClientWndProc;
    mdi.style |= CS_DBLCLKS;
    mdi.hInstance = instance;
    mdi.lpszClassName = "qevclient";
    if (!RegisterOne(mdi)) return FALSE;

    WNDCLASSA child{};
    child.style = CS_OWNDC | CS_DBLCLKS;
    child.lpfnWndProc = DisplayWndProc;
    child.cbWndExtra = 8;
    child.hInstance = instance;
    child.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_DISPLAY));
    // Cursor and background were saved from the system class above, so displays match the standard
    // MDI client.
    child.hCursor = mdiCursor;
    child.hbrBackground = mdiBackground;
    child.lpszClassName = kDisplayClass;
    if (!RegisterOne(child)) return FALSE;

    WNDCLASSA status{};
    status.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    status.lpfnWndProc = StatWndProc;
    status.hInstance = instance;
    status.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    status.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    status.lpszClassName = "StatClass";
    return RegisterOne(status);
}

// The order is part of the contract: frame and MDI client, status bar, server, libraries, drawing
// resources, and the server data last, because connecting opens displays that need what came
// before. A FALSE result makes RunVorlix return without entering its message loop.
BOOL InitInstance(const char*, int show)
{
    for (DisplayRecord*& r : gDisplays.records) r = nullptr;
    gDisplays = DisplayTable{};
    char caption[80] = {};
    LoadStringA(gFrame.instance, IDS_CAPTION, caption, sizeof caption);
    FrameTitle(gOptions.family, caption, gOptions.device, gFrame.title, sizeof gFrame.title);
    gFrame.accelerators = LoadAcceleratorsA(gFrame.instance, "IDWEPWACC");
    gFrame.frame = CreateWindowExA(0, gFrame.frameClass, gFrame.title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                   gFrame.instance, nullptr);
    // CreateWindowEx delivers WM_CREATE before it returns, and that is where the MDI client is
    // made, so both handles can be tested here.
    if (!gFrame.frame || !gFrame.mdiClient) return FALSE;
    gFrame.statusBar = CreateWindowA("StatClass", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 0, 0, gFrame.frame,
                                     nullptr, gFrame.instance, nullptr);
    if (!gFrame.statusBar) return FALSE;
    gFrame.server = FindWindowA(nullptr, CurrentFamily().serverTitle);
    if (!gFrame.server) {
        ResMessageBoxStr(MB_ICONSTOP, IDS_START_SERVER, gOptions.device);
        return FALSE;
    }
    LoadRoiLibrary();
    // Has to succeed before the first KORV_ROVUD call just below.
    if (!LoadDataLibrary()) {
        ResMessageBoxStr(MB_ICONSTOP, IDS_CANT_LOAD_LIBRARY, gOptions.dataLibrary);
        DestroyWindow(gFrame.frame);
        return FALSE;
    }
    // A result under 32 is reported but does not stop the start-up.
    if (KORV_ROVUD(ServExec, static_cast<void*>(gFrame.frame)) < 32)
        ResMessageBoxStr(MB_ICONSTOP, IDS_START_SERVER, gOptions.device);
    // The system gives the same number to each program that registers the same string, so server
    // and client agree on these messages without a fixed id.
    gFrame.statusMessage = RegisterWindowMessageA(CurrentFamily().statusMessage);
    gFrame.valueMessage = RegisterWindowMessageA(CurrentFamily().valueMessage);
    gFrame.drawnMessage = RegisterWindowMessageA(kDrawnMessageName);
    LoadCustomFormDll();
    InitColors();
    CreateTextFonts();
    InitPrinter();
    gFrame.markerImages[0] = LoadBitmapA(gFrame.instance, MAKEINTRESOURCEA(IDB_MARKER_OR));
    gFrame.markerImages[1] = LoadBitmapA(gFrame.instance, MAKEINTRESOURCEA(IDB_MARKER_AND));
    for (int n = 0; n < gOptions.toolCount && n < kToolTableSize; ++n)
        gFrame.toolBitmaps[n] = LoadBitmapA(gFrame.instance, MAKEINTRESOURCEA(IDB_TOOL_BASE + n));
    ShowWindow(gFrame.frame, gOptions.maximized ? SW_SHOWMAXIMIZED : show);
    ShowWindow(gFrame.mdiClient, SW_SHOW);
    gFrame.toolbar = CreateClientToolbar(gOptions.userToolCount);
    ShowToolbar();
    UpdateViewButtons(nullptr);
    if (gOptions.statusbar) ShowWindow(gFrame.statusBar, SW_SHOW);
    else ShowWindow(gFrame.statusBar, SW_HIDE);
    UpdateWindow(gFrame.frame);
    // Displays are opened here, so the tiling follows.
    ConnectServerData();
    SendMessageA(gFrame.mdiClient, WM_MDITILE, MDITILE_HORIZONTAL, 0);
    gServer.nextWindowStyle = 0;
    RefreshStatus();
    HMENU menu = GetMenu(gFrame.frame);
    if (gOptions.statusbar) CheckMenuItem(menu, kCmdStatusBar, MF_BYCOMMAND | MF_CHECKED);
    static constexpr UINT kStatusItems[3] = {kCmdStatusNone, kCmdStatusSmall, kCmdStatusLarge};
    // The option is the index into the three menu items, and a value outside 0 to 2 leaves them
    // unchecked.
    if (gOptions.statusbox >= 0 && gOptions.statusbox <= 2)
        CheckMenuItem(menu, kStatusItems[gOptions.statusbox], MF_BYCOMMAND | MF_CHECKED);
    DrawMenuBar(gFrame.frame);
    return TRUE;
}

// Registered messages get their numbers at run time and cannot be case labels, so they are
// compared first. Until InitInstance registers them their fields are 0, which equals WM_NULL; the
// tests for msg != 0 keep that message out.
LRESULT CALLBACK FrameWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != 0 && msg == gFrame.statusMessage) return OnServerStatus(wParam);
    if (msg != 0 && msg == gFrame.valueMessage) return ValueRequest(wParam, lParam);
    if (msg != 0 && msg == gFrame.drawnMessage) return DrawnRequest(wParam, lParam);
    static const UINT readoutMessage = RegisterWindowMessageA(kReadoutMessageName);
    if (msg != 0 && msg == readoutMessage) return ReadoutRequest(wParam, lParam);
    switch (msg) {
    case WM_CREATE:
        gFrame.frame = hwnd;
        // A result of -1 makes the creation of the frame fail, which InitInstance sees as a null
        // window.
        return CreateMdiClient(hwnd) ? 0 : -1;
    case WM_SIZE:
        // Not passed on to DefFrameProc, which would stretch the MDI client over the tool bar,
        // panel and status bar.
        FrameSize(hwnd, wParam, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
        return FrameClose(hwnd);
    case WM_DESTROY:
        FrameDestroy();
        return 0;
    case WM_COMMAND:
        return FrameCommand(hwnd, wParam, lParam);
    case WM_PALETTECHANGED:
        if (GetActiveDisplay()) RealizeDisplayPalettes();
        return 0;
    default:
        return DefFrameProcA(hwnd, gFrame.mdiClient, msg, wParam, lParam);
    }
}

int RunVorlix(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show)
{
    gFrame.instance = instance;
    // The class name below is built from the family and device, so the options must be read first.
    InitOptions(commandLine);
    if (previous) return 0;
    char frameClass[80];
    FrameClassName(gOptions.family, gOptions.device, frameClass, sizeof frameClass);
    // Looks for a frame with the same family and device. A second start with the same pair ends
    // here, while a different class name lets both run.
    if (FindWindowA(frameClass, nullptr)) return 0;
    InitCommonControls();
    if (!RegisterClasses() || !InitInstance(commandLine, show)) return 0;
    MSG m;
    // The loop ends at WM_QUIT, which yields 0, and also on an error, which yields -1.
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        // The modeless SLICE dialog takes its keys first (Enter is its OK).
        if (gFrame.sliceDialog && IsDialogMessageA(gFrame.sliceDialog, &m)) continue;
        // An accelerator is turned into a WM_COMMAND for the frame and must not be dispatched
        // again as a key.
        if (!TranslateAcceleratorA(gFrame.frame, gFrame.accelerators, &m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    KillUpdateTimer();
    return 0;
}
