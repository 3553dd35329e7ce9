// The PRINTQUEUE dialog: the queue of displays to print, zones, margins and page options. The
// settings and the layout arithmetic are in PrintSettings.cpp.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DialogItems_win.h"
#include "DisplayRecord.h"
#include "Frame.h"
#include "PrintQueueIds.h"
#include "Printing.h"

namespace {

// The settings as the dialog found them, for Cancel.
PrintSettings gDialogCopy;

// Ties a check box to one bit of a PrintSettings word through a member pointer, so that SetChecks
// and the default branch of Command can handle these boxes in one loop.
struct BitControl {
    int id;
    uint32_t PrintSettings::*field;
    uint32_t bit;
};
// An id listed here must have no case of its own in Command, because the bits are flipped in its
// default branch.
constexpr BitControl kBitControls[] = {
    {IDC_PQ_FRAME_BIT, &PrintSettings::FF, 1u << 1},    {IDC_PQ_TITLE_BIT, &PrintSettings::FF, 1u << 2},
    {IDC_PQ_FILE_BIT, &PrintSettings::FF, 1u << 3},     {IDC_PQ_DATE_BIT, &PrintSettings::FF, 1u << 4},
    {IDC_PQ_PAGE_BIT, &PrintSettings::FF, 1u << 5},     {IDC_PQ_COMMENT1, &PrintSettings::bComment, 1u << 0},
    {IDC_PQ_COMMENT2, &PrintSettings::bComment, 1u << 1}, {IDC_PQ_COMMENT3, &PrintSettings::bComment, 1u << 2},
};
// Usable while zones are off and entries are placed by hand. IDC_PQ_ENTRY is not listed because
// Init disables it in both modes.
constexpr int kEntryControls[] = {IDC_PQ_CHANGE_ENTRY, IDC_PQ_PAGE, IDC_PQ_LEFT, IDC_PQ_TOP, IDC_PQ_WIDTH, IDC_PQ_HEIGHT};
// Usable while zones are on. The two paper margins are not listed, so they stay editable in both
// modes.
constexpr int kZoneControls[] = {IDC_PQ_XNUM, IDC_PQ_YNUM, IDC_PQ_LEFT_MARGIN, IDC_PQ_TOP_MARGIN,
                                 IDC_PQ_RIGHT_MARGIN, IDC_PQ_BOTTOM_MARGIN};

LRESULT Send(HWND dialog, int id, UINT msg, WPARAM w = 0, LPARAM l = 0)
{
    return SendDlgItemMessageA(dialog, id, msg, w, l);
}

// The value of a field that takes its text (checked before).
double FieldValue(HWND dialog, const std::vector<FieldRule>& fields, int id)
{
    // The id has to be one of those in `fields`, since the rule looked up is dereferenced at once.
    double v = 0;
    DialogItems::ItemNumber(dialog, *FieldRuleOf(fields, id), &v);
    return v;
}

void SetDouble(HWND dialog, int id, const char* format, double v)
{
    char text[40];
    std::snprintf(text, sizeof text, format, v);
    SetDlgItemTextA(dialog, id, text);
}

// Exactly one of the two groups is enabled at a time. With zones on, LayoutPrintQueue overwrites
// page, position and size, so values typed for an entry would not last.
void EnableGroups(HWND dialog)
{
    const PrintSettings& s = gPrintSettings;
    for (int id : kEntryControls) EnableWindow(GetDlgItem(dialog, id), !s.Enable);
    for (int id : kZoneControls) EnableWindow(GetDlgItem(dialog, id), s.Enable != 0);
}

// Paper margins are held in pixels and shown in the current unit; zone margins are held as
// fractions and shown in per cent, so 0.20 appears as 20.00. ChangeMargins does the reverse.
void ShowMargins(HWND dialog)
{
    const PrintSettings& s = gPrintSettings;
    SetDouble(dialog, IDC_PQ_HOR_MARGIN, "%4.2lf", PixelsToUnits(s.HorMargin, s.xPixPerInch, s.Units));
    SetDouble(dialog, IDC_PQ_VERT_MARGIN, "%4.2lf", PixelsToUnits(s.VertMargin, s.yPixPerInch, s.Units));
    SetDouble(dialog, IDC_PQ_LEFT_MARGIN, "%4.2lf", s.LeftMargin * 100);
    SetDouble(dialog, IDC_PQ_TOP_MARGIN, "%4.2lf", s.TopMargin * 100);
    SetDouble(dialog, IDC_PQ_RIGHT_MARGIN, "%4.2lf", s.RightMargin * 100);
    SetDouble(dialog, IDC_PQ_BOTTOM_MARGIN, "%4.2lf", s.BottomMargin * 100);
}

// Gives -1 when nothing is selected (LB_ERR is negative) or when the row has no entry behind it,
// so callers can index the queue with any result that is not negative.
int SelectedEntry(HWND dialog)
{
    const LRESULT i = Send(dialog, IDC_PQ_QUEUE, LB_GETCURSEL);
    return i >= 0 && i < gPrintQueue.count ? static_cast<int>(i) : -1;
}

void ShowEntry(HWND dialog, int i)
{
    if (i < 0 || i >= gPrintQueue.count) return;
    const PrintSettings& s = gPrintSettings;
    const PrintQueueEntry& e = gPrintQueue.entries[i];
    char text[16];
    std::snprintf(text, sizeof text, "%3d", e.display);
    SetDlgItemTextA(dialog, IDC_PQ_ENTRY, text);
    std::snprintf(text, sizeof text, "%3d", e.page);
    SetDlgItemTextA(dialog, IDC_PQ_PAGE, text);
    SetDouble(dialog, IDC_PQ_LEFT, "%5.2lf", PixelsToUnits(e.left, s.xPixPerInch, s.Units));
    SetDouble(dialog, IDC_PQ_TOP, "%5.2lf", PixelsToUnits(e.top, s.yPixPerInch, s.Units));
    SetDouble(dialog, IDC_PQ_WIDTH, "%5.2lf", PixelsToUnits(e.width, s.xPixPerInch, s.Units));
    SetDouble(dialog, IDC_PQ_HEIGHT, "%5.2lf", PixelsToUnits(e.height, s.yPixPerInch, s.Units));
}

// Rebuilds the list, the entry fields and the preview after a change to the queue or the settings.
// With `zones` true each entry is placed anew; with false only the zone size is computed, so
// positions set by hand survive. `select` is the row to select afterwards, -1 for none.
void LayOut(HWND dialog, int select, bool zones)
{
    PrintSettings& s = gPrintSettings;
    if (zones)
        LayoutPrintQueue(s, gPrintQueue);
    else
        ComputeZoneSize(s);
    // Emptying the list also drops its selection, so a caller wanting to keep it must fetch
    // SelectedEntry before this point and pass it in.
    Send(dialog, IDC_PQ_QUEUE, LB_RESETCONTENT);
    for (int i = 0; i < gPrintQueue.count; ++i) {
        const PrintQueueEntry& e = gPrintQueue.entries[i];
        char line[128];
        std::snprintf(line, sizeof line, "%03d/%03d\t%03d\t%5.2lf\t%5.2lf\t%5.2lf\t%5.2lf", i + 1, e.display, e.page,
                      PixelsToUnits(e.left, s.xPixPerInch, s.Units), PixelsToUnits(e.top, s.yPixPerInch, s.Units),
                      PixelsToUnits(e.width, s.xPixPerInch, s.Units), PixelsToUnits(e.height, s.yPixPerInch, s.Units));
        Send(dialog, IDC_PQ_QUEUE, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
    // A `select` outside the queue leaves the entry fields showing what they showed before.
    if (select >= 0 && select < gPrintQueue.count) {
        Send(dialog, IDC_PQ_QUEUE, LB_SETCURSEL, static_cast<WPARAM>(select));
        ShowEntry(dialog, select);
    }
    InvalidateRect(GetDlgItem(dialog, IDC_PQ_PREVIEW), nullptr, TRUE);
}

void FillDisplayList(HWND dialog)
{
    static constexpr int tabs[] = {5, 35, 65, 75};
    Send(dialog, IDC_PQ_DISPLAYS, LB_SETTABSTOPS, 4, reinterpret_cast<LPARAM>(tabs));
    // The index has to fit both limits: it is a display number for DisplayAt and is bounded by the
    // size of the queue as well.
    for (int i = 0; i < kPrintQueueEntries && i < kMaxDisplays; ++i) {
        const DisplayRecord* d = DisplayAt(i);
        // Skipped displays make row numbers and display numbers drift apart: if display 1 has no
        // window, display 2 sits in row 1.
        if (!d || !d->window || !IsWindow(d->window)) continue;
        char title[20] = {};
        GetWindowTextA(d->window, title, sizeof title);
        char line[128];
        const DisplayRegion& v = d->view;
        if (d->viewKind == ViewSingle)
            std::snprintf(line, sizeof line, "%03d\t[%05d-%05d][000-000]\tS\t%s", i, v.xFirst, v.xFirst + v.xCount, title);
        else
            std::snprintf(line, sizeof line, "%03d\t[%04d-%04d][%04d-%04d]\t%c\t%s", i, v.xFirst, v.xFirst + v.xCount,
                          v.yFirst, v.yFirst + v.yCount, d->viewKind == ViewMap ? 'M' : 'I', title);
        const LRESULT item = Send(dialog, IDC_PQ_DISPLAYS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        // The display number travels with the row as item data; AddItem reads it from there
        // instead of relying on the row number.
        if (item >= 0) Send(dialog, IDC_PQ_DISPLAYS, LB_SETITEMDATA, static_cast<WPARAM>(item), i);
    }
    Send(dialog, IDC_PQ_DISPLAYS, LB_SETCURSEL, 0);
}

// Row 0 holds "01", so a value sits at row value - 1; Command adds the 1 back when it reads the
// selection. A `shown` outside 1 to `count` selects the nearest end.
void FillCombo(HWND dialog, int id, int count, int shown)
{
    for (int i = 1; i <= count; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%02d", i);
        Send(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    Send(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(std::clamp(shown, 1, count) - 1));
}

void SetChecks(HWND dialog)
{
    const PrintSettings& s = gPrintSettings;
    CheckDlgButton(dialog, IDC_PQ_ENABLE, s.Enable ? BST_CHECKED : BST_UNCHECKED);
    // CheckRadioButton clears the ids from the first to the last given, so IDC_PQ_RGB must lie
    // between IDC_PQ_BW and IDC_PQ_GRAY. A Colors value other than 1 or 2 shows as IDC_PQ_BW.
    CheckRadioButton(dialog, IDC_PQ_BW, IDC_PQ_GRAY, s.Colors == 1 ? IDC_PQ_RGB : s.Colors == 2 ? IDC_PQ_GRAY : IDC_PQ_BW);
    CheckRadioButton(dialog, IDC_PQ_CM, IDC_PQ_INCH, s.Units ? IDC_PQ_INCH : IDC_PQ_CM);
    for (const BitControl& b : kBitControls)
        CheckDlgButton(dialog, b.id, (s.*b.field & b.bit) ? BST_CHECKED : BST_UNCHECKED);
}

// Gives the preview the proportions of the page, as large as fits into the frame control. Without
// a page width it fills the whole frame.
void SizePreview(HWND dialog)
{
    const PrintSettings& s = gPrintSettings;
    RECT frame{};
    HWND frameControl = GetDlgItem(dialog, IDC_PQ_FRAME);
    GetWindowRect(frameControl, &frame);
    // MoveWindow takes a child's position in the client coordinates of its parent, while
    // GetWindowRect gives screen coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&frame), 2);
    const int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    int w = fw;
    if (s.pageWidth > 0)
        while (w > 1 && static_cast<long long>(w) * s.pageHeight / s.pageWidth > fh) --w;
    const int h = s.pageWidth > 0 ? static_cast<int>(static_cast<long long>(w) * s.pageHeight / s.pageWidth) : fh;
    MoveWindow(GetDlgItem(dialog, IDC_PQ_PREVIEW), frame.left, frame.top, w, h, TRUE);
}

// Paints one page of the queue to scale: the page of the selected entry, or page 1 without a
// selection. This is why a change of selection has to invalidate the preview.
void DrawPreview(HWND dialog, const DRAWITEMSTRUCT& item)
{
    const PrintSettings& s = gPrintSettings;
    HDC dc = item.hDC;
    const RECT& r = item.rcItem;
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The white fill comes first so that a page without a size still shows as a blank sheet; the
    // scales below would divide by zero.
    if (s.pageWidth <= 0 || s.pageHeight <= 0) return;
    const double sx = static_cast<double>(r.right - r.left) / s.pageWidth;
    const double sy = static_cast<double>(r.bottom - r.top) / s.pageHeight;
    const int selected = SelectedEntry(dialog);
    const int page = selected >= 0 ? gPrintQueue.entries[selected].page : 1;
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < gPrintQueue.count; ++i) {
        const PrintQueueEntry& e = gPrintQueue.entries[i];
        if (e.page != page) continue;
        // LayoutPrintQueue stores positions with the offset already subtracted. Adding it back
        // gives the place on the paper, which is what the preview shows.
        RECT box{static_cast<int>((e.left + s.xOffset) * sx), static_cast<int>((e.top + s.yOffset) * sy),
                 static_cast<int>((e.left + s.xOffset + e.width) * sx), static_cast<int>((e.top + s.yOffset + e.height) * sy)};
        FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        char text[8];
        std::snprintf(text, sizeof text, "%d", e.display);
        DrawTextA(dc, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    char label[24];
    std::snprintf(label, sizeof label, "Page: %d", page);
    SetDlgItemTextA(dialog, IDC_PQ_PAGE_TEXT, label);
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const int left = static_cast<int>((s.HorMargin - s.xOffset) * sx), top = static_cast<int>((s.VertMargin - s.yOffset) * sy);
    const int width = static_cast<int>((s.pageWidth - 2 * (s.HorMargin - s.xOffset)) * sx);
    const int height = static_cast<int>((s.pageHeight - 2 * (s.VertMargin - s.yOffset)) * sy);
    if (s.xNum > 1 || s.yNum > 1) {
        HPEN dotted = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(dc, dotted);
        for (int i = 1; i < s.xNum; ++i) {
            // Multiplying before dividing keeps rounding errors from adding up: a width of 100 in
            // 3 zones puts the lines at 33 and 66.
            const int x = left + width * i / s.xNum;
            MoveToEx(dc, x, top, nullptr);
            LineTo(dc, x, top + height);
        }
        for (int i = 1; i < s.yNum; ++i) {
            const int y = top + height * i / s.yNum;
            MoveToEx(dc, left, y, nullptr);
            LineTo(dc, left + width, y);
        }
        // The pen must be out of the device context before it is deleted, since GDI does not
        // delete a selected pen.
        SelectObject(dc, old);
        DeleteObject(dotted);
    }
    const RECT area{left, top, left + width, top + height};
    FrameRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// Each opening of the dialog starts with an empty queue and with the settings from the file. The
// settings must be complete before the controls are filled, because the fill helpers read
// gPrintSettings.
void Init(HWND dialog)
{
    PrintSettings& s = gPrintSettings;
    gPrintQueue.count = 0;
    ReadPrintSettings(kPrintSettingsFile, s);
    if (gPrinter.dc) GetPrinterCaps(gPrinter.dc, s);
    // Taken before the corrections below, so Cancel brings back the values as they were read,
    // without the adjusted zone counts and margins.
    gDialogCopy = s;
    if (s.xNum < 1 || s.xNum > 63) s.xNum = 1;
    if (s.yNum < 1 || s.yNum > 63) s.yNum = 4;
    // A margin no smaller than the offset keeps zone positions from going negative, since
    // LayoutPrintQueue adds the margin and subtracts the offset.
    s.HorMargin = std::max(s.HorMargin, s.xOffset);
    s.VertMargin = std::max(s.VertMargin, s.yOffset);
    EnableWindow(GetDlgItem(dialog, IDC_PQ_ENTRY), FALSE);
    EnableGroups(dialog);
    Send(dialog, IDC_PQ_PAGE, EM_LIMITTEXT, 3);
    // This loop and the next need the ids from the first to the last to be consecutive in
    // PrintQueueIds.h.
    for (int id = IDC_PQ_LEFT; id <= IDC_PQ_HEIGHT; ++id) Send(dialog, id, EM_LIMITTEXT, 6);
    for (int id = IDC_PQ_HOR_MARGIN; id <= IDC_PQ_BOTTOM_MARGIN; ++id) Send(dialog, id, EM_LIMITTEXT, 5);
    FillCombo(dialog, IDC_PQ_XNUM, 64, s.xNum);
    FillCombo(dialog, IDC_PQ_YNUM, 64, s.yNum);
    // The factor is a double but the list holds whole numbers, so 1.5 shows as 01; the setting
    // itself stays 1.5 until another row is chosen.
    FillCombo(dialog, IDC_PQ_XTHICK, 10, static_cast<int>(s.xThickFct));
    FillCombo(dialog, IDC_PQ_YTHICK, 10, static_cast<int>(s.yThickFct));
    SetDouble(dialog, IDC_PQ_FONTSIZE, "%.2lf", s.Fontsize);
    SetChecks(dialog);
    static constexpr int tabs[] = {35, 65, 95, 125, 155};
    Send(dialog, IDC_PQ_QUEUE, LB_SETTABSTOPS, 5, reinterpret_cast<LPARAM>(tabs));
    FillDisplayList(dialog);
    ShowMargins(dialog);
    LayOut(dialog, -1, s.Enable != 0);
    SizePreview(dialog);
}

// Appends display-list item `item`; false when the queue is full.
bool AddItem(HWND dialog, LRESULT item)
{
    const LRESULT display = Send(dialog, IDC_PQ_DISPLAYS, LB_GETITEMDATA, static_cast<WPARAM>(item));
    // An item without data is passed over and counts as success, so that adding all displays goes
    // on to the next one.
    if (display == LB_ERR) return true;
    if (!AddPrintQueueEntry(gPrintQueue, static_cast<int32_t>(display))) {
        MessageBeep(0);
        return false;
    }
    return true;
}

// Applies the typed values to the selected entry. The fields are checked together before the first
// is stored, so a refused field leaves the entry unchanged.
void ChangeEntry(HWND dialog)
{
    const int i = SelectedEntry(dialog);
    if (i < 0) return;
    const PrintSettings& s = gPrintSettings;
    const std::vector<FieldRule> fields = PrintEntryFields();
    if (!FieldsTaken(dialog, fields)) return;
    PrintQueueEntry& e = gPrintQueue.entries[i];
    e.page = static_cast<int32_t>(FieldValue(dialog, fields, IDC_PQ_PAGE));
    // Lengths are typed in the current unit and stored in pixels: 1.5 inches at 600 pixels per
    // inch become 900.
    e.left = UnitsToPixels(FieldValue(dialog, fields, IDC_PQ_LEFT), s.xPixPerInch, s.Units);
    e.top = UnitsToPixels(FieldValue(dialog, fields, IDC_PQ_TOP), s.yPixPerInch, s.Units);
    e.width = UnitsToPixels(FieldValue(dialog, fields, IDC_PQ_WIDTH), s.xPixPerInch, s.Units);
    e.height = UnitsToPixels(FieldValue(dialog, fields, IDC_PQ_HEIGHT), s.yPixPerInch, s.Units);
    // Zones stay off here, as placing by zones would overwrite what was just typed.
    LayOut(dialog, i, false);
}

// The margins typed, in the unit `units` (the paper margins) and per cent (the zone margins);
// false, nothing taken, when a field does not take its text.
bool ChangeMargins(HWND dialog, int32_t units)
{
    const std::vector<FieldRule> fields = PrintMarginFields();
    if (!FieldsTaken(dialog, fields)) return false;
    PrintSettings& s = gPrintSettings;
    // The unit is set before the conversion, so the typed number is kept and its length changes:
    // 2.00 shown in centimetres is taken as 2.00 inches after a switch to inches.
    s.Units = units;
    const auto margin = [&](int id) { return FieldValue(dialog, fields, id); };
    s.HorMargin = std::max(UnitsToPixels(margin(IDC_PQ_HOR_MARGIN), s.xPixPerInch, s.Units), s.xOffset);
    s.VertMargin = std::max(UnitsToPixels(margin(IDC_PQ_VERT_MARGIN), s.yPixPerInch, s.Units), s.yOffset);
    // The zone margin fields are disabled while zones are off, so their values are stored only
    // while they can be edited.
    if (s.Enable) {
        s.LeftMargin = margin(IDC_PQ_LEFT_MARGIN) / 100;
        s.TopMargin = margin(IDC_PQ_TOP_MARGIN) / 100;
        s.RightMargin = margin(IDC_PQ_RIGHT_MARGIN) / 100;
        s.BottomMargin = margin(IDC_PQ_BOTTOM_MARGIN) / 100;
    }
    ShowMargins(dialog);
    LayOut(dialog, SelectedEntry(dialog), s.Enable != 0);
    return true;
}

void Command(HWND dialog, int id, int code)
{
    PrintSettings& s = gPrintSettings;
    switch (id) {
    case IDC_PQ_ADD: {
        const LRESULT item = Send(dialog, IDC_PQ_DISPLAYS, LB_GETCURSEL);
        if (item >= 0) AddItem(dialog, item);
        // Selects the last entry, which is the new one if it was added. With an empty queue this
        // passes -1, meaning no selection.
        LayOut(dialog, gPrintQueue.count - 1, s.Enable != 0);
        return;
    }
    case IDC_PQ_ADD_ALL: {
        const LRESULT n = Send(dialog, IDC_PQ_DISPLAYS, LB_GETCOUNT);
        for (LRESULT item = 0; item < n; ++item)
            if (!AddItem(dialog, item)) break;
        LayOut(dialog, gPrintQueue.count - 1, s.Enable != 0);
        return;
    }
    case IDC_PQ_REMOVE:
        // The return value is the entry to select next. Without a selection nothing is removed and
        // the first entry, if there is one, becomes selected.
        LayOut(dialog, RemovePrintQueueEntry(gPrintQueue, SelectedEntry(dialog)), s.Enable != 0);
        return;
    case IDC_PQ_REMOVE_ALL:
        gPrintQueue.count = 0;
        LayOut(dialog, -1, s.Enable != 0);
        return;
    case IDC_PQ_CHANGE_ENTRY:
        if (!s.Enable) ChangeEntry(dialog);
        return;
    case IDC_PQ_CHANGE_MARGINS:
        ChangeMargins(dialog, s.Units);
        return;
    case IDC_PQ_CM:
    case IDC_PQ_INCH:
        // A margin refused keeps the unit it was typed in.
        if (!ChangeMargins(dialog, id == IDC_PQ_INCH ? 1 : 0))
            CheckRadioButton(dialog, IDC_PQ_CM, IDC_PQ_INCH, s.Units ? IDC_PQ_INCH : IDC_PQ_CM);
        return;
    case IDC_PQ_ENABLE:
        // Turning zones off does not move the entries, so the places computed last serve as the
        // start for changes by hand.
        s.Enable = IsDlgButtonChecked(dialog, IDC_PQ_ENABLE) == BST_CHECKED ? 1 : 0;
        EnableGroups(dialog);
        return;
    case IDC_PQ_XNUM:
    case IDC_PQ_YNUM:
    case IDC_PQ_XTHICK:
    case IDC_PQ_YTHICK: {
        // Combo boxes send other notifications too, such as opening and closing the list; only a
        // new selection counts.
        if (code != CBN_SELCHANGE) return;
        const int v = static_cast<int>(Send(dialog, id, CB_GETCURSEL)) + 1;
        // CB_GETCURSEL gives -1 when no row is selected, which makes v 0.
        if (v < 1) return;
        if (id == IDC_PQ_XNUM) s.xNum = v;
        if (id == IDC_PQ_YNUM) s.yNum = v;
        if (id == IDC_PQ_XTHICK) s.xThickFct = v;
        if (id == IDC_PQ_YTHICK) s.yThickFct = v;
        // The thickness factors play no part in the layout, so only the zone counts lead to a new
        // one.
        if (id == IDC_PQ_XNUM || id == IDC_PQ_YNUM) LayOut(dialog, SelectedEntry(dialog), s.Enable != 0);
        return;
    }
    case IDC_PQ_BW: s.Colors = 0; return;
    case IDC_PQ_RGB: s.Colors = 1; return;
    case IDC_PQ_GRAY: s.Colors = 2; return;
    case IDC_PQ_QUEUE:
        if (code == LBN_SELCHANGE) {
            ShowEntry(dialog, SelectedEntry(dialog));
            InvalidateRect(GetDlgItem(dialog, IDC_PQ_PREVIEW), nullptr, TRUE);
        }
        return;
    case IDOK: {
        const std::vector<FieldRule> fields = PrintFontFields();
        if (!FieldsTaken(dialog, fields)) return;
        // The field accepts 0, but 0.2 is the smallest size stored, the same floor ApplyLine uses
        // on reading.
        s.Fontsize = std::max(FieldValue(dialog, fields, IDC_PQ_FONTSIZE), 0.2);
        WritePrintSettings(kPrintSettingsFile, s);
        EndDialog(dialog, 1);
        return;
    }
    // Restores the settings and empties the queue, so the caller finds nothing to print. The
    // settings file is written only on IDOK.
    case IDCANCEL:
        s = gDialogCopy;
        gPrintQueue.count = 0;
        EndDialog(dialog, 0);
        return;
    default:
        // Flips the bit instead of reading the box, which works because SetChecks brought box and
        // bit into step when the dialog opened.
        for (const BitControl& b : kBitControls)
            if (b.id == id) s.*b.field ^= b.bit;
        return;
    }
}

} // namespace

// Passes messages on to the helpers above, which share gPrintSettings and gPrintQueue. The dialog
// ends with 1 for IDOK, with the queue kept, and with 0 for IDCANCEL.
INT_PTR CALLBACK PrintQueueDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        Init(dialog);
        return TRUE;
    case WM_DRAWITEM:
        if (wParam == IDC_PQ_PREVIEW) {
            DrawPreview(dialog, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        Command(dialog, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}
