// Region > Edit... on a single view: the rectangular-ROI list dialogs. The list box is the
// working copy; OK writes it back into the spectrum's lists (RoiEdit.h), publishes the setting
// and tells the server with WM_COMMAND 199 when the active ROI changed.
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
#include "ServerData.h"

namespace {

using namespace RoiEditList;
using RoiLines = RoiEditList::Lines<RoiEditLine, ParseRoiEditLine, FormatRoiEditLine>;

constexpr UINT kServerActiveRoiChanged = 199;

struct EditRoiState {
    DisplayTarget display;
    RoiLines list;        // names: the "N" templates
    bool ordered = false; // "EDITROIDLG1": the list keeps the ROI numbers
    int32_t openMin = 0;  // the active ROI when the dialog opened: OK tells the server of a change
    int32_t openMax = 0;
};
EditRoiState gEditRoi;

// Every command of the dialog runs with its display present (EditRoiDialog ends it otherwise).
DisplayRecord& Display()
{
    return *gEditRoi.display.Record();
}

int Spectrum()
{
    return Display().spectrum;
}

// The line's values in the "Selected ROI" edits, its number (index + 1) beside them.
void ShowLine(HWND dialog, int index)
{
    RoiEditLine line;
    if (!gEditRoi.list.At(dialog, index, &line)) return;
    const int64_t range = gServer.settings[Spectrum()].range;
    SetNumber(dialog, IDC_ROIEDIT_FIRST, line.first);
    SetNumber(dialog, IDC_ROIEDIT_LAST, static_cast<int>(std::min<int64_t>(line.last, range - 1)));
    ShowPeakAndName(dialog, "%lg", line.peak, gEditRoi.list.names, line.name);
    SetNumber(dialog, IDC_ROIEDIT_NUMBER, index + 1);
}

// The edits as a line; false when they do not make a range. An end beyond the spectrum is cut
// and the edit shows the cut value.
bool LineFromEdits(HWND dialog, RoiEditLine* line)
{
    bool cut = false;
    const std::string first = ItemText(dialog, IDC_ROIEDIT_FIRST), last = ItemText(dialog, IDC_ROIEDIT_LAST),
                      peak = ItemText(dialog, IDC_ROIEDIT_PEAK);
    line->peak = 0;
    if (!EditsTaken(dialog, RoiEditFields())) return false;
    if (!ReadRoiEditRange(Spectrum(), first.c_str(), last.c_str(), peak.c_str(), line, &cut)) {
        if (cut) SetNumber(dialog, IDC_ROIEDIT_LAST, static_cast<int>(gServer.settings[Spectrum()].range) - 1);
        RefuseEmptyRoi(dialog, kEmptyRoiRange);
        return false;
    }
    if (cut) SetNumber(dialog, IDC_ROIEDIT_LAST, line->last);
    if (gEditRoi.list.names) line->name = NameFromEdit(dialog);
    return true;
}

// "Add": a line of the same range is replaced, the new line appended (sorted into place in
// "EDITROIDLG"), selected and numbered.
void AddLine(HWND dialog)
{
    RoiEditLine line;
    if (!LineFromEdits(dialog, &line) || gEditRoi.list.Full(dialog)) return;
    for (int i = 0; i < LineCount(dialog); ++i) {
        RoiEditLine old;
        if (gEditRoi.list.At(dialog, i, &old) && old.first == line.first && old.last == line.last) {
            gEditRoi.list.UncountPeak(old);
            SendMessageA(List(dialog), LB_DELETESTRING, i, 0);
            break;
        }
    }
    const std::string text = gEditRoi.list.Text(line);
    const LRESULT added = SendMessageA(List(dialog), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (!gEditRoi.list.Listed(added, line)) return;
    const LRESULT at = SendMessageA(List(dialog), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(text.c_str()));
    if (at != LB_ERR) SelectLine(dialog, static_cast<int>(at));
}

// "Modify": the sorted list removes the selected line and adds the edits; the ordered list
// replaces the line of the number shown, in place.
void ModifyLine(HWND dialog)
{
    if (!gEditRoi.ordered) {
        const int sel = Selection(dialog);
        RoiEditLine old;
        if (sel >= 0 && gEditRoi.list.At(dialog, sel, &old)) {
            gEditRoi.list.UncountPeak(old);
            SendMessageA(List(dialog), LB_DELETESTRING, sel, 0);
        }
        AddLine(dialog);
        return;
    }
    gEditRoi.list.ModifyNumbered(dialog, LineFromEdits);
}

// OK, "Save as" (and "Delete" with nothing selected): the list becomes the spectrum's ROIs.
// False, with nothing written, when Min or Max holds no channel (named and selected).
bool WriteBack(HWND dialog)
{
    if (!EditsTaken(dialog, RoiWindowFields())) return false;
    DisplayRecord& d = Display();
    const int s = d.spectrum;
    const std::vector<RoiEditLine> lines = gEditRoi.list.All(dialog);
    const int sel = Selection(dialog);
    d.selectedRoi = sel < 0 || sel >= static_cast<int>(lines.size()) ? 0 : sel;
    WriteRoiEditLines(s, lines, gEditRoi.list.names, ItemText(dialog, IDC_ROIEDIT_MIN).c_str(),
                      ItemText(dialog, IDC_ROIEDIT_MAX).c_str());
    if (lines.empty()) d.selectedRoi = d.selectedShapeRoi = -1;
    SeamPublishSetting(s);
    KORV_ROVUD0(NewData);
    return true;
}

// OK: the server hears of an active ROI that differs from the one at opening, also when a
// "Save as" before wrote it already.
void TellServerOfActiveRoi()
{
    const int s = Spectrum();
    const SettingData& set = gServer.settings[s];
    if ((set.roimin != gEditRoi.openMin || set.roimax != gEditRoi.openMax) && gFrame.server && IsWindow(gFrame.server))
        PostMessageA(gFrame.server, WM_COMMAND, kServerActiveRoiChanged, s);
}

void InitDialog(HWND dialog)
{
    const DisplayRecord& d = Display();
    char caption[120];
    std::snprintf(caption, sizeof caption, "Rectangular Regions of Interest of %.*s", kTitleBytes, d.title);
    SetWindowTextA(dialog, caption);
    // The filling may tell of a full list box: nothing of the record is read after it.
    const int s = d.spectrum;
    const int32_t selectedRoi = d.selectedRoi;
    // First and last (seven places each, right-aligned), the peak and the name, under the
    // titles that the template places over these stops (dialog units).
    int tabs[] = {4, 34, 64, 104};
    SendMessageA(List(dialog), LB_SETTABSTOPS, 4, reinterpret_cast<LPARAM>(tabs));
    const std::vector<RoiEditLine> lines = ReadRoiEditLines(s, gEditRoi.list.names);
    gEditRoi.list.Fill(dialog, lines);
    const SettingData& set = gServer.settings[s];
    gEditRoi.openMin = set.roimin;
    gEditRoi.openMax = set.roimax;
    SetNumber(dialog, IDC_ROIEDIT_MIN, set.roimin);
    SetNumber(dialog, IDC_ROIEDIT_MAX, set.roimax - 1);
    const int selected = std::min<int>(selectedRoi, static_cast<int>(lines.size()) - 1);
    if (selected < 0) return;
    const RoiEditLine& line = lines[static_cast<size_t>(selected)];
    SetNumber(dialog, IDC_ROIEDIT_FIRST, line.first);
    SetNumber(dialog, IDC_ROIEDIT_LAST, line.last);
    ShowPeakAndName(dialog, "%lg", line.peak, gEditRoi.list.names, line.name);
    // The sorted list finds the selected ROI's line by adding it again.
    if (gEditRoi.ordered) SelectLine(dialog, selected);
    else PostMessageA(dialog, WM_COMMAND, IDC_ROIEDIT_ADD, 0);
}

INT_PTR EditRoiDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        InitDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        if (EndedForClosedDisplay(dialog, gEditRoi.display)) return TRUE;
        switch (LOWORD(wParam)) {
        case IDC_ROIEDIT_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                const int sel = Selection(dialog);
                if (sel >= 0) ShowLine(dialog, sel);
            }
            return TRUE;
        case IDC_ROIEDIT_ADD: AddLine(dialog); return TRUE;
        case IDC_ROIEDIT_MODIFY: ModifyLine(dialog); return TRUE;
        case IDC_ROIEDIT_DELETE:
            // With nothing selected "Delete" ends the dialog as OK does.
            if (!gEditRoi.list.DeleteSelected(dialog) && WriteBack(dialog)) {
                TellServerOfActiveRoi();
                EndDialog(dialog, IDC_ROIEDIT_DELETE);
            }
            return TRUE;
        case IDC_ROIEDIT_CLEAR: gEditRoi.list.Clear(dialog); return TRUE;
        case IDC_ROIEDIT_ACTIVE:
            SetDlgItemTextA(dialog, IDC_ROIEDIT_MIN, ItemText(dialog, IDC_ROIEDIT_FIRST).c_str());
            SetDlgItemTextA(dialog, IDC_ROIEDIT_MAX, ItemText(dialog, IDC_ROIEDIT_LAST).c_str());
            return TRUE;
        case IDC_ROIEDIT_SAVEAS:
            // The ROIs written back, then as a control file; the dialog stays open.
            if (WriteBack(dialog)) SaveRoiCtl(Display());
            return TRUE;
        case IDOK:
            if (!WriteBack(dialog)) return TRUE;
            TellServerOfActiveRoi();
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    default:
        return FALSE;
    }
}

// True when an open display shows a spectrum that carries a condition (the high half of its
// active word).
bool AnyConditionShown()
{
    bool found = false;
    ForEachWindowRecord([&](DisplayRecord& w) {
        if (IsSpectrum(w.spectrum) && (gServer.settings[w.spectrum].active >> 16) != 0)
            found = true;
    });
    return found;
}

} // namespace

INT_PTR CALLBACK EditRoiDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) gEditRoi.ordered = false;
    return EditRoiDialog(dialog, msg, wParam, lParam);
}

INT_PTR CALLBACK EditRoiDlg1Proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) gEditRoi.ordered = true;
    return EditRoiDialog(dialog, msg, wParam, lParam);
}

void EditRoisCommand(UINT, LPARAM, DisplayRecord* active)
{
    if (!active || !IsSpectrum(active->spectrum)) return;
    DisplayRecord& d = *active;
    if (d.viewKind != ViewSingle || d.derivedKind != DerivedKind::Plain) {
        EditRectOrShapedRois(d);
        return;
    }
    if (!RoiListMapped(d.spectrum)) return;
    gEditRoi = EditRoiState{};
    gEditRoi.display = DisplayTarget(&d);
    gEditRoi.list.names = gServer.namedRoisPresent != 0;
    const bool ordered = AnyConditionShown();
    const bool names = gEditRoi.list.names;
    const char* name = ordered ? (names ? "EDITROIDLG1N" : "EDITROIDLG1") : (names ? "EDITROIDLGN" : "EDITROIDLG");
    const INT_PTR result = DialogBoxParamA(gFrame.instance, name, gFrame.frame, ordered ? EditRoiDlg1Proc : EditRoiDlgProc, 0);
    DisplayRecord* alive = gEditRoi.display.Record();
    gEditRoi.display = DisplayTarget();
    if (alive && result != 0 && result != -1) SelectNextRoi(*alive, 0);
}
