// The display records' Win32 side, the display windows ("qevchild"), the client tool bar and the
// routines the commands share with the display windows (DisplayRoutines_win.cpp).
#pragma once

#include <windows.h>

#include <vector>

#include "DisplayRecord.h"
#include "Frame.h"

inline constexpr char kDisplayClass[] = "qevchild";

// The Region > Shape menu items.
enum RegionShapeCommand : UINT {
    CmdShapeXSlice = 1009,
    CmdShapeYSlice = 1010,
    CmdShapeRectangle = 1011,
    CmdShapePolygon = 1076,
    CmdShapeCircle = 1077,
    CmdShapeAnnulus = 1078,
    CmdShapePie = 1079,
};

int AllocDisplayRecord(int index);
int AllocDisplayRecords();
void FreeDisplayRecord(int index);
void CreateScaleScrollBar(DisplayRecord& d);
void CreateXScrollBar(DisplayRecord& d);
void CreateYScrollBar(DisplayRecord& d);
void CreateCursorMarker(DisplayRecord& d);
void CreateDisplayDCs(DisplayRecord& d);
void DeleteCursorMarker(DisplayRecord& d);
void InitDisplayAxis(DisplayRecord& d);

// Calls f(record) for each display window, in table order.
template <typename F>
void ForEachWindowRecord(F f)
{
    for (int i = gDisplays.baseCount; i < gDisplays.baseCount + gDisplays.windowCount; ++i)
        if (DisplayRecord* d = DisplayAt(i); d && d->window) f(*d);
}

// Opens a display window for the spectrum of base record `base`.
void OpenSpectrumDisplay(int base);

// A projection (kind 4 X, 8 Y) of the ROI selected in the source display window; `opened` gets
// the new display's window.
struct ProjectionRequest {
    HWND source;
    uint16_t kind;
    HWND opened;
};
// A slice (kind 1 x, 2 y) of a two-parameter display at a column or row.
struct SliceRequest {
    HWND source;
    uint16_t kind;
    int32_t position;
    HWND opened;
};
// The openers of derived displays; 1 when a display was opened, else 0.
int OpenProjectionDisplay(ProjectionRequest& request);
int OpenSliceDisplay(SliceRequest& request);
// A custom-transformed copy (transform 0..14) of the source display's spectrum; the first word of
// the 20-byte parameter record is the channel count wanted. Refused (0) below one channel.
int OpenCustomDisplay(HWND sourceWindow, int transform, const uint8_t (&params)[20], const char* name);
LRESULT CALLBACK DisplayWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void SetScrollBars(DisplayRecord& d, int x, int y, int scale);

// The window procedure's state.
struct DisplayWindowState {
    int32_t ignoreNextClick;
    int32_t inSizeMove;
    int32_t skipFirstSize;
};
extern DisplayWindowState gDisplayWindows;

// The client tool bar.
HWND CreateClientToolbar(int entries);
void UpdateViewButtons(const DisplayRecord* d);
void ShowSystemButtons(int system, bool present);
void SetToolEnabled(int tool, bool on);
void ShowToolbar();
void DestroyClientToolbar();
// Tool-bar rows (1 + row breaks) of the last tool bar built.
int ToolbarRows();
// Position of a tool in the user tool list (first occurrence), -1 when absent.
int ToolPosition(int tool);
// The Action menus and the system buttons of the tool bar for the systems the server defines.
void UpdateSystemMenus();

// The record of a display window, or null when the window is gone or holds none. Everything
// that keeps a display across a user action keeps its window and asks this.
DisplayRecord* RecordOfWindow(HWND window);

// The display that a modal dialog works on, kept by its window: inside every modal loop the
// frame goes on handling the server's notices and Close All, which close displays and free
// their records. Record() finds it again, null once it has closed.
class DisplayTarget {
public:
    DisplayTarget() = default;
    explicit DisplayTarget(const DisplayRecord* d) : window_(d ? d->window : nullptr), set_(d != nullptr) {}
    DisplayRecord* Record() const { return RecordOfWindow(window_); }
    // Opened for a display that has closed since: the dialog has nothing left to apply.
    bool Gone() const { return set_ && !Record(); }

private:
    HWND window_ = nullptr;
    bool set_ = false;
};

// The display updates saved and paused for the lifetime of the object.
class SuspendUpdates {
public:
    SuspendUpdates();
    ~SuspendUpdates();
    SuspendUpdates(const SuspendUpdates&) = delete;
    SuspendUpdates& operator=(const SuspendUpdates&) = delete;

private:
    int32_t live_;
    int32_t running_;
};

void SetRegShape(HWND frame, int shape);
void CheckRegShapeItem(int shape, bool check);
// After a region change: the rubber band back to the plot, the scroll positions set; the window
// invalidated and the axes redrawn when asked.
void UpdateDisplayRegion(DisplayRecord& d, bool invalidate, bool redraw);
// Zoom out of `region` within `home`, with the scroll bars and, for MAP views, the redraw.
void ZoomOutDisplay(DisplayRecord& d, DisplayRegion& region, const DisplayRegion& home);
// After a change of the view (zoom, back, home, scroll): a display that autoscales takes the
// scale of the counts now in sight, so that its axis and its curve agree; every display gets
// its full scale and sums anew.
void AutoscaleView(DisplayRecord& d);
// After a change of the view: the band or ROI outline of the old view is not drawn again (a
// shape being drawn stays).
void HideBandAfterViewChange(DisplayRecord& d);
// Asks every display window without owner whether it may close; 1 when all agree.
int QueryCloseDisplays();
// Clears the label line below a display's plot.
void ClearDisplayLabel(DisplayRecord& d);
// After a colour change: every display takes the new curve and bar colour items and is redrawn
// (nothing without an active display).
void ApplyColorsToDisplays();
// Clears the depth labels right of and below an isometric view (window colour), then resets the
// clip region of the DC.
void ClearIsoDepthLabels(DisplayRecord& d, HDC dc);
// Closes every projection display whose ROI the predicate names.
template <typename F>
void CloseProjections(F names)
{
    std::vector<HWND> doomed;
    ForEachWindowRecord([&](DisplayRecord& d) {
        if ((d.derivedKind & (DerivedKind::XProjection | DerivedKind::YProjection)) && names(d)) doomed.push_back(d.window);
    });
    for (HWND w : doomed)
        if (IsWindow(w)) SendMessageA(gFrame.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(w), 0);
}

// Shows the ROI selection again (0), or steps to the next (+1) or previous (-1) ROI.
void SelectNextRoi(DisplayRecord& d, int direction);
