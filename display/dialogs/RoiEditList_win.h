// The list box and edits that the rectangular-ROI list dialogs share (RoiEditDialog_win.cpp of
// a single view, RoiRectEditDialog_win.cpp of the rectangles): the list box is the working copy
// of the ROIs, one line of text per ROI. `Lines` is the list over a line record and its text
// form (RoiEdit.h); the dialogs differ in the line and in how their edits make one.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "DialogItems_win.h"
#include "DisplayWindows.h"
#include "FieldText.h"
#include "Frame.h"
#include "RoiEdit.h"
#include "RoiEditIds.h"
#include "SpectrumSections.h"

namespace RoiEditList {

using DialogItems::ItemText;

inline void SetNumber(HWND dialog, int id, int64_t value)
{
    DialogItems::SetItemInt(dialog, id, value);
}

inline HWND List(HWND dialog)
{
    return GetDlgItem(dialog, IDC_ROIEDIT_LIST);
}

inline int LineCount(HWND dialog)
{
    return static_cast<int>(SendMessageA(List(dialog), LB_GETCOUNT, 0, 0));
}

// The selected line's index, -1 for none.
inline int Selection(HWND dialog)
{
    return DialogItems::ListSelection(dialog, IDC_ROIEDIT_LIST);
}

// True when every edit of `rules` holds a text its field takes (a blank peak keeps the line's
// peak). Otherwise the first that does not is named with what it takes, and selected.
inline bool EditsTaken(HWND dialog, std::vector<FieldRule> rules)
{
    if (ItemText(dialog, IDC_ROIEDIT_PEAK).find_first_not_of(" \t") == std::string::npos)
        rules.erase(std::remove_if(rules.begin(), rules.end(), [](const FieldRule& r) { return r.id == IDC_ROIEDIT_PEAK; }),
                    rules.end());
    return FieldsTaken(dialog, rules);
}

// A range or rectangle of numbers that makes no ROI, named; the first edit selected.
inline void RefuseEmptyRoi(HWND dialog, const char* text)
{
    ShowFrameMessage(text, MB_OK | MB_ICONEXCLAMATION);
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_ROIEDIT_FIRST)), TRUE);
    SendDlgItemMessageA(dialog, IDC_ROIEDIT_FIRST, EM_SETSEL, 0, -1);
}

// The line selected and its number (index + 1) shown beside the edits.
inline void SelectLine(HWND dialog, int index)
{
    SendMessageA(List(dialog), LB_SETCURSEL, index, 0);
    SetNumber(dialog, IDC_ROIEDIT_NUMBER, index + 1);
}

// The display closed while the dialog was open (the server's notices and Close All are handled
// in its loop): true after the dialog was ended as Cancel does, so that nothing is written.
inline bool EndedForClosedDisplay(HWND dialog, const DisplayTarget& display)
{
    if (!display.Gone()) return false;
    EndDialog(dialog, 0);
    return true;
}

inline void Inform(const char* text)
{
    ShowFrameMessage(text, MB_OK | MB_ICONINFORMATION);
}

// The peak value in its edit ("%lg" or "%g") and, with names, the name in its edit.
inline void ShowPeakAndName(HWND dialog, const char* peakFormat, double peak, bool names, const std::string& name)
{
    char text[40];
    std::snprintf(text, sizeof text, peakFormat, peak);
    SetDlgItemTextA(dialog, IDC_ROIEDIT_PEAK, text);
    if (names) SetDlgItemTextA(dialog, IDC_ROIEDIT_NAME, name.c_str());
}

// The name edit, at most kRoiEditNameChars characters.
inline std::string NameFromEdit(HWND dialog)
{
    char name[kRoiEditNameChars + 1] = {};
    GetDlgItemTextA(dialog, IDC_ROIEDIT_NAME, name, sizeof name);
    return name;
}

// The list of one dialog: its lines parsed and formatted with the "N" templates' names or
// without, and the count of lines whose peak value is not 0 (more than kRoiEditPeakLimit are
// told of, as a calibration uses no more).
template <class Line, bool (*Parse)(const std::string&, bool, Line*), std::string (*Format)(const Line&, bool)>
struct Lines {
    bool names = false;
    int peaks = 0;

    std::string Text(const Line& line) const { return Format(line, names); }

    bool At(HWND dialog, int index, Line* line) const
    {
        const LRESULT length = SendMessageA(List(dialog), LB_GETTEXTLEN, index, 0);
        if (length == LB_ERR) return false;
        std::string text(static_cast<size_t>(length) + 1, '\0');
        SendMessageA(List(dialog), LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length));
        return Parse(text, names, line);
    }

    void CountPeak(const Line& line)
    {
        if (line.peak == 0) return;
        if (++peaks > kRoiEditPeakLimit) Inform("Only 16 peaks are usable for a calibration!");
    }

    void UncountPeak(const Line& line)
    {
        if (line.peak != 0 && peaks > 0) --peaks;
    }

    // "Add" to a list of kMaxRois lines: told, and nothing is added.
    bool Full(HWND dialog) const
    {
        if (LineCount(dialog) < kMaxRois) return false;
        Inform("No more ROIs possible!");
        return true;
    }

    // A line put into the list box at `at` (LB_ADDSTRING, LB_INSERTSTRING) counts its peak; a
    // line the list box refused is told of.
    bool Listed(LRESULT at, const Line& line)
    {
        if (at == LB_ERR || at == LB_ERRSPACE) {
            Inform("Not all ROIs displayed!");
            return false;
        }
        CountPeak(line);
        return true;
    }

    // The spectrum's lines into the empty list box, counted as they open (no message for the
    // peaks). Returns how many were listed: a full list box ends the filling with a message.
    int Fill(HWND dialog, const std::vector<Line>& lines)
    {
        peaks = 0;
        int listed = 0;
        for (const Line& line : lines) {
            const std::string text = Text(line);
            const LRESULT added = SendMessageA(List(dialog), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            if (added == LB_ERR || added == LB_ERRSPACE) {
                Inform("Not all ROIs displayed!");
                break;
            }
            ++listed;
            if (line.peak != 0) ++peaks;
        }
        return listed;
    }

    // The lines that parse, in list order, at most kMaxRois: what the write-back stores.
    std::vector<Line> All(HWND dialog) const
    {
        std::vector<Line> lines;
        for (int i = 0; i < LineCount(dialog) && i < kMaxRois; ++i) {
            Line line;
            if (At(dialog, i, &line)) lines.push_back(line);
        }
        return lines;
    }

    // "Delete" of the selected line; false when none is selected.
    bool DeleteSelected(HWND dialog)
    {
        const int sel = Selection(dialog);
        if (sel < 0) return false;
        Line old;
        if (At(dialog, sel, &old)) UncountPeak(old);
        SendMessageA(List(dialog), LB_DELETESTRING, sel, 0);
        return true;
    }

    void Clear(HWND dialog)
    {
        SendMessageA(List(dialog), LB_RESETCONTENT, 0, 0);
        peaks = 0;
    }

    // "Modify" in place: the line of the number shown is replaced by the edits, which
    // `fromEdits(dialog, &line)` reads (false when they make no line).
    template <class FromEdits>
    void ModifyNumbered(HWND dialog, FromEdits fromEdits)
    {
        int number = 0;
        if (std::sscanf(ItemText(dialog, IDC_ROIEDIT_NUMBER).c_str(), "%d", &number) != 1) return;
        const int index = number - 1;
        Line line;
        if (index < 0 || index >= LineCount(dialog) || !fromEdits(dialog, &line)) return;
        const std::string text = Text(line);
        SendMessageA(List(dialog), LB_DELETESTRING, index, 0);
        SendMessageA(List(dialog), LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text.c_str()));
        SelectLine(dialog, index);
    }
};

} // namespace RoiEditList
