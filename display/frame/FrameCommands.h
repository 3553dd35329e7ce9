// The frame's WM_COMMAND handler, one table row per command, and the routines the commands share
// with the display windows: region updates, zoom out, the region shape, closing all displays.
// Win32 only.
#pragma once

#include <windows.h>

#include <vector>

#include "DisplayRecord.h"
#include "DisplayWindows.h"
#include "Frame.h"

enum FrameCommandId : UINT {
    CmdOpenOptions = 101,
    CmdSaveOptions = 102,
    CmdEditRois = 119,
    CmdSaveData = 122,
    CmdExit = 125,
    CmdFitRois = 144,
    CmdSetupPrinter = 148,
    CmdPrintQueue = 149,
    CmdHelpIndex = 150,
    CmdRoiCreated = 800,
    CmdRoiDeleted = 801,
    CmdAllRoisDeleted = 802,
    CmdSpectrumRoisDeleted = 803,
    CmdTile = 1001,
    CmdPrint = 1055,
    CmdCascade = 1002,
    CmdZoom = 1003,
    CmdBack = 1004,
    CmdZoomOut = 1005,
    CmdHome = 1006,
    CmdShapeXSlice = 1009,
    CmdShapeYSlice = 1010,
    CmdShapeRectangle = 1011,
    CmdColors = 1012,
    CmdHardware = 1019,
    CmdStart1 = 1021,
    CmdData = 1025,
    CmdSystem = 1026,
    CmdStart2 = 1027,
    CmdSpectra = 1051,
    CmdRotateLeft = 1053,
    CmdRotateRight = 1054,
    CmdReplay = 1074,
    CmdShapePolygon = 1076,
    CmdShapeCircle = 1077,
    CmdShapeAnnulus = 1078,
    CmdShapePie = 1079,
    CmdXProjection = 1080,
    CmdYProjection = 1081,
    CmdServerToFront = 1090,
    CmdArrangeIcons = 4001,
    CmdCompare = 1212,
    CmdCloseAll = 4003,
    CmdAbout = 5002,
    CmdStatusHelp = 10000,   // to the status bar: the help text of a command
    CmdStatusText = 1000,    // to the status bar: a string of the string table
};

// Tool-bar notifications the frame follows (high word of lParam).
inline constexpr UINT kToolbarHover = 0x205;
inline constexpr UINT kToolbarLeave = 0x207;

// The frame's WM_COMMAND handler; always 0.
LRESULT FrameCommand(HWND frame, WPARAM wParam, LPARAM lParam);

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

// The ROI commands of the frame: Region > Create (1007), Delete (1008), Delete All (177, also
// the server's with 100 + spectrum) and the server's 1301 (delete) and 1302 (select) by value.
// True when the command was one of them; `result` gets the WM_COMMAND's answer.
bool RoiCommand(HWND frame, UINT id, LPARAM lParam, LRESULT* result);
int CreateRoiCmd(DisplayRecord& d);
int DeleteRoiCmd(DisplayRecord* d);
int DeleteAllRoisCmd(DisplayRecord* d, int spectrum);
// Region > Edit...: the rectangular-ROI list dialog of a single view (modal); other displays
// go to EditRectOrShapedRois.
void EditRoisCommand(UINT id, LPARAM lParam, DisplayRecord* active);
// Region > Edit... of a two-parameter or derived display: the rectangle dialog, or the ROI
// library's editor of shaped ROIs when one is selected or the user asks for it.
void EditRectOrShapedRois(DisplayRecord& d);
INT_PTR CALLBACK EditRoiRectDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
int32_t DeleteRoiById(int32_t value);
int32_t SelectRoiById(int32_t value);

// Shows the ROI selection again (0), or steps to the next (+1) or previous (-1) ROI.
void SelectNextRoi(DisplayRecord& d, int direction);
