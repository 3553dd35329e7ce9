// Region > Edit... on a two-parameter or derived display: the rectangle dialog
// ("EDITROIRECTDLG", "EDITROIRECTDLGN"), whose lines are the ROIs split into rows and columns,
// or the ROI library's own editor of shaped ROIs. The list box is the working copy; OK and
// "Save as" write it back into the spectrum's lists (RoiEdit.h) and publish the setting.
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
#include "RoiShapes.h"
#include "ServerData.h"

namespace {

// Lets the user edit a spectrum's regions either as text lines in a list box or in the ROI
// library's shape editor. The entry point at the end picks the editor from the selected shape and,
// if nothing is selected, from a question. For rectangles, the state is filled before the modal
// dialog starts; each command then parses lines out of the list box or formats the edits into it,
// and a write-back replaces the spectrum's ROIs. After either editor, projections of vanished ROIs
// are closed, so the display's record is looked up again by its window before it is used.
struct EditRoiRectState {
    // Set only while the modal dialog runs; the helpers below dereference it without a check.
    DisplayRecord* display = nullptr;
    int peaks = 0;      // listed ROIs whose peak value is not 0
    bool names = false; // the "N" template
};
// One instance serves the dialog procedure and its helpers, so only one rectangle dialog can be
// open at a time.
EditRoiRectState gEditRect;

std::string ItemText(HWND dialog, int id)
{
    char text[64] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

void SetNumber(HWND dialog, int id, int64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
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

int Selection(HWND dialog)
{
    const LRESULT sel = SendMessageA(List(dialog), LB_GETCURSEL, 0, 0);
    // Turns LB_ERR into -1, so callers can test for a negative index.
    return sel == LB_ERR ? -1 : static_cast<int>(sel);
}

bool LineAt(HWND dialog, int index, RoiRectEditLine* line)
{
    const LRESULT length = SendMessageA(List(dialog), LB_GETTEXTLEN, index, 0);
    if (length == LB_ERR) return false;
    // One byte more than the reported length, because LB_GETTEXT also writes the terminating null;
    // the resize below drops it again.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(List(dialog), LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return ParseRoiRectLine(text, gEditRect.names, line);
}

int Spectrum()
{
    return gEditRect.display->spectrum;
}

void Inform(const char* text)
{
    ShowFrameMessage(text, MB_OK | MB_ICONINFORMATION);
}

void CountPeak(const RoiRectEditLine& line)
{
    if (line.peak == 0) return;
    // The 17th line with a peak brings the message, but the line stays in the list and is counted.
    if (++gEditRect.peaks > kRoiEditPeakLimit) Inform("Only 16 peaks are usable for a calibration!");
}

void UncountPeak(const RoiRectEditLine& line)
{
    if (line.peak != 0 && gEditRect.peaks > 0) --gEditRect.peaks;
}

void SelectLine(HWND dialog, int index)
{
    SendMessageA(List(dialog), LB_SETCURSEL, index, 0);
    // The number shown is one-based: index 0 appears as 1. ModifyLine reads it back and subtracts
    // 1.
    SetNumber(dialog, IDC_ROIEDIT_NUMBER, index + 1);
}

// The line's rectangle in the "Selected ROI" edits: x2 at most the last column, y2 at most the
// last row.
void ShowLine(HWND dialog, const RoiRectEditLine& line, const char* peakFormat)
{
    const RoiRectGeometry g = RoiRectGeometryOf(Spectrum());
    SetNumber(dialog, IDC_ROIEDIT_FIRST, line.x1);
    // With 256 columns, an x2 of 300 is shown as 255; only the edit is limited, the list line
    // keeps its value.
    SetNumber(dialog, IDC_ROIEDIT_LAST, std::min<int64_t>(line.x2, g.xsize - 1));
    SetNumber(dialog, IDC_ROIEDIT_Y1, line.y1);
    SetNumber(dialog, IDC_ROIEDIT_Y2, std::min<int64_t>(line.y2, g.rows - 1));
    char peak[40];
    std::snprintf(peak, sizeof peak, peakFormat, line.peak);
    SetDlgItemTextA(dialog, IDC_ROIEDIT_PEAK, peak);
    if (gEditRect.names) SetDlgItemTextA(dialog, IDC_ROIEDIT_NAME, line.name.c_str());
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
    const bool ok = ReadRoiRectRange(Spectrum(), x1.c_str(), x2.c_str(), y1.c_str(), y2.c_str(), peak.c_str(), line, &cut);
    // Done before the result is tested, so the edit shows the last column even when the rectangle
    // is then refused.
    if (cut) SetNumber(dialog, IDC_ROIEDIT_LAST, RoiRectGeometryOf(Spectrum()).xsize - 1);
    if (!ok) return false;
    if (gEditRect.names) {
        // Room for 20 characters and the null; GetDlgItemTextA cuts a longer name.
        char name[kRoiEditNameChars + 1] = {};
        GetDlgItemTextA(dialog, IDC_ROIEDIT_NAME, name, sizeof name);
        line->name = name;
    }
    return true;
}

// "Add": a line of the same rectangle is replaced in place, otherwise the line is appended.
void AddLine(HWND dialog)
{
    RoiRectEditLine line;
    if (!LineFromEdits(dialog, &line)) return;
    if (LineCount(dialog) >= kMaxRois) {
        Inform("No more ROIs possible!");
        return;
    }
    const std::string text = FormatRoiRectLine(line, gEditRect.names);
    int at = -1;
    // Stops at the first line with the same four corners; peak and name are not compared, so
    // adding the same rectangle again updates them.
    for (int i = 0; i < LineCount(dialog) && at < 0; ++i) {
        RoiRectEditLine old;
        if (LineAt(dialog, i, &old) && old.x1 == line.x1 && old.x2 == line.x2 && old.y1 == line.y1 &&
            old.y2 == line.y2) {
            UncountPeak(old);
            SendMessageA(List(dialog), LB_DELETESTRING, i, 0);
            // Inserted at the index just freed, so the other lines keep their ROI numbers.
            at = static_cast<int>(SendMessageA(List(dialog), LB_INSERTSTRING, i, reinterpret_cast<LPARAM>(text.c_str())));
        }
    }
    if (at < 0) at = static_cast<int>(SendMessageA(List(dialog), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    if (at == LB_ERR || at == LB_ERRSPACE) {
        Inform("Not all ROIs displayed!");
        return;
    }
    // Counted only once the line is in the list; a replaced line was uncounted above, so replacing
    // one peak with another leaves the count as it was.
    CountPeak(line);
    SelectLine(dialog, at);
}

// "Modify": the line of the number shown is replaced in place.
void ModifyLine(HWND dialog)
{
    int number = 0;
    if (std::sscanf(ItemText(dialog, IDC_ROIEDIT_NUMBER).c_str(), "%d", &number) != 1) return;
    // Number 3 means index 2. The line is chosen by the number edit, not by the list box
    // selection.
    const int index = number - 1;
    RoiRectEditLine line;
    // The index is checked first, so a number outside the list leaves the edits untouched.
    if (index < 0 || index >= LineCount(dialog) || !LineFromEdits(dialog, &line)) return;
    const std::string text = FormatRoiRectLine(line, gEditRect.names);
    SendMessageA(List(dialog), LB_DELETESTRING, index, 0);
    SendMessageA(List(dialog), LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text.c_str()));
    SelectLine(dialog, index);
}

// OK, "Save as" and "Delete" with nothing selected: the list becomes the spectrum's ROIs; a
// selected rectangle becomes the display's region.
void WriteBack(HWND dialog)
{
    DisplayRecord& d = *gEditRect.display;
    const int s = d.spectrum;
    std::vector<RoiRectEditLine> lines;
    for (int i = 0; i < LineCount(dialog) && i < kMaxRois; ++i) {
        RoiRectEditLine line;
        // A line that does not parse is left out, and the lines after it move down by one ROI
        // number.
        if (LineAt(dialog, i, &line)) lines.push_back(line);
    }
    const int sel = Selection(dialog);
    if (sel >= 0 && sel < static_cast<int>(lines.size())) {
        const RoiRectEditLine& r = lines[static_cast<size_t>(sel)];
        // The order is x1, y1, x2, y2, while the line's own fields are compared and shown as x1,
        // x2, y1, y2.
        d.rubberChannels[0] = r.x1;
        d.rubberChannels[1] = r.y1;
        d.rubberChannels[2] = r.x2;
        d.rubberChannels[3] = r.y2;
        // Only a map view has its pixel region derived from the channels, which therefore must be
        // stored first.
        if (d.viewKind == ViewMap) {
            RoiToPixels(d);
            d.rubberFlags |= 2;
        }
    }
    // With no selection, or one beyond the collected lines, ROI 0 becomes the selected one.
    d.selectedRoi = sel < 0 || sel >= static_cast<int>(lines.size()) ? 0 : sel;
    // The count passed is the one from before the write, since it is read while the old ROIs are
    // still in place.
    WriteRoiRectLines(s, lines, gEditRect.names, RectRoiCount(s));
    // Published after the lists are written, so that the setting goes out with the new ROIs in
    // place.
    SeamPublishSetting(s);
    KORV_ROVUD0(NewData);
}

void InitDialog(HWND dialog)
{
    DisplayRecord& d = *gEditRect.display;
    // The peaks are counted directly in the loop below, not through CountPeak, so opening a long
    // list does not bring up the calibration message.
    gEditRect.peaks = 0;
    char caption[140];
    std::snprintf(caption, sizeof caption, "Edit rectangular Regions of Interest of %.*s", kTitleBytes, d.title);
    SetWindowTextA(dialog, caption);
    int tabs[] = {5, 20, 50, 70, 95, 110};
    SendMessageA(List(dialog), LB_SETTABSTOPS, 6, reinterpret_cast<LPARAM>(tabs));
    const std::vector<RoiRectEditLine> lines = ReadRoiRectLines(d.spectrum, gEditRect.names);
    int listed = 0;
    for (const RoiRectEditLine& line : lines) {
        const std::string text = FormatRoiRectLine(line, gEditRect.names);
        const LRESULT added = SendMessageA(List(dialog), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (added == LB_ERR || added == LB_ERRSPACE) {
            Inform("Not all ROIs displayed!");
            break;
        }
        ++listed;
        if (line.peak != 0) ++gEditRect.peaks;
    }
    // Limited to the lines that really reached the list box: with 3 listed and ROI 5 selected,
    // index 2 is taken. An empty list gives -1 and leaves the edits unfilled.
    const int selected = std::min(d.selectedRoi, listed - 1);
    if (selected < 0) return;
    ShowLine(dialog, lines[static_cast<size_t>(selected)], "%lg");
    SelectLine(dialog, selected);
}

} // namespace

// Every command that writes back also ends the dialog, so Cancel leaves the spectrum's ROIs as
// they were at opening. The end codes matter to EditRectRois: 0 means cancelled, and the others
// let it select a ROI afterwards.
INT_PTR CALLBACK EditRoiRectDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        InitDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_ROIEDIT_LIST:
            // Other list box notifications are taken as handled without any action.
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                const int sel = Selection(dialog);
                RoiRectEditLine line;
                if (sel >= 0 && LineAt(dialog, sel, &line)) {
                    ShowLine(dialog, line, "%g");
                    SetNumber(dialog, IDC_ROIEDIT_NUMBER, sel + 1);
                }
            }
            return TRUE;
        case IDC_ROIEDIT_ADD: AddLine(dialog); return TRUE;
        case IDC_ROIEDIT_MODIFY: ModifyLine(dialog); return TRUE;
        case IDC_ROIEDIT_DELETE: {
            const int sel = Selection(dialog);
            // With nothing selected, Delete stores the list as it stands and closes. After Clear,
            // this empties the spectrum's ROIs.
            if (sel < 0) {
                WriteBack(dialog);
                EndDialog(dialog, IDC_ROIEDIT_DELETE);
                return TRUE;
            }
            RoiRectEditLine old;
            // The line must be read before it is deleted, or its peak would stay in the count.
            if (LineAt(dialog, sel, &old)) UncountPeak(old);
            SendMessageA(List(dialog), LB_DELETESTRING, sel, 0);
            return TRUE;
        }
        case IDC_ROIEDIT_CLEAR:
            // Empties the working copy only; the spectrum keeps its ROIs until a write-back.
            SendMessageA(List(dialog), LB_RESETCONTENT, 0, 0);
            gEditRect.peaks = 0;
            return TRUE;
        case IDC_ROIEDIT_SAVEAS:
            WriteBack(dialog);
            // The control file is saved after the write-back, so the spectrum's lists already hold
            // the edited ROIs.
            SaveRoiCtl(*gEditRect.display);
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
    // Kept because the record may be gone after CloseProjections, while the window handle can
    // still be looked up.
    const HWND window = d.window;
    gEditRect = EditRoiRectState{};
    gEditRect.display = &d;
    gEditRect.names = gServer.namedRoisPresent != 0;
    const INT_PTR result = DialogBoxParamA(gFrame.instance, gEditRect.names ? "EDITROIRECTDLGN" : "EDITROIRECTDLG",
                                           gFrame.frame, EditRoiRectDlgProc, 0);
    // Cleared at once, so no pointer to the record outlasts the dialog.
    gEditRect.display = nullptr;
    // Projections of ROIs that are gone close (the edited display may be one of them).
    const int32_t count = RectRoiCount(s);
    CloseProjections([&](const DisplayRecord& w) {
        // If 3 rectangles remain, projections of ROI 3 and above close. Parameters from 0x10000 on
        // belong to shaped ROIs and are left alone here.
        return w.spectrum == s && w.derivedParam >= count && w.derivedParam < 0x10000;
    });
    DisplayRecord* alive = RecordOfWindow(window);
    // 0 is Cancel and -1 a dialog that could not be created; neither changed the ROIs.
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
    // A rectangle's number or no selection is passed to the editor as -1.
    const int32_t selected = d.selectedShapeRoi >= 0x10000 ? d.selectedShapeRoi : -1;
    // Names are used only if the mapped view is large enough for the whole RoiNames structure.
    RoiNames* names = gServer.namedRoisPresent && gServer.roiNameBytes[s] >= sizeof(RoiNames)
                          ? static_cast<RoiNames*>(gServer.roiNameViews[s])
                          : nullptr;
    int result = -1;
    // The editor with names is preferred and gets the entries after the first kMaxRois names.
    // Without names, or without that function, the plain editor runs; if that is absent too,
    // nothing has changed and the function returns.
    if (names && gFrame.proi.EditProiN)
        result = gFrame.proi.EditProiN(gFrame.frame, s, title, selected, &limits, names->name + kMaxRois);
    else if (gFrame.proi.EditProi)
        result = gFrame.proi.EditProi(gFrame.frame, s, title, selected, &limits);
    else
        return;
    // A negative count from the library is stored as 0, because the field is unsigned.
    gServer.settings[s].proicount = static_cast<uint32_t>(std::max(gFrame.proi.GetRoiCnt(s), 0));
    CloseProjections([&](const DisplayRecord& w) {
        const int32_t p = w.derivedParam;
        // The id's hundreds give the spectrum plus one: id 305 gives 305 / 100 - 1 = 2. Only
        // projections of this spectrum whose ROI no longer exists are closed.
        return p >= 0x10000 && (p >> 16) / 100 - 1 == s && !ShapedRoiExists(p);
    });
    SettingData published = gServer.settings[s];
    KORV_ROVUD(StoreExtSettingData, &published, s);
    // The edited display may itself have been a projection just closed, so the record is not
    // reached through d any more.
    if (DisplayRecord* alive = RecordOfWindow(window)) {
        // The editor's result becomes the selection only if it is a shaped ROI handle; any lower
        // value clears it.
        alive->selectedShapeRoi = result >= 0x10000 ? result : -1;
        SelectNextRoi(*alive, 0);
    }
}

} // namespace

void EditRectOrShapedRois(DisplayRecord& d)
{
    if (d.spectrum < 0 || d.spectrum >= kMaxSpectra) return;
    // Values from 0 to 0xFFFF are rectangles, larger ones are shaped ROI handles, negative ones
    // mean no selection.
    const bool rectSelected = d.selectedShapeRoi >= 0 && d.selectedShapeRoi < 0x10000;
    const bool noneSelected = d.selectedShapeRoi < 0;
    // The order of the tests keeps the question back unless the library is loaded and nothing is
    // selected. Its default button is No, which leads to the rectangle dialog.
    if (rectSelected || !ProiLoaded() ||
        (noneSelected &&
         ShowFrameMessage("Create or edit a polygonal ROI?", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES)) {
        EditRectRois(d);
        return;
    }
    EditShapedRois(d);
}
