// The update timer (a thread timer, "/updaterate="), the status refresh and the status bar.
#include "UpdateTimer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Autoscale.h"
#include "DeviceFamily.h"
#include "DisplayInput.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "FrameLibraries.h"
#include "Redraw.h"
#include "RoiSums.h"
#include "ServerData.h"
#include "StatusPanel_win.h"
#include "StatusRules.h"
#include "TextLines.h"
#include "UpdateState.h"
#include "resource.h"

namespace {

int StatusRecords()
{
    return RunningTestRecords(ClampedModules());
}

// The status records of the panel's lines fetched again (families 4 and 5 also every module's
// status); whether an acquisition runs. LUM3 and RIVOS number their records from the system
// record 0, so spectrum s has record s + 1 and the last spectrum's is record baseSpectra.
bool FetchStatusRecords()
{
    const int family = gOptions.family;
    if (family == FamilyLum4 || family == FamilyNubis)
        for (int m = 0; m < std::min(ClampedModules(), kModuleRecords); ++m)
            KORV_ROVUD(GetMStatusData, &gServer.mstatus[m], m);
    const int records = PanelStatusRecords();
    for (int k = 0; k < records; ++k) KORV_ROVUD(GetStatusData, &gServer.status[k], k);
    if (family == FamilyLum3 || family == FamilyRivos) gServer.statusRecords = ClampedBaseSpectra();
    return AcquisitionRunning(gServer.status, StatusRecords());
}

void RedrawAndPaint(DisplayRecord& d)
{
    RedrawDisplay(d, 1);
    if (DisplayRecord* again = DisplayAt(d.displayIndex); again == &d) PaintDisplay(d);
}

// The line that the bar shows by the records as the server publishes them now.
StatusBarLine PublishedBarLine()
{
    StatusData first{};
    KORV_ROVUD(GetStatusData, &first, 0);
    gServer.status[0] = first;
    const double listFileMb = ValueAt(0, SpectrumValue::listfilesize);
    return StatusBarText(gOptions.family, gServer.replay, gServer.dat, gServer.status, StatusRecords(), listFileMb);
}

// The line last painted on the screen, so that an idle tick repaints the bar only when the
// published state says something else.
StatusBarLine gShownLine;
bool gLineShown = false;

bool SameLine(const StatusBarLine& a, const StatusBarLine& b)
{
    return a.text == b.text && a.color == b.color;
}

// `onScreen`: a paint of the window, not a print of it into another DC.
void PaintStatusBar(HWND bar, HDC dc, bool onScreen)
{
    RECT client{};
    GetClientRect(bar, &client);
    const StatusBarLine line = PublishedBarLine();
    if (onScreen) {
        gShownLine = line;
        gLineShown = true;
    }
    if (DrawShapeHint(dc, client.bottom)) return;
    HGDIOBJ oldFont = gFonts.BoldTextFont ? SelectObject(dc, gFonts.BoldTextFont) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, line.color);
    TextOutA(dc, 7, 2, line.text.c_str(), static_cast<int>(line.text.size()));
    DrawSunkenFrame(dc, 131, client.bottom);
    if (oldFont) SelectObject(dc, oldFont);
}

// The bar repainted when the state the server publishes reads otherwise than the bar: a run may
// begin or end while the program does not follow it live (the server publishes the end of a
// run before it asks whether to overwrite the run's file, and tells the clients only after the
// answer).
void RepaintStatusBarIfChanged()
{
    if (!gOptions.statusbar || !gFrame.statusBar || !IsWindowVisible(gFrame.statusBar)) return;
    if (gLineShown && SameLine(PublishedBarLine(), gShownLine)) return;
    InvalidateRect(gFrame.statusBar, nullptr, TRUE);
    UpdateWindow(gFrame.statusBar);
}

// The help line of a tool: the programmable command of 1039 .. 1050, else the command's string
// (also a plain string of the string table).
void ShowToolHelp(HWND bar, UINT id)
{
    HDC dc = GetDC(bar);
    RECT client{};
    GetClientRect(bar, &client);
    HBRUSH grey = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    FillRect(dc, &client, grey);
    DrawSunkenFrame(dc, 881, client.bottom);
    char text[129] = {};
    if (id >= 1039 && id <= 1050)
        CopyBounded(text, sizeof text, gOptions.fkeys[id - 1039], sizeof gOptions.fkeys[0]);
    else
        LoadStringA(gFrame.instance, id, text, sizeof text);
    HGDIOBJ oldFont = gFonts.BoldTextFont ? SelectObject(dc, gFonts.BoldTextFont) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutA(dc, 7, 2, text, static_cast<int>(strnlen(text, sizeof text)));
    if (oldFont) SelectObject(dc, oldFont);
    ReleaseDC(bar, dc);
}

} // namespace

void DrawSunkenFrame(HDC dc, int right, int height)
{
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, 4, 2, right, height - 3);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    MoveToEx(dc, 5, height - 4, nullptr);
    LineTo(dc, right - 1, height - 4);
    LineTo(dc, right - 1, 2);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

void CALLBACK UpdateTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    if (!gFrame.frame || !IsWindow(gFrame.frame) || IsIconic(gFrame.frame)) return;
    bool pending = false;
    ForEachWindowRecord([&](DisplayRecord& d) { pending = pending || d.updatePending; });
    int32_t running = gUpdate.liveUpdate;
    bool listFileShown = false;
    const bool live = gUpdate.liveUpdate == 1 || pending;
    if (!gUpdate.timerBusy) {
        gUpdate.timerBusy = 1;
        if (live && gOptions.statusbar && gFrame.statusBar) {
            InvalidateRect(gFrame.statusBar, nullptr, TRUE);
            UpdateWindow(gFrame.statusBar);
        } else if (!live) {
            RepaintStatusBarIfChanged();
        }
        // The panel shows the records as the server publishes them on every tick, also while
        // nothing runs: after a new layout or a status request the server publishes new totals
        // without a run, and nothing else would read them again. The running state is taken
        // from live ticks only.
        if (gOptions.statusbox && gFrame.statusPanel) {
            const bool fetchedRunning = FetchStatusRecords();
            if (live) running = fetchedRunning ? 1 : 0;
            for (int s = 0; s < PanelStatusRecords(); ++s) ShowSpectrumStatus(gFrame.statusPanel, s);
            ShowModuleStatus(gFrame.statusPanel, 0);
            const int family = gOptions.family;
            if ((family == FamilyLum4 || family == FamilyNubis) && ClampedModules() > 1)
                ShowModuleStatus(gFrame.statusPanel, 1);
        }
        if (live && gOptions.updateall) {
            listFileShown = true;
            if (gFrame.statusPanel) ShowListFileName(gFrame.statusPanel);
            std::vector<HWND> windows;
            ForEachWindowRecord([&](DisplayRecord& d) { windows.push_back(d.window); });
            for (HWND w : windows) {
                DisplayRecord* d = RecordOfWindow(w);
                if (!d) continue;
                if (!gUpdate.runningAtTick) AutoscaleDisplays(d->displayIndex, d->displayIndex + 1);
                // A display with a shape drawn on it waits for its end.
                if (!d->minimized && !(d->rubberFlags & 4)) RedrawAndPaint(*d);
            }
        } else if (DisplayRecord* active = live ? GetActiveDisplay() : nullptr;
                   active && !active->minimized && !(active->rubberFlags & 4)) {
            RedrawAndPaint(*active);
        }
        gUpdate.timerBusy = 0;
    }
    if (SettleRunningState(gUpdate, running) && !listFileShown && gFrame.statusPanel)
        ShowListFileName(gFrame.statusPanel);
}

namespace {
// The timer this process installed (a reset of the update states does not lose it).
UINT_PTR gInstalledTimer;
} // namespace

void InstallUpdateTimer()
{
    KillUpdateTimer();
    // Periods below 10 ms act as 10 ms.
    gInstalledTimer = SetTimer(nullptr, 1, static_cast<UINT>(std::max(gOptions.updaterate, 10)), UpdateTimerProc);
    gUpdate.timerId = gInstalledTimer;
}

void KillUpdateTimer()
{
    if (gInstalledTimer) KillTimer(nullptr, gInstalledTimer);
    gInstalledTimer = 0;
    gUpdate.timerId = 0;
}

void RefreshStatus()
{
    const int32_t saved = gUpdate.liveUpdate;
    gUpdate.liveUpdate = gUpdate.runningAtTick = 0;
    if (gOptions.family > FamilyRivos) KORV_ROVUD(GetStatus, 0);
    if (FetchStatusRecords()) {
        gUpdate.liveUpdate = gUpdate.runningAtTick = 1;
    } else {
        gUpdate.liveUpdate = saved;
        gUpdate.runningAtTick = 0;
    }
    AutoscaleDisplays(0, gDisplays.totalCount);
    std::vector<HWND> windows;
    ForEachWindowRecord([&](DisplayRecord& d) { windows.push_back(d.window); });
    for (HWND w : windows) {
        DisplayRecord* d = RecordOfWindow(w);
        if (!d) continue;
        d->fullRedraw = 1;
        d->updatePending = 0;
        if (d->viewKind == ViewSingle) SetRoiSegments(*d);
        RedrawDisplay(*d, 3);
        PaintDisplay(*d);
    }
    if (gOptions.statusbar && gFrame.statusBar) InvalidateRect(gFrame.statusBar, nullptr, TRUE);
    RefreshStatusPanel();
}

LRESULT CALLBACK StatWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        PaintStatusBar(hwnd, dc, true);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        // The background first, as a paint would erase it.
        RECT client{};
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, reinterpret_cast<HBRUSH>(GetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND)));
        PaintStatusBar(hwnd, reinterpret_cast<HDC>(wParam), false);
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == kStatusToolHelp || LOWORD(wParam) == kStatusText) {
            ShowToolHelp(hwnd, LOWORD(static_cast<DWORD>(lParam)));
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
