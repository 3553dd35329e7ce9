// The ratemeter korvscal: start, the main window "KORV-Scaler" that carries one view, the
// refresh timer and the server's commands.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>

#include "Messages.h"
#include "ModalUi.h"
#include "RovudBind.h"
#include "ScalerProgram_win.h"
#include "SpectrumSections.h"
#include "resource.h"

// Shared by WinMain, the window procedure and the timer callback, which all run on one thread and
// need no lock.
ScalerState gScaler;

namespace {

constexpr UINT kDefaultPeriodMs = 500;
constexpr UINT_PTR kTimerId = 1; // asked for; a thread timer gets an id of its own
constexpr char kRatemeterTemplate[] = "RATEMETERRLT";
// Indexed by the module count less one, so two modules use STATUS2RLT.
constexpr const char* kStatusTemplates[kScalerModules] = {"STATUS1RLT", "STATUS2RLT", "STATUS3RLT",
                                                          "STATUS4RLT"};
constexpr char kLibraryMissing[] = "ROVUD.DLL not found";
// Stored positions beyond this lie off every screen; checked before they form a rectangle.
constexpr long long kPositionLimit = 1 << 24;

// The top-left corner of the window as it is when restored: a minimised window's own
// position (-32000, -32000) would put the next start off screen.
POINT RestoredPosition(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    POINT p{r.left, r.top};
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    if ((IsIconic(window) || IsZoomed(window)) && GetWindowPlacement(window, &wp)) {
        // The normal rectangle is in work-area coordinates.
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &mi);
        // With a 40 pixel taskbar at the top of the monitor, a normal top of 100 is 140 on the
        // screen.
        p.x = wp.rcNormalPosition.left + mi.rcWork.left - mi.rcMonitor.left;
        p.y = wp.rcNormalPosition.top + mi.rcWork.top - mi.rcMonitor.top;
    }
    return p;
}

// Stores the window's position into every module's ScInfo and hands each to the library.
void StoreWindowPosition()
{
    // Needs both the window and the library, so it must run before either is gone.
    const POINT p = RestoredPosition(gScaler.window);
    for (int m = 0; m < ScalerModules(); ++m) {
        ScInfo& info = gScaler.module[m].info;
        info.scwindowx = p.x;
        info.scwindowy = p.y;
        CheckBarScalers(&info);
        gScaler.api.SetScInfo(&info, m);
    }
}

// Reads every module's records at start.
void ReadScalerRecords()
{
    for (int m = 0; m < ScalerModules(); ++m) {
        ScalerModule& s = gScaler.module[m];
        gScaler.api.GetScInfo(&s.info, m);
        // A stored bar index that is out of range becomes 0 before a view uses it.
        CheckBarScalers(&s.info);
        gScaler.api.GetScSetting(&s.setting, m);
        s.running = s.setting.scrunning != 0;
    }
}

// Command 1: the server changed the scaler settings.
void RereadScalerSettings()
{
    bool timerNeeded = false;
    if (gScaler.dialog) {
        // Stored first because a change of view below places the window at module A's stored
        // position; without this a window the user has moved would jump back.
        StoreWindowPosition();
        if (gScaler.ratemeter) {
            ScalerModule& s = gScaler.module[gScaler.selected];
            gScaler.api.GetScSetting(&s.setting, gScaler.selected);
            // The view is updated before running takes its new state, so this update still works
            // with the old one.
            UpdateRatemeter(gScaler.dialog);
            s.running = s.setting.scrunning != 0;
            timerNeeded = s.running;
        } else {
            for (int m = 0; m < ScalerModules(); ++m) gScaler.api.GetScSetting(&gScaler.module[m].setting, m);
            ShowScalerNames(gScaler.dialog);
            // As in the ratemeter, each module is updated before its running flag changes. One
            // running module is enough to keep the timer.
            for (int m = 0; m < ScalerModules(); ++m) {
                UpdateScalerStatus(gScaler.dialog, m);
                gScaler.module[m].running = gScaler.module[m].setting.scrunning != 0;
                timerNeeded = timerNeeded || gScaler.module[m].running;
            }
        }
    }
    // Without a view timerNeeded is still false, so the timer stops. Testing gScaler.timer keeps a
    // second timer from being started over the first.
    if (!timerNeeded && gScaler.timer) StopScalerTimer();
    if (timerNeeded && !gScaler.timer) StartScalerTimer();

    const bool ratemeter = gScaler.module[0].setting.scratemeter != 0;
    if (ratemeter != gScaler.ratemeter) {
        DestroyScalerDialog();
        // Must be set between the two calls, since CreateScalerDialog picks the view by it.
        gScaler.ratemeter = ratemeter;
        CreateScalerDialog();
        // The new view shows its values at once, also while the timer is stopped.
        RefreshScalerView();
    }
}

// Places the main window around its view, at module A's stored position unless that lies
// off every screen.
void FitWindowToView(HWND view)
{
    RECT outer{}, client{}, inner{};
    GetWindowRect(gScaler.window, &outer);
    GetClientRect(gScaler.window, &client);
    GetClientRect(view, &inner);
    // The frame is the outer size less the client size: a window 416 wide with a client area of
    // 400 adds 16, so a view of 300 needs 316.
    const int width = inner.right + (outer.right - outer.left) - (client.right - client.left);
    const int height = inner.bottom + (outer.bottom - outer.top) - (client.bottom - client.top);
    const long long x = gScaler.module[0].info.scwindowx;
    const long long y = gScaler.module[0].info.scwindowy;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    bool onScreen = x > -kPositionLimit && x < kPositionLimit && y > -kPositionLimit && y < kPositionLimit;
    if (onScreen) {
        const RECT target{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + width),
                          static_cast<LONG>(y + height)};
        // Null means that the rectangle touches no monitor; the window then keeps its place and
        // only its size changes.
        onScreen = MonitorFromRect(&target, MONITOR_DEFAULTTONULL) != nullptr;
    }
    if (!onScreen) flags |= SWP_NOMOVE;
    SetWindowPos(gScaler.window, nullptr, static_cast<int>(x), static_cast<int>(y), width, height, flags);
}

// Ends the program's use of the main window while the library is still loaded: the window
// stores its position as it goes.
void CloseMainWindow()
{
    // After ScalerClose the window is already destroyed while its handle is still stored here,
    // hence IsWindow.
    if (gScaler.window && IsWindow(gScaler.window)) DestroyWindow(gScaler.window);
    gScaler.window = nullptr;
}

} // namespace

// The library's count is clamped because it bounds loops over the module array.
int ScalerModules() { return ClampModuleCount(gScaler.moduleCount); }

// A thread timer: SetTimer without a window ignores the id asked for and answers its own.
void StartScalerTimer() { gScaler.timer = SetTimer(nullptr, kTimerId, gScaler.period, ScalerTimerProc); }

void StopScalerTimer()
{
    // Needs the id that SetTimer returned, not kTimerId. The zero afterwards marks the timer as
    // stopped, so that it can be started again.
    KillTimer(nullptr, gScaler.timer);
    gScaler.timer = 0;
}

bool RegisterScalerClass(HINSTANCE instance)
{
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ScalerWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_KORVSCAL));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kScalerClass;
    return RegisterClassA(&wc) != 0;
}

bool LoadExchangeLibrary()
{
    gScaler.library = LoadRovud(&gScaler.api);
    const RovudApi& api = gScaler.api;
    if (gScaler.library && !(api.GetScInfo && api.SetScInfo && api.GetScSetting)) {
        // A library without the ratemeter's functions is no use to it.
        FreeLibrary(gScaler.library);
        gScaler.library = nullptr;
        gScaler.api = RovudApi{};
    }
    if (!gScaler.library) {
        SetForegroundWindow(gScaler.window);
        UiMessageBox(gScaler.window, kLibraryMissing, kScalerClass, MB_OK | MB_ICONEXCLAMATION);
        // With no modules, the loop in StoreWindowPosition does not reach the unset SetScInfo when
        // the window is destroyed later.
        gScaler.moduleCount = 0;
        return false;
    }
    // Called with no record and module -1, the function's answer is taken as the number of
    // modules.
    gScaler.moduleCount = gScaler.api.GetScInfo(nullptr, -1);
    return true;
}

bool OpenCounterMappings()
{
    for (int m = 0; m < ScalerModules(); ++m) {
        ScalerModule& s = gScaler.module[m];
        char name[32];
        std::snprintf(name, sizeof name, kScalerSectionFmt, m);
        s.mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
        if (!s.mapping) continue; // the server has not created it: the module shows no values
        // A length of 0 maps the whole section.
        s.block = static_cast<const volatile int64_t*>(MapViewOfFile(s.mapping, FILE_MAP_WRITE, 0, 0, 0));
        if (!s.block) {
            CloseHandle(s.mapping);
            s.mapping = nullptr;
        }
    }
    return true;
}

void FreeScalerBuffers()
{
    // Goes over the whole array, not just the modules in use. Entries that were never opened are
    // null and skipped, and clearing the fields makes a second call harmless.
    for (int m = kScalerModules - 1; m >= 0; --m) {
        ScalerModule& s = gScaler.module[m];
        if (s.block) UnmapViewOfFile(const_cast<int64_t*>(s.block));
        if (s.mapping) CloseHandle(s.mapping);
        s.block = nullptr;
        s.mapping = nullptr;
    }
}

void CreateScalerDialog()
{
    HWND view = nullptr;
    if (gScaler.ratemeter) {
        view = CreateDialogParamA(gScaler.instance, kRatemeterTemplate, gScaler.window, RatemeterDlgProc, 0);
        gScaler.dialogProc = RatemeterDlgProc;
    } else if (gScaler.moduleCount >= 1 && gScaler.moduleCount <= kScalerModules) {
        // Tests the unclamped count: a library that reports more modules than there are templates
        // gets no status view.
        view = CreateDialogParamA(gScaler.instance, kStatusTemplates[gScaler.moduleCount - 1], gScaler.window,
                                  ScalerStatusDlgProc, 0);
        gScaler.dialogProc = ScalerStatusDlgProc;
        if (view) ShowScalerNames(view);
    }
    // Stored only once creation has returned, so a RefreshScalerView during the dialog's own start
    // finds no view and does nothing.
    gScaler.dialog = view;
    if (!view) {
        // The program goes on with an empty main window.
        gScaler.dialogProc = nullptr;
        return;
    }
    ShowWindow(view, SW_SHOW);
    FitWindowToView(view);
}

void DestroyScalerDialog()
{
    if (gScaler.dialog) DestroyWindow(gScaler.dialog);
    gScaler.dialog = nullptr;
    gScaler.dialogProc = nullptr;
}

void RefreshScalerView()
{
    if (!gScaler.dialog) return;
    // The procedure stored by CreateScalerDialog tells which kind of view is open.
    if (gScaler.dialogProc == RatemeterDlgProc) {
        UpdateRatemeter(gScaler.dialog);
    } else {
        for (int m = 0; m < ScalerModules(); ++m) UpdateScalerStatus(gScaler.dialog, m);
    }
}

void CALLBACK ScalerTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    // Posted as a command, so the refresh goes through the same window procedure as the server's
    // commands.
    PostMessageA(gScaler.window, WM_COMMAND, ScalerTimer, 0);
}

LRESULT CALLBACK ScalerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // WM_CLOSE leaves the window standing and only ends the message loop; CloseMainWindow then
    // destroys it and WM_DESTROY comes through here again. The second pass stores the position
    // once more and finds no view left to destroy.
    case WM_CLOSE:
    case WM_DESTROY:
        StoreWindowPosition();
        DestroyScalerDialog();
        PostQuitMessage(0);
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ScalerReread: RereadScalerSettings(); return 0;
        case ScalerClose: DestroyWindow(window); return 0;
        case ScalerTimer: RefreshScalerView(); return 0;
        default: break;
        }
        break;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int show)
{
    // A second start finds the first one's window by its class and ends at once.
    if (FindWindowA(kScalerClass, nullptr) || previous || !RegisterScalerClass(instance)) return 0;
    gScaler.instance = instance;
    gScaler.period = kDefaultPeriodMs;

    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_PROGRESS_CLASS;
    InitCommonControlsEx(&controls);
    // Created before the library is loaded, so that the message about a missing library has an
    // owner window.
    gScaler.window = CreateWindowA(kScalerClass, kScalerClass, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!gScaler.window) return 0;
    ShowWindow(gScaler.window, show);
    UpdateWindow(gScaler.window);

    // The order matters: the module count is known only after loading, and the mappings are opened
    // per module.
    if (LoadExchangeLibrary() && gScaler.moduleCount > 0 && OpenCounterMappings()) {
        ReadScalerRecords();
        const ScSetting& a = gScaler.module[0].setting;
        gScaler.ratemeter = a.scratemeter != 0;
        // Module A's rate sets the period for the whole program; 0 keeps the 500 ms default. It
        // must be set before StartScalerTimer reads it.
        if (a.scupdaterate != 0) gScaler.period = a.scupdaterate;
        CreateScalerDialog();
        RefreshScalerView();
        // Starts whether or not a module is running; the next reread command stops it if none is.
        StartScalerTimer();

        MSG msg;
        // No window filter, because a thread timer's messages belong to no window. Comparing with
        // 0 also ends the loop on the error value -1.
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (gScaler.timer) StopScalerTimer();
    }
    // The window goes first, as its WM_DESTROY still calls the library. The counter mappings are
    // released last, when no view is left to read them.
    CloseMainWindow();
    if (gScaler.library) FreeLibrary(gScaler.library);
    gScaler.library = nullptr;
    gScaler.api = RovudApi{};
    FreeScalerBuffers();
    return 0;
}
