// Region > Edit... on a single view: the rectangular-ROI list dialogs. The list box is the
// working copy; OK writes it back into the spectrum's lists (RoiEdit.h), publishes the setting
// and tells the server with WM_COMMAND 199 when the active ROI changed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "AnalysisSeam.h"
#include "DisplayWindows.h"
#include "FileCommands.h"
#include "Frame.h"
#include "FrameCommands.h"
#include "FrameLibraries.h"
#include "RoiEdit.h"
#include "RoiEditIds.h"
#include "RoiList.h"
#include "ServerData.h"

namespace {

constexpr UINT kServerActiveRoiChanged = 199;

struct EditRoiState {
    DisplayRecord* display = nullptr;
    int peaks = 0;        // listed ROIs whose peak value is not 0
    bool names = false;   // the "N" templates
    bool ordered = false; // "EDITROIDLG1": the list keeps the ROI numbers
    int32_t openMin = 0;  // the active ROI when the dialog opened: OK tells the server of a change
    int32_t openMax = 0;
};
EditRoiState gEditRoi;

std::string ItemText(HWND dialog, int id)
{
    char text[64] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

void SetNumber(HWND dialog, int id, int value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%d", value);
    SetDlgItemTextA(dialog, id, text);
}

HWND List(HWND dialog)
{
    return GetDlgItem(dialog, IDC_ROIEDIT_LIST);
}

int LineCount(HWND dialog)
{
    return static_cast<int>(SendMessageA(List(dialog), LB_GETCOUNT, 0, 0));
}

bool LineAt(HWND dialog, int index, RoiEditLine* line)
{
    const LRESULT length = SendMessageA(List(dialog), LB_GETTEXTLEN, index, 0);
    if (length == LB_ERR) return false;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(List(dialog), LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return ParseRoiEditLine(text, gEditRoi.names, line);
}

void Inform(const char* text)
{
    ShowFrameMessage(text, MB_OK | MB_ICONINFORMATION);
}

void CountPeak(const RoiEditLine& line)
{
    if (line.peak == 0) return;
    if (++gEditRoi.peaks > kRoiEditPeakLimit) Inform("Only 16 peaks are usable for a calibration!");
}

void UncountPeak(const RoiEditLine& line)
{
    if (line.peak != 0 && gEditRoi.peaks > 0) --gEditRoi.peaks;
}

int Spectrum()
{
    return gEditRoi.display ? gEditRoi.display->spectrum : -1;
}

// The line's values in the "Selected ROI" edits, its number (index + 1) beside them.
void ShowLine(HWND dialog, int index)
{
    RoiEditLine line;
    if (!LineAt(dialog, index, &line)) return;
    const int64_t range = gServer.settings[Spectrum()].range;
    SetNumber(dialog, IDC_ROIEDIT_FIRST, line.first);
    SetNumber(dialog, IDC_ROIEDIT_LAST, static_cast<int>(std::min<int64_t>(line.last, range - 1)));
    char peak[40];
    std::snprintf(peak, sizeof peak, "%lg", line.peak);
    SetDlgItemTextA(dialog, IDC_ROIEDIT_PEAK, peak);
    if (gEditRoi.names) SetDlgItemTextA(dialog, IDC_ROIEDIT_NAME, line.name.c_str());
    SetNumber(dialog, IDC_ROIEDIT_NUMBER, index + 1);
}

void SelectLine(HWND dialog, int index)
{
    SendMessageA(List(dialog), LB_SETCURSEL, index, 0);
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
    if (!ReadRoiEditRange(Spectrum(), first.c_str(), last.c_str(), peak.c_str(), line, &cut)) {
        if (cut) SetNumber(dialog, IDC_ROIEDIT_LAST, static_cast<int>(gServer.settings[Spectrum()].range) - 1);
        return false;
    }
    if (cut) SetNumber(dialog, IDC_ROIEDIT_LAST, line->last);
    if (gEditRoi.names) {
        char name[kRoiEditNameChars + 1] = {};
        GetDlgItemTextA(dialog, IDC_ROIEDIT_NAME, name, sizeof name);
        line->name = name;
    }
    return true;
}

// "Add": a line of the same range is replaced, the new line appended (sorted into place in
// "EDITROIDLG"), selected and numbered.
void AddLine(HWND dialog)
{
    RoiEditLine line;
    if (!LineFromEdits(dialog, &line)) return;
    if (LineCount(dialog) >= kMaxRois) {
        Inform("No more ROIs possible!");
        return;
    }
    for (int i = 0; i < LineCount(dialog); ++i) {
        RoiEditLine old;
        if (LineAt(dialog, i, &old) && old.first == line.first && old.last == line.last) {
            UncountPeak(old);
            SendMessageA(List(dialog), LB_DELETESTRING, i, 0);
            break;
        }
    }
    const std::string text = FormatRoiEditLine(line, gEditRoi.names);
    const LRESULT added = SendMessageA(List(dialog), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (added == LB_ERR || added == LB_ERRSPACE) {
        Inform("Not all ROIs displayed!");
        return;
    }
    CountPeak(line);
    const LRESULT at = SendMessageA(List(dialog), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(text.c_str()));
    if (at != LB_ERR) SelectLine(dialog, static_cast<int>(at));
}

// "Modify": the sorted list removes the selected line and adds the edits; the ordered list
// replaces the line of the number shown, in place.
void ModifyLine(HWND dialog)
{
    if (!gEditRoi.ordered) {
        const LRESULT sel = SendMessageA(List(dialog), LB_GETCURSEL, 0, 0);
        RoiEditLine old;
        if (sel != LB_ERR && LineAt(dialog, static_cast<int>(sel), &old)) {
            UncountPeak(old);
            SendMessageA(List(dialog), LB_DELETESTRING, sel, 0);
        }
        AddLine(dialog);
        return;
    }
    int number = 0;
    if (std::sscanf(ItemText(dialog, IDC_ROIEDIT_NUMBER).c_str(), "%d", &number) != 1) return;
    const int index = number - 1;
    RoiEditLine line;
    if (index < 0 || index >= LineCount(dialog) || !LineFromEdits(dialog, &line)) return;
    const std::string text = FormatRoiEditLine(line, gEditRoi.names);
    SendMessageA(List(dialog), LB_DELETESTRING, index, 0);
    SendMessageA(List(dialog), LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text.c_str()));
    SelectLine(dialog, index);
}

// OK, "Save as" (and "Delete" with nothing selected): the list becomes the spectrum's ROIs.
void WriteBack(HWND dialog)
{
    DisplayRecord& d = *gEditRoi.display;
    const int s = d.spectrum;
    std::vector<RoiEditLine> lines;
    for (int i = 0; i < LineCount(dialog) && i < kMaxRois; ++i) {
        RoiEditLine line;
        if (LineAt(dialog, i, &line)) lines.push_back(line);
    }
    const LRESULT sel = SendMessageA(List(dialog), LB_GETCURSEL, 0, 0);
    d.selectedRoi = sel == LB_ERR || sel >= static_cast<LRESULT>(lines.size()) ? 0 : static_cast<int32_t>(sel);
    WriteRoiEditLines(s, lines, gEditRoi.names, ItemText(dialog, IDC_ROIEDIT_MIN).c_str(),
                      ItemText(dialog, IDC_ROIEDIT_MAX).c_str());
    if (lines.empty()) d.selectedRoi = d.selectedShapeRoi = -1;
    SeamPublishSetting(s);
    KORV_ROVUD0(NewData);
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
    DisplayRecord& d = *gEditRoi.display;
    gEditRoi.peaks = 0;
    char caption[120];
    std::snprintf(caption, sizeof caption, "Rectangular Regions of Interest of %.*s", kTitleBytes, d.title);
    SetWindowTextA(dialog, caption);
    int tabs[] = {5, 20, 50, 70};
    SendMessageA(List(dialog), LB_SETTABSTOPS, 4, reinterpret_cast<LPARAM>(tabs));
    const std::vector<RoiEditLine> lines = ReadRoiEditLines(d.spectrum, gEditRoi.names);
    for (const RoiEditLine& line : lines) {
        const std::string text = FormatRoiEditLine(line, gEditRoi.names);
        const LRESULT added = SendMessageA(List(dialog), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (added == LB_ERR || added == LB_ERRSPACE) {
            Inform("Not all ROIs displayed!");
            break;
        }
        if (line.peak != 0) ++gEditRoi.peaks;
    }
    const SettingData& set = gServer.settings[d.spectrum];
    gEditRoi.openMin = set.roimin;
    gEditRoi.openMax = set.roimax;
    SetNumber(dialog, IDC_ROIEDIT_MIN, set.roimin);
    SetNumber(dialog, IDC_ROIEDIT_MAX, set.roimax - 1);
    const int selected = std::min<int>(d.selectedRoi, static_cast<int>(lines.size()) - 1);
    if (selected < 0) return;
    const RoiEditLine& line = lines[static_cast<size_t>(selected)];
    SetNumber(dialog, IDC_ROIEDIT_FIRST, line.first);
    SetNumber(dialog, IDC_ROIEDIT_LAST, line.last);
    char peak[40];
    std::snprintf(peak, sizeof peak, "%lg", line.peak);
    SetDlgItemTextA(dialog, IDC_ROIEDIT_PEAK, peak);
    if (gEditRoi.names) SetDlgItemTextA(dialog, IDC_ROIEDIT_NAME, line.name.c_str());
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
        switch (LOWORD(wParam)) {
        case IDC_ROIEDIT_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                const LRESULT sel = SendMessageA(List(dialog), LB_GETCURSEL, 0, 0);
                if (sel != LB_ERR) ShowLine(dialog, static_cast<int>(sel));
            }
            return TRUE;
        case IDC_ROIEDIT_ADD: AddLine(dialog); return TRUE;
        case IDC_ROIEDIT_MODIFY: ModifyLine(dialog); return TRUE;
        case IDC_ROIEDIT_DELETE: {
            const LRESULT sel = SendMessageA(List(dialog), LB_GETCURSEL, 0, 0);
            if (sel == LB_ERR) {
                WriteBack(dialog);
                TellServerOfActiveRoi();
                EndDialog(dialog, IDC_ROIEDIT_DELETE);
                return TRUE;
            }
            RoiEditLine old;
            if (LineAt(dialog, static_cast<int>(sel), &old)) UncountPeak(old);
            SendMessageA(List(dialog), LB_DELETESTRING, sel, 0);
            return TRUE;
        }
        case IDC_ROIEDIT_CLEAR:
            SendMessageA(List(dialog), LB_RESETCONTENT, 0, 0);
            gEditRoi.peaks = 0;
            return TRUE;
        case IDC_ROIEDIT_ACTIVE:
            SetDlgItemTextA(dialog, IDC_ROIEDIT_MIN, ItemText(dialog, IDC_ROIEDIT_FIRST).c_str());
            SetDlgItemTextA(dialog, IDC_ROIEDIT_MAX, ItemText(dialog, IDC_ROIEDIT_LAST).c_str());
            return TRUE;
        case IDC_ROIEDIT_SAVEAS:
            // The ROIs written back, then as a control file; the dialog stays open.
            WriteBack(dialog);
            SaveRoiCtl(*gEditRoi.display);
            return TRUE;
        case IDOK:
            WriteBack(dialog);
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
        if (w.spectrum >= 0 && w.spectrum < kMaxSpectra && (gServer.settings[w.spectrum].active >> 16) != 0)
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
    if (!active || active->spectrum < 0 || active->spectrum >= kMaxSpectra) return;
    DisplayRecord& d = *active;
    if (d.viewKind != ViewSingle || d.derivedKind != DerivedKind::Plain) {
        EditRectOrShapedRois(d);
        return;
    }
    if (!RoiListMapped(d.spectrum)) return;
    gEditRoi = EditRoiState{};
    gEditRoi.display = &d;
    gEditRoi.names = gServer.namedRoisPresent != 0;
    const bool ordered = AnyConditionShown();
    const char* name = ordered ? (gEditRoi.names ? "EDITROIDLG1N" : "EDITROIDLG1")
                               : (gEditRoi.names ? "EDITROIDLGN" : "EDITROIDLG");
    const INT_PTR result = DialogBoxParamA(gFrame.instance, name, gFrame.frame, ordered ? EditRoiDlg1Proc : EditRoiDlgProc, 0);
    gEditRoi.display = nullptr;
    if (result != 0 && result != -1) SelectNextRoi(d, 0);
}
