// Region > Edit... on a two-parameter or derived display: the rectangle dialog
// ("EDITROIRECTDLG", "EDITROIRECTDLGN"), whose lines are the ROIs split into rows and columns,
// or the ROI library's own editor of shaped ROIs. The list box is the working copy; OK and
// "Save as" write it back into the spectrum's lists (RoiEdit.h) and publish the setting.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "DisplaySeam.h"
#include "DisplayWindows.h"
#include "FileCommands.h"
#include "Frame.h"
#include "FrameLibraries.h"
#include "RoiCommands.h"
#include "RoiEdit.h"
#include "RoiEditIds.h"
#include "RoiEditList_win.h"
#include "RoiList.h"
#include "RoiShapes.h"
#include "ServerData.h"

namespace {

using namespace RoiEditList;
using RectLines = RoiEditList::Lines<RoiRectEditLine, ParseRoiRectLine, FormatRoiRectLine>;

struct EditRoiRectState {
    DisplayTarget display;
    RectLines list; // names: the "N" template
};
EditRoiRectState gEditRect;

// Every command of the dialog runs with its display present (the procedure ends it otherwise).
DisplayRecord& Display()
{
    return *gEditRect.display.Record();
}

int Spectrum()
{
    return Display().spectrum;
}

// The line's rectangle in the "Selected ROI" edits: x2 at most the last column, y2 at most the
// last row.
void ShowLine(HWND dialog, const RoiRectEditLine& line, const char* peakFormat)
{
    const RoiRectGeometry g = RoiRectGeometryOf(Spectrum());
    SetNumber(dialog, IDC_ROIEDIT_FIRST, line.x1);
    SetNumber(dialog, IDC_ROIEDIT_LAST, std::min<int64_t>(line.x2, g.xsize - 1));
    SetNumber(dialog, IDC_ROIEDIT_Y1, line.y1);
    SetNumber(dialog, IDC_ROIEDIT_Y2, std::min<int64_t>(line.y2, g.rows - 1));
    ShowPeakAndName(dialog, peakFormat, line.peak, gEditRect.list.names, line.name);
}

// The edits as a rectangle; false when they make none. An x2 beyond the last column is cut and
// the edit shows the cut value.
bool LineFromEdits(HWND dialog, RoiRectEditLine* line)
{
    bool cut = false;
    const std::string x1 = ItemText(dialog, IDC_ROIEDIT_FIRST), x2 = ItemText(dialog, IDC_ROIEDIT_LAST),
                      y1 = ItemText(dialog, IDC_ROIEDIT_Y1), y2 = ItemText(dialog, IDC_ROIEDIT_Y2),
                      peak = ItemText(dialog, IDC_ROIEDIT_PEAK);
    line->peak = 0;
    if (!EditsTaken(dialog, RoiRectEditFields(Spectrum()))) return false;
    const bool ok = ReadRoiRectRange(Spectrum(), x1.c_str(), x2.c_str(), y1.c_str(), y2.c_str(), peak.c_str(), line, &cut);
    if (cut) SetNumber(dialog, IDC_ROIEDIT_LAST, RoiRectGeometryOf(Spectrum()).xsize - 1);
    if (!ok) {
        RefuseEmptyRoi(dialog, kEmptyRoiRect);
        return false;
    }
    if (gEditRect.list.names) line->name = NameFromEdit(dialog);
    return true;
}

// "Add": a line of the same rectangle is replaced in place, otherwise the line is appended.
void AddLine(HWND dialog)
{
    RoiRectEditLine line;
    if (!LineFromEdits(dialog, &line) || gEditRect.list.Full(dialog)) return;
    const std::string text = gEditRect.list.Text(line);
    int at = -1;
    for (int i = 0; i < LineCount(dialog) && at < 0; ++i) {
        RoiRectEditLine old;
        if (gEditRect.list.At(dialog, i, &old) && old.x1 == line.x1 && old.x2 == line.x2 && old.y1 == line.y1 &&
            old.y2 == line.y2) {
            gEditRect.list.UncountPeak(old);
            SendMessageA(List(dialog), LB_DELETESTRING, i, 0);
            at = static_cast<int>(SendMessageA(List(dialog), LB_INSERTSTRING, i, reinterpret_cast<LPARAM>(text.c_str())));
        }
    }
    if (at < 0) at = static_cast<int>(SendMessageA(List(dialog), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    if (gEditRect.list.Listed(at, line)) SelectLine(dialog, at);
}

// OK, "Save as" and "Delete" with nothing selected: the list becomes the spectrum's ROIs; a
// selected rectangle becomes the display's region.
void WriteBack(HWND dialog)
{
    DisplayRecord& d = Display();
    const int s = d.spectrum;
    const std::vector<RoiRectEditLine> lines = gEditRect.list.All(dialog);
    const int sel = Selection(dialog);
    if (sel >= 0 && sel < static_cast<int>(lines.size())) {
        const RoiRectEditLine& r = lines[static_cast<size_t>(sel)];
        d.rubberChannels[0] = r.x1;
        d.rubberChannels[1] = r.y1;
        d.rubberChannels[2] = r.x2;
        d.rubberChannels[3] = r.y2;
        if (d.viewKind == ViewMap) {
            RoiToPixels(d);
            d.rubberFlags |= 2;
        }
    }
    d.selectedRoi = sel < 0 || sel >= static_cast<int>(lines.size()) ? 0 : sel;
    WriteRoiRectLines(s, lines, gEditRect.list.names, RectRoiCount(s));
    SeamPublishSetting(s);
    KORV_ROVUD0(NewData);
}

void InitDialog(HWND dialog)
{
    const DisplayRecord& d = Display();
    char caption[140];
    std::snprintf(caption, sizeof caption, "Edit rectangular Regions of Interest of %.*s", kTitleBytes, d.title);
    SetWindowTextA(dialog, caption);
    // The filling may tell of a full list box: nothing of the record is read after it.
    const int32_t selectedRoi = d.selectedRoi;
    // y1, y2, x1, x2 (seven places each, right-aligned), the peak and the name, under the
    // titles that the template places over these stops (dialog units).
    int tabs[] = {4, 34, 64, 94, 124, 164};
    SendMessageA(List(dialog), LB_SETTABSTOPS, 6, reinterpret_cast<LPARAM>(tabs));
    const std::vector<RoiRectEditLine> lines = ReadRoiRectLines(d.spectrum, gEditRect.list.names);
    const int listed = gEditRect.list.Fill(dialog, lines);
    const int selected = std::min(selectedRoi, listed - 1);
    if (selected < 0) return;
    ShowLine(dialog, lines[static_cast<size_t>(selected)], "%lg");
    SelectLine(dialog, selected);
}

} // namespace

INT_PTR CALLBACK EditRoiRectDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        InitDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        if (EndedForClosedDisplay(dialog, gEditRect.display)) return TRUE;
        switch (LOWORD(wParam)) {
        case IDC_ROIEDIT_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                const int sel = Selection(dialog);
                RoiRectEditLine line;
                if (sel >= 0 && gEditRect.list.At(dialog, sel, &line)) {
                    ShowLine(dialog, line, "%g");
                    SetNumber(dialog, IDC_ROIEDIT_NUMBER, sel + 1);
                }
            }
            return TRUE;
        case IDC_ROIEDIT_ADD: AddLine(dialog); return TRUE;
        case IDC_ROIEDIT_MODIFY: gEditRect.list.ModifyNumbered(dialog, LineFromEdits); return TRUE;
        case IDC_ROIEDIT_DELETE:
            // With nothing selected "Delete" ends the dialog as OK does.
            if (!gEditRect.list.DeleteSelected(dialog)) {
                WriteBack(dialog);
                EndDialog(dialog, IDC_ROIEDIT_DELETE);
            }
            return TRUE;
        case IDC_ROIEDIT_CLEAR: gEditRect.list.Clear(dialog); return TRUE;
        case IDC_ROIEDIT_SAVEAS:
            WriteBack(dialog);
            SaveRoiCtl(Display());
            EndDialog(dialog, IDC_ROIEDIT_SAVEAS);
            return TRUE;
        case IDOK:
            WriteBack(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    default:
        return FALSE;
    }
}

namespace {

// The slot's entry still holds the ROI of this handle.
bool ShapedRoiExists(int32_t handle)
{
    ProiEntry* entry = nullptr;
    return handle >= 0x10000 && gFrame.proi.GetRoi(handle & 0xFFFF, &entry) && entry &&
           entry->desc.id == (handle >> 16);
}

void EditRectRois(DisplayRecord& d)
{
    const int s = d.spectrum;
    if (!RoiListMapped(s)) return;
    const HWND window = d.window;
    gEditRect = EditRoiRectState{};
    gEditRect.display = DisplayTarget(&d);
    gEditRect.list.names = gServer.namedRoisPresent != 0;
    const INT_PTR result = DialogBoxParamA(gFrame.instance, gEditRect.list.names ? "EDITROIRECTDLGN" : "EDITROIRECTDLG",
                                           gFrame.frame, EditRoiRectDlgProc, 0);
    gEditRect.display = DisplayTarget();
    // Projections of ROIs that are gone close (the edited display may be one of them).
    const int32_t count = RectRoiCount(s);
    CloseProjections([&](const DisplayRecord& w) {
        return w.spectrum == s && w.derivedParam >= count && w.derivedParam < 0x10000;
    });
    DisplayRecord* alive = RecordOfWindow(window);
    if (alive && result != 0 && result != -1) SelectNextRoi(*alive, 0);
}

void EditShapedRois(DisplayRecord& d)
{
    const int s = d.spectrum;
    const HWND window = d.window;
    char title[kTitleBytes + 1] = {};
    std::snprintf(title, sizeof title, "%.*s", kTitleBytes, d.title);
    // The limits of the display's channel area: smallest x, largest y, largest x, smallest y.
    const ProiRect limits{0, d.full.yLast, d.full.xLast, 0};
    const int32_t selected = d.selectedShapeRoi >= 0x10000 ? d.selectedShapeRoi : -1;
    RoiNames* names = gServer.namedRoisPresent && gServer.roiNameBytes[s] >= sizeof(RoiNames)
                          ? static_cast<RoiNames*>(gServer.roiNameViews[s])
                          : nullptr;
    int result = -1;
    if (names && gFrame.proi.EditProiN)
        result = gFrame.proi.EditProiN(gFrame.frame, s, title, selected, &limits, names->name + kMaxRois);
    else if (gFrame.proi.EditProi)
        result = gFrame.proi.EditProi(gFrame.frame, s, title, selected, &limits);
    else
        return;
    gServer.settings[s].proicount = static_cast<uint32_t>(std::max(gFrame.proi.GetRoiCnt(s), 0));
    CloseProjections([&](const DisplayRecord& w) {
        const int32_t p = w.derivedParam;
        return p >= 0x10000 && (p >> 16) / 100 - 1 == s && !ShapedRoiExists(p);
    });
    SettingData published = gServer.settings[s];
    KORV_ROVUD(StoreExtSettingData, &published, s);
    if (DisplayRecord* alive = RecordOfWindow(window)) {
        alive->selectedShapeRoi = result >= 0x10000 ? result : -1;
        SelectNextRoi(*alive, 0);
    }
}

} // namespace

void EditRectOrShapedRois(DisplayRecord& d)
{
    if (!IsSpectrum(d.spectrum)) return;
    const bool rectSelected = d.selectedShapeRoi >= 0 && d.selectedShapeRoi < 0x10000;
    const bool noneSelected = d.selectedShapeRoi < 0;
    if (rectSelected || !ProiLoaded()) {
        EditRectRois(d);
        return;
    }
    if (!noneSelected) {
        EditShapedRois(d);
        return;
    }
    // The question's loop handles the server's notices too: the display is found again after it.
    const DisplayTarget target(&d);
    const bool shaped =
        ShowFrameMessage("Create or edit a polygonal ROI?", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES;
    DisplayRecord* alive = target.Record();
    if (!alive) return;
    if (shaped)
        EditShapedRois(*alive);
    else
        EditRectRois(*alive);
}
