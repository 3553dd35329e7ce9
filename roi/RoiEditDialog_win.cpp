// The ROI edit dialog: moves text between its controls and the editor model, and applies the
// model's edits to the table through the library's own exports.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "DialogItems_win.h"
#include "Messages.h"
#include "ProiGeometry.h"
#include "ProiInternal_win.h"
#include "RoiEditModel.h"
#include "resource.h"

using DialogItems::ItemText;

namespace {

// The order is fixed by the shape codes: ShowEntry selects index shape - 3, so the text for shape
// 4 has to stay at index 1.
constexpr const char* kTypeTexts[] = {"Polygonal (3)", "Circular   (4)", "Annular   (5)", "Pied       (6)"};

// Lives on RunEditor's stack for as long as the modal dialog runs. The dialog procedure gets its
// address through the creation parameter and keeps it in DWLP_USER, so every message works on the
// same model.
struct EditDialogState {
    RoiEditModel model;
    int display;
    const char* title;
    // Null when the dialog is opened through EditProi.
    ProiNameRecord* names;
    // Starts as the caller's handle, so a dialog that ends through an exception in Apply still
    // returns that handle.
    int result;
    bool saveRequested = false; // "Save as...": the server is asked once the dialog has ended
};

// The table as the editor changes it: this process's entries, the library's own exports.
class TableTarget : public RoiEditTarget {
public:
    TableTarget(int display, const ProiRect& limits) : display_(display), limits_(limits) {}
    int DisplayRoiCount() override { return GetRoiCnt(display_); }
    int FindSlotOfId(int id) override { return FindProcessSlot(id); }
    // The leading :: selects the library's export; without it the method would call itself without
    // end. The export also notifies the server.
    void DeleteRoi(int handle) override { ::DeleteRoi(handle); }
    // Builds a temporary region and publishes it with CreateRoiFromReg, which notifies the server,
    // whereas CreateProi would notify the frame. Returns kProiNone when a block cannot be copied,
    // the surrounding rectangle fails or the table refuses the region.
    int CreateRoi(int shape, std::span<const ProiPoint> points, std::span<const int32_t> counts) override
    {
        RoiRegion region{};
        region.id = kProiFreeId;
        region.kind = ProiKindMask;
        region.shape = shape;
        region.segments = static_cast<int32_t>(counts.size());
        region.points = static_cast<int32_t>(points.size());
        region.limits = limits_;
        region.pointsblock = CopyToGlobal(points.data(), points.size_bytes());
        region.countsblock = CopyToGlobal(counts.data(), counts.size_bytes());
        int handle = kProiNone;
        // The rectangle has to come before the mask: PublishRegion refuses a mask with fewer bytes
        // than the region's bounds need.
        if (region.pointsblock && region.countsblock && SetMinSurrRect(&region) == 0) {
            region.maskblock = CreateRegionMask(&region);
            handle = CreateRoiFromReg(display_, &region);
        }
        // Freed after success too, because publishing copies the blocks into the slot's own named
        // sections.
        FreeGlobal(&region.maskblock);
        FreeGlobal(&region.pointsblock);
        FreeGlobal(&region.countsblock);
        return handle;
    }

private:
    int display_;
    ProiRect limits_;
};

// Copies points and counts out of the mapped views. The model must own its data, because deleting
// ROIs while the edits are applied closes those views.
std::vector<LoadedProi> DisplayRois(int display)
{
    // GetDspProis stops at kMaxDisplayProis entries, so it cannot write past this array.
    ProiEntry* entries[kMaxDisplayProis];
    const int n = GetDspProis(display, entries);
    std::vector<LoadedProi> rois;
    for (int i = 0; i < n; ++i) {
        const ProiEntry& e = *entries[i];
        LoadedProi roi{e.desc.id, e.desc.shape, {}, {}};
        // Opening checked that the views hold the recorded points and counts.
        if (e.pointsview) roi.points.assign(e.pointsview, e.pointsview + e.desc.points);
        if (e.countsview) {
            // Takes the smaller of the segment count and the number of 4-byte counts in the block,
            // so the copy stays inside the view: 3 segments with 12 bytes give 3, with only 8
            // bytes they give 2.
            const size_t n_counts = std::min<size_t>(static_cast<size_t>(e.desc.segments), e.desc.countssize / 4);
            roi.counts.assign(e.countsview, e.countsview + n_counts);
        }
        rois.push_back(std::move(roi));
    }
    return rois;
}

// Replaces the whole content of a list box with drawing switched off, so it does not repaint for
// each line. A selected value of -1 leaves no line selected. Setting the selection by message
// sends no LBN_SELCHANGE, so OnCommand is not entered again from here.
void FillList(HWND list, const std::vector<std::string>& lines, int selected)
{
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& line : lines) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    // Turning redraw back on does not repaint the lines by itself.
    InvalidateRect(list, nullptr, TRUE);
}

void ShowRoiList(HWND dialog, const RoiEditModel& m)
{
    std::vector<std::string> lines;
    // Lines are added in entry order because OnCommand passes the list's row index straight to
    // SelectRoi.
    for (int i = 0; i < m.EntryCount(); ++i) lines.push_back(m.RoiLine(i));
    FillList(GetDlgItem(dialog, IDC_PROI_ROILIST), lines, m.Selected());
}

void ShowPointList(HWND dialog, const RoiEditModel& m)
{
    std::vector<std::string> lines;
    for (const EditPointLine& line : m.Lines()) lines.push_back(RoiEditModel::PointLine(line));
    FillList(GetDlgItem(dialog, IDC_PROI_POINTLIST), lines, m.SelectedPoint());
}

void ShowSelectedPoint(HWND dialog, const RoiEditModel& m)
{
    const int j = m.SelectedPoint();
    // With no point selected, the X and Y fields keep what the user typed.
    if (j < 0) return;
    const EditPointLine& line = m.Lines()[static_cast<size_t>(j)];
    // The longest value, -2147483648, takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(line.x));
    SetDlgItemTextA(dialog, IDC_PROI_X, text);
    std::snprintf(text, sizeof text, "%d", static_cast<int>(line.y));
    SetDlgItemTextA(dialog, IDC_PROI_Y, text);
}

// The selected entry's points, its first point and its shape in the type combo.
void ShowEntry(HWND dialog, const RoiEditModel& m)
{
    // Filled before the selection check, so the points of an entry that is gone do not stay on
    // screen.
    ShowPointList(dialog, m);
    if (m.Selected() < 0) return;
    // Shape 5, for example, selects index 2, the annular text.
    SendDlgItemMessageA(dialog, IDC_PROI_TYPE, CB_SETCURSEL, static_cast<WPARAM>(m.Entry(m.Selected()).shape - 3), 0);
    ShowSelectedPoint(dialog, m);
}

void ShowName(HWND dialog, const RoiEditModel& m)
{
    if (m.NamesMode() && m.Selected() >= 0) SetDlgItemTextA(dialog, IDC_PROI_NAME, m.Entry(m.Selected()).name.c_str());
}

void EmptyControls(HWND dialog)
{
    SendDlgItemMessageA(dialog, IDC_PROI_ROILIST, LB_RESETCONTENT, 0, 0);
    SendDlgItemMessageA(dialog, IDC_PROI_POINTLIST, LB_RESETCONTENT, 0, 0);
    SendDlgItemMessageA(dialog, IDC_PROI_TYPE, CB_RESETCONTENT, 0, 0);
}

void InitDialog(HWND dialog, EditDialogState& st)
{
    const INT roiTabs[] = {4, 10};
    const INT pointTabs[] = {8};
    SendDlgItemMessageA(dialog, IDC_PROI_ROILIST, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(roiTabs));
    SendDlgItemMessageA(dialog, IDC_PROI_POINTLIST, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(pointTabs));
    if (st.title) {
        char caption[256];
        // A long title is cut to fit the caption buffer.
        std::snprintf(caption, sizeof caption, "Edit Polygonal Regions of Interest of %s", st.title);
        SetWindowTextA(dialog, caption);
    }
    // The combo needs its texts before ShowEntry can select one, and the model must be loaded
    // before the Show functions read it.
    for (const char* text : kTypeTexts)
        SendDlgItemMessageA(dialog, IDC_PROI_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    st.model.Load(DisplayRois(st.display), st.names);
    ShowRoiList(dialog, st.model);
    ShowName(dialog, st.model);
    ShowEntry(dialog, st.model);
    ShowWindow(GetDlgItem(dialog, IDC_PROI_LOAD), SW_HIDE);
}

// Shared by OK and "Save as...", which differ only in the save flag. The flag is set after Apply
// returns, so an exception in Apply leaves no save request behind.
void Finish(HWND dialog, EditDialogState& st, bool save)
{
    TableTarget target(st.display, st.model.Limits());
    st.result = st.model.Apply(target, st.names);
    st.saveRequested = save;
    EmptyControls(dialog);
    EndDialog(dialog, 1);
}

// Passes the control texts to the model and redraws only when the model reports that it accepted
// the command. The model decides what is valid; a refused command leaves the lists as they are.
void OnCommand(HWND dialog, EditDialogState& st, int id, int notify)
{
    RoiEditModel& m = st.model;
    const auto fields = [&] { return std::make_pair(ItemText(dialog, IDC_PROI_X, 32), ItemText(dialog, IDC_PROI_Y, 32)); };
    const auto combo = [&] { return static_cast<int>(SendDlgItemMessageA(dialog, IDC_PROI_TYPE, CB_GETCURSEL, 0, 0)); };
    switch (id) {
    case IDC_PROI_ROILIST:
        // List boxes also report focus changes and the like; reloading on those would overwrite
        // coordinates being typed.
        if (notify != LBN_SELCHANGE) return;
        if (m.SelectRoi(static_cast<int>(SendDlgItemMessageA(dialog, IDC_PROI_ROILIST, LB_GETCURSEL, 0, 0)))) {
            ShowEntry(dialog, m);
            ShowName(dialog, m);
        }
        return;
    case IDC_PROI_POINTLIST:
        if (m.SelectPoint(static_cast<int>(SendDlgItemMessageA(dialog, IDC_PROI_POINTLIST, LB_GETCURSEL, 0, 0))))
            ShowSelectedPoint(dialog, m);
        return;
    case IDC_PROI_ADD:
    case IDC_PROI_NEXTSEG: {
        const auto [x, y] = fields();
        // Comparing the entry count before and after shows whether the call added an entry; only
        // then is the ROI list rebuilt.
        const int before = m.EntryCount();
        const bool done = id == IDC_PROI_ADD ? m.AddPoint(x.c_str(), y.c_str(), combo())
                                             : m.NextSegment(x.c_str(), y.c_str(), combo());
        if (!done) return;
        if (m.EntryCount() != before) ShowRoiList(dialog, m);
        ShowPointList(dialog, m);
        return;
    }
    case IDC_PROI_INSERT:
    case IDC_PROI_CHANGE: {
        const auto [x, y] = fields();
        if (id == IDC_PROI_INSERT ? m.InsertPoint(x.c_str(), y.c_str()) : m.ChangePoint(x.c_str(), y.c_str()))
            ShowPointList(dialog, m);
        return;
    }
    case IDC_PROI_DELETE:
        if (m.DeletePoint()) ShowPointList(dialog, m);
        return;
    case IDC_PROI_DELETEALL:
        if (m.DeleteAllPoints()) ShowPointList(dialog, m);
        return;
    case IDC_PROI_NEWROI:
        if (!m.NewRoi(combo())) return;
        ShowRoiList(dialog, m);
        // Uses ShowPointList instead of ShowEntry, so the chosen type and the typed coordinates
        // stay in their controls.
        ShowPointList(dialog, m);
        return;
    case IDC_PROI_CLEAR:
        if (!m.ClearRoi()) return;
        ShowRoiList(dialog, m);
        // After a clear, the controls must follow whichever entry the model now has selected,
        // including its type, first point and name.
        ShowEntry(dialog, m);
        ShowName(dialog, m);
        return;
    case IDC_PROI_CLEARALL:
        if (!m.ClearAll()) return;
        ShowRoiList(dialog, m);
        ShowPointList(dialog, m);
        return;
    case IDC_PROI_MODIFY:
        if (m.Modify(ItemText(dialog, IDC_PROI_NAME, kEditNameInput + 1).c_str())) ShowRoiList(dialog, m);
        return;
    case IDOK:
    case IDC_PROI_SAVEAS: Finish(dialog, st, id == IDC_PROI_SAVEAS); return;
    case IDCANCEL:
        // Apply is not called on this path, so the edits never reach the table; the model supplies
        // the handle to return.
        st.result = m.Cancel();
        EmptyControls(dialog);
        EndDialog(dialog, 0);
        return;
    default: return;
    }
}

INT_PTR CALLBACK EditDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A C++ exception must not pass through the Windows code that calls this procedure, so
    // everything is caught here and the dialog is closed.
    try {
        if (message == WM_INITDIALOG) {
            auto* st = reinterpret_cast<EditDialogState*>(lParam);
            SetWindowLongPtrA(dialog, DWLP_USER, lParam);
            InitDialog(dialog, *st);
            return TRUE;
        }
        auto* st = reinterpret_cast<EditDialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
        // Some messages arrive before WM_INITDIALOG has stored the state pointer, so it can still
        // be null here.
        if (message == WM_COMMAND && st) {
            OnCommand(dialog, *st, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        }
    } catch (...) {
        // Out of memory in the editor: leave without touching the table.
        EndDialog(dialog, 0);
    }
    return FALSE;
}

// Runs the dialog modally and returns the handle to select afterwards. The caller gets its own
// handle back when limits is null, the dialog cannot be created or an exception occurs.
int RunEditor(HWND parent, int display, const char* title, int handle, const ProiRect* limits,
              bool namesMode, ProiNameRecord* names, const char* templateName)
{
    if (!limits) return handle;
    try {
        EditDialogState st{RoiEditModel(display, handle, *limits, namesMode), display, title, names, handle};
        // Only -1, a failed creation, matters here; the 1 or 0 given to EndDialog is not told
        // apart, since the outcome is in st.
        if (DialogBoxParamA(ProiModule(), templateName, parent, EditDialogProc, reinterpret_cast<LPARAM>(&st)) == -1)
            return handle;
        // Posted after the modal loop: a message posted while the dialog ends may be fetched
        // by that loop and dropped.
        if (st.saveRequested) {
            const HWND server = ProiServerWindow();
            // Without a running server the save request is dropped, while the edits already
            // applied remain in the table.
            if (server) PostMessageA(server, WM_COMMAND, CmdSaveProis, static_cast<LPARAM>(display));
        }
        return st.result;
    } catch (...) {
        return handle;
    }
}

} // namespace

extern "C" {

// Edits without names: the model runs with names mode off, so ShowName leaves the name field
// alone.
int EditProi(HWND parent, int display, const char* title, int handle, const ProiRect* limits)
{
    return RunEditor(parent, display, title, handle, limits, false, nullptr, "EDITROIPOLY");
}

// Edits with names: the caller's records are read when the model loads and handed to Apply again
// on OK or "Save as...", so they must stay valid until this returns.
int EditProiN(HWND parent, int display, const char* title, int handle, const ProiRect* limits,
              ProiNameRecord* names)
{
    return RunEditor(parent, display, title, handle, limits, true, names, "EDITROIPOLYN");
}

} // extern "C"
