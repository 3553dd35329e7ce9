// The COMMENTS dialog, the display titles and the modeless SLICE dialog.
#include "TextDialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Autoscale.h"
#include "DialogItems_win.h"
#include "FieldTables.h"
#include "DisplayTexts.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "Geometry.h"
#include "Options.h"
#include "Redraw.h"
#include "ServerData.h"
#include "TextLines.h"

// Edits a spectrum's comment lines, rebuilds display titles from them, and creates or moves slice
// views. COMMENTS fixes its spectrum when it opens and, on OK, stores the lines before
// UpdateDisplayTitles reads them. The SLICE functions share gSliceDialog: InitSliceDlg loads it
// from the target, scrolling and the buttons change it, and SetSliceRow carries the position into
// the target's record and redraws it.
SliceDialogState gSliceDialog;

namespace {

// Index i means the same comment line here, in kCommentTextIds, in kCommentOffsets and in the
// option labels, so the order must match in all of them. The array has a fixed size: a forgotten
// id would silently become 0.
constexpr int kCommentLabelIds[kCommentLines] = {548, 554, 563, 572, 580, 590, 1116, 1121, 1124, 1130, 1132, 1235, 1238};
static_assert(sizeof kCommentTextIds / sizeof kCommentTextIds[0] == kCommentLines);

// CheckRadioButton takes kSliceX and kSliceY as the ends of an id range, so no other control's id
// may lie between them.
constexpr int kSliceX = 1270, kSliceY = 1271, kSliceButton = 1273, kSliceScroll = 1275;


int CommentSpectrum()
{
    const DisplayRecord* d = GetActiveDisplay();
    return d ? d->spectrum : 0;
}

// The spectrum is kept in the dialog's user data, so OK stores to the one shown here even if
// another display has become active.
void InitComments(HWND dialog)
{
    const int s = CommentSpectrum();
    SetWindowLongPtrA(dialog, GWLP_USERDATA, s);
    const char* texts = reinterpret_cast<const char*>(TextsOf(s));
    for (int i = 0; i < kCommentLines; ++i) {
        char label[kCommentLabelBytes + 1];
        CopyBounded(label, sizeof label, gOptions.commentLabels[i], kCommentLabelBytes);
        SetDlgItemTextA(dialog, kCommentLabelIds[i], label);
        // One byte less than the stored line leaves room for the terminating zero when
        // StoreComments reads the field back.
        SendDlgItemMessageA(dialog, kCommentTextIds[i], EM_LIMITTEXT, kCommentLineBytes - 1, 0);
        char line[kCommentLineBytes] = {};
        if (texts) CopyBounded(line, sizeof line, texts + kCommentOffsets[i], kCommentLineBytes);
        SetDlgItemTextA(dialog, kCommentTextIds[i], line);
    }
}

// The labels point into a local array that ends with this function, so a rule that outlives the
// call needs its own copy of the text.
std::vector<FieldRule> CommentRules()
{
    const char* labels[kCommentLines];
    char shown[kCommentLines][kCommentLabelBytes + 1];
    for (int i = 0; i < kCommentLines; ++i) {
        CopyBounded(shown[i], sizeof shown[i], gOptions.commentLabels[i], kCommentLabelBytes);
        labels[i] = shown[i];
    }
    return CommentFields(labels);
}

// OK: the lines into the spectrum's texts; false, nothing stored, when a line does not take its
// text.
bool StoreComments(HWND dialog)
{
    if (!FieldsTaken(dialog, CommentRules())) return false;
    char* texts = reinterpret_cast<char*>(TextsOf(static_cast<int>(GetWindowLongPtrA(dialog, GWLP_USERDATA))));
    // With no texts for the spectrum there is nowhere to store, yet OK still succeeds and the
    // dialog closes.
    if (!texts) return true;
    for (int i = 0; i < kCommentLines; ++i) {
        // The buffer starts as zeros and is copied at full width, so a short line leaves nothing
        // of a longer old one behind it.
        char line[kCommentLineBytes] = {};
        GetDlgItemTextA(dialog, kCommentTextIds[i], line, sizeof line);
        std::memcpy(texts + kCommentOffsets[i], line, kCommentLineBytes);
    }
    return true;
}

DisplayRecord* SliceTarget()
{
    return RecordOfWindow(gSliceDialog.target);
}

bool IsSlice(const DisplayRecord& d)
{
    return d.derivedKind == DerivedKind::XSlice || d.derivedKind == DerivedKind::YSlice;
}

int32_t CountFor(int kind, int spectrum)
{
    return SlicePositionCount(kind, SettingXdim(spectrum), SettingRange(spectrum));
}

void ShowPosition(HWND dialog)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", gSliceDialog.position);
    SetDlgItemTextA(dialog, kSliceEdit, text);
    SetScrollPos(GetDlgItem(dialog, kSliceScroll), SB_CTL, gSliceDialog.position, TRUE);
}

// The range is set before the position because SetScrollPos keeps the position within the current
// range. Only the second call redraws the bar.
void SetRange(HWND dialog)
{
    gSliceDialog.count = CountFor(gSliceDialog.kind, gSliceDialog.spectrum);
    SetScrollRange(GetDlgItem(dialog, kSliceScroll), SB_CTL, 0, gSliceDialog.count, FALSE);
    ShowPosition(dialog);
}

// Erases the strip under the plot. With yPixStart 10, yPixels 300 and FramexDepth 5 it starts at
// 10 + 300 + 5 + 11 = 326; when that is at or past the client bottom, nothing is filled.
void ClearBelowPlot(DisplayRecord& d)
{
    if (!d.windowDC || !d.window) return;
    RECT r{};
    GetClientRect(d.window, &r);
    r.top = d.full.yPixStart + d.full.yPixels + d.axis.FramexDepth + 11;
    if (r.top < r.bottom) FillBackground(d.windowDC, &r);
}

// A disabled kSliceX marks a target that is already a slice, whose kind is fixed, so the click is
// ignored.
void ChooseKind(HWND dialog, int kind)
{
    if (!IsWindowEnabled(GetDlgItem(dialog, kSliceX))) return;
    gSliceDialog.kind = kind;
    // The other direction may have fewer positions: 100 becomes 63 when the count is 64. The inner
    // max keeps the upper bound at 0 for a count of 0, as std::clamp needs bounds in order.
    gSliceDialog.position = std::clamp(gSliceDialog.position, 0, std::max(CountFor(kind, gSliceDialog.spectrum) - 1, 0));
    SetRange(dialog);
}

// One button does two jobs: on a slice it moves the position, on another display it opens a new
// slice of the chosen kind.
void CreateOrSet(HWND dialog)
{
    const std::vector<FieldRule> fields = SliceFields();
    if (!FieldsTaken(dialog, fields)) return;
    double typed = 0;
    DialogItems::ItemNumber(dialog, fields[0], &typed);
    const int32_t position = SlicePositionOf(static_cast<int64_t>(typed), gSliceDialog.count);
    DisplayRecord* target = SliceTarget();
    if (!target) return;
    if (IsSlice(*target)) {
        gSliceDialog.position = position;
        SetSliceRow(dialog);
        return;
    }
    SliceRequest request{target->window, static_cast<uint16_t>(gSliceDialog.kind), position, nullptr};
    if (!OpenSliceDisplay(request)) return;
    // The new slice becomes the target, so InitSliceDlg locks the kind and the next press moves
    // this slice instead of creating another.
    gSliceDialog.target = request.opened;
    InitSliceDlg(dialog);
}

} // namespace

INT_PTR CALLBACK CommentsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        InitComments(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // A refused line leaves the dialog open with the user's text still in it.
            if (!StoreComments(dialog)) return TRUE;
            UpdateDisplayTitles();
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 2);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void UpdateDisplayTitles()
{
    const int total = gDisplays.baseCount + gDisplays.windowCount;
    for (int i = 0; i < total; ++i) {
        DisplayRecord* d = DisplayAt(i);
        if (!d) continue;
        const char* texts = reinterpret_cast<const char*>(TextsOf(d->spectrum));
        // Only records past the base displays pass their index; base displays pass -1. Without
        // texts the name line is null.
        FormatDisplayTitle(d->title, sizeof d->title, texts ? texts + kNameLineOffset : nullptr, kCommentLineBytes,
                           d->spectrum, i >= gDisplays.baseCount ? i : -1);
    }
    // A second pass, since the window texts are taken from the titles finished above.
    ForEachWindowRecord([](DisplayRecord& d) {
        char title[kTitleBytes + 1];
        CopyBounded(title, sizeof title, d.title, kTitleBytes);
        SetWindowTextA(d.window, title);
    });
}

void InitSliceDlg(HWND dialog)
{
    DisplayRecord* target = SliceTarget();
    if (!target) return;
    gSliceDialog.spectrum = target->spectrum;
    const bool slice = IsSlice(*target);
    // Both buttons are enabled first because the dialog is reused: the previous target may have
    // been a slice that left them disabled.
    EnableWindow(GetDlgItem(dialog, kSliceX), TRUE);
    EnableWindow(GetDlgItem(dialog, kSliceY), TRUE);
    if (slice) {
        // The record's kind is taken over as it is, so DerivedKind::XSlice and YSlice have to
        // equal the dialog's kinds 1 and 2.
        gSliceDialog.kind = target->derivedKind;
        gSliceDialog.position = target->derivedParam;
        SetDlgItemTextA(dialog, kSliceButton, "&Set");
    } else {
        gSliceDialog.kind = 2;
        gSliceDialog.position = 0;
        SetDlgItemTextA(dialog, kSliceButton, "&Create");
    }
    CheckRadioButton(dialog, kSliceX, kSliceY, gSliceDialog.kind == 1 ? kSliceX : kSliceY);
    if (slice) {
        EnableWindow(GetDlgItem(dialog, kSliceX), FALSE);
        EnableWindow(GetDlgItem(dialog, kSliceY), FALSE);
    }
    SetRange(dialog);
    ShowWindow(dialog, SW_SHOW);
}

// For a target that is not a slice, only the edit field and scroll bar follow; the position takes
// effect when the slice is created.
void SetSliceRow(HWND dialog)
{
    ShowPosition(dialog);
    DisplayRecord* target = SliceTarget();
    if (!target || !IsSlice(*target)) return;
    DisplayRecord& d = *target;
    d.derivedParam = gSliceDialog.position;
    SliceTitle(d.title, sizeof d.title, gSliceDialog.position);
    SumVisibleRange(d.displayIndex);
    d.fullRedraw = 1;
    ClearBelowPlot(d);
    // The handle is copied because d is not used after RedrawDisplay: the record is looked up
    // again by window, and painting is skipped if none is found.
    const HWND window = d.window;
    RedrawDisplay(d, 2);
    if (DisplayRecord* again = RecordOfWindow(window)) {
        PaintDisplay(*again);
        char title[kTitleBytes + 1];
        CopyBounded(title, sizeof title, again->title, kTitleBytes);
        SetWindowTextA(window, title);
    }
}

INT_PTR CALLBACK SliceDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        gFrame.sliceDialog = dialog;
        gSliceDialog.target = reinterpret_cast<HWND>(lParam);
        RECT frame{}, own{};
        GetWindowRect(gFrame.frame, &frame);
        GetWindowRect(dialog, &own);
        // The stored offsets are relative to the frame's corner: with the frame at 100 and an
        // offset of 50 the dialog opens at 150, and WM_CLOSE stores 150 - 100 = 50 again.
        MoveWindow(dialog, frame.left + gOptions.slicexpos, frame.top + gOptions.sliceypos, own.right - own.left,
                   own.bottom - own.top, FALSE);
        InitSliceDlg(dialog);
        return TRUE;
    }
    case WM_HSCROLL: {
        const int32_t position =
            ScrollSlicePosition(LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam)), gSliceDialog.position,
                                gSliceDialog.count);
        // Scroll messages that leave the position unchanged cause no redraw.
        if (position != gSliceDialog.position) {
            gSliceDialog.position = position;
            SetSliceRow(dialog);
        }
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kSliceX: ChooseKind(dialog, 1); return TRUE;
        case kSliceY: ChooseKind(dialog, 2); return TRUE;
        case kSliceButton: CreateOrSet(dialog); return TRUE;
        case IDOK: {
            // Also posted by a display window that becomes active: it becomes the target.
            DisplayRecord* active = GetActiveDisplay();
            // A display without a row length cannot be sliced, so the former target stays.
            if (active && active->rowLength >= 1) {
                gSliceDialog.target = active->window;
                InitSliceDlg(dialog);
            }
            return TRUE;
        }
        case IDCANCEL: DestroyWindow(dialog); return TRUE;
        default: return FALSE;
        }
    case WM_CLOSE: {
        RECT frame{}, own{};
        GetWindowRect(gFrame.frame, &frame);
        GetWindowRect(dialog, &own);
        gOptions.slicexpos = own.left - frame.left;
        gOptions.sliceypos = own.top - frame.top;
        DestroyWindow(dialog);
        return TRUE;
    }
    case WM_DESTROY:
        // Cleared here because every way of destroying the window passes through WM_DESTROY; a
        // handle left set would stop command 1075 from opening the dialog again.
        gFrame.sliceDialog = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

bool TextDialogCommand(HWND frame, UINT id)
{
    switch (id) {
    case 1018: {
        if (!gServer.connected) return true;
        // Lives to the end of this block, and so for as long as the modal dialog runs.
        SuspendUpdates pause;
        DialogBoxParamA(gFrame.instance, "COMMENTS", frame, CommentsDlgProc, 0);
        return true;
    }
    case 1075: {
        DisplayRecord* active = GetActiveDisplay();
        // Only one SLICE dialog may exist, as its state is global. The command counts as handled
        // even when nothing opens.
        if (gFrame.sliceDialog || !active || active->rowLength < 1) return true;
        CreateDialogParamA(gFrame.instance, "SLICE", frame, SliceDlgProc, reinterpret_cast<LPARAM>(active->window));
        return true;
    }
    default:
        return false;
    }
}
