// The condition dialogs: "SETCONDITION" with the list of conditions, "ROICONDITION" and
// "COMBINECONDITION" for one condition. They move text between their controls and the model
// (ConditionModel.h), which does the work.
#include "ConditionDialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ConditionDlgIds.h"
#include "ConditionModel.h"
#include "DialogItems_win.h"
#include "Evaluation.h"
#include "Notify.h"

namespace {

using DialogItems::ItemText;

// Runs three modal dialogs over one shared state, gCondWork. The list dialog loads its lines on
// opening, and OK alone calls CommitConditionEdit. To add or edit, it puts a slot number into
// gCondWork.editslot and opens a child dialog, which begins its record from that slot, changes
// gCondWork.edit and ends with 1 when accepted; the list then shows the line. Positions in the
// list and the combos are turned into slots, spectra and ROIs through arrays in gCondWork, so a
// control and its array have to be filled in the same order.
LRESULT Item(HWND dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendDlgItemMessageA(dialog, id, message, wParam, lParam);
}

// Blocks until the child ends and returns its EndDialog value. A dialog that could not be created
// gives 0 or -1, so callers test for exactly 1. The template comes from the module that owns the
// parent dialog.
INT_PTR OpenChild(HWND dialog, const char* name, DLGPROC proc)
{
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
    return DialogBoxParamA(instance, name, dialog, proc, 0);
}

// The list box from the working copy.
void FillConditionList(HWND dialog)
{
    Item(dialog, IDC_COND_LIST, LB_RESETCONTENT);
    std::vector<std::string> lines;
    BuildConditionLines(lines);
    for (const std::string& line : lines) Item(dialog, IDC_COND_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

// LB_GETCURSEL gives LB_ERR (-1) without a selection. The upper bound keeps the result a valid
// index into listmap.
int SelectedLine(HWND dialog)
{
    const LRESULT line = Item(dialog, IDC_COND_LIST, LB_GETCURSEL);
    return line >= 0 && line < gCondWork.listlines ? static_cast<int>(line) : -1;
}

// Add... and Combine...: a new condition in a free working slot.
void AddCondition(HWND dialog, const char* name, DLGPROC proc)
{
    const int slot = NewConditionSlot();
    if (slot < 0) return;
    // Set before the child opens, because its WM_INITDIALOG reads editslot to begin the record.
    gCondWork.editslot = slot;
    if (OpenChild(dialog, name, proc) != 1) return;
    ShowConditionLine(dialog, slot, 0, 0);
}

void EditCondition(HWND dialog)
{
    const int line = SelectedLine(dialog);
    if (line < 0) return;
    const int slot = gCondWork.listmap[line];
    const uint32_t flags = gCondWork.work[slot].flags;
    gCondWork.editslot = slot;
    INT_PTR result = 0;
    // The kind flags of the stored condition choose the dialog. With none of the four set, no
    // dialog opens, result stays 0 and the line is left alone.
    if (flags & (CondRect | CondProi)) result = OpenChild(dialog, "ROICONDITION", RoiConditionDlgProc);
    else if (flags & (CondAnd | CondOr)) result = OpenChild(dialog, "COMBINECONDITION", CombineConditionDlgProc);
    if (result == 1) ShowConditionLine(dialog, slot, 1, line);
}

void DeleteCondition(HWND dialog)
{
    const int line = SelectedLine(dialog);
    if (line < 0 || !DeleteConditionLine(line)) return;
    FillConditionList(dialog);
    if (line > 0) Item(dialog, IDC_COND_LIST, LB_SETCURSEL, static_cast<WPARAM>(line - 1));
}

// The ROI number or id of the ROI combo's selection, or -1.
int32_t SelectedRoi(HWND dialog)
{
    const LRESULT pos = Item(dialog, IDC_COND_ROI, CB_GETCURSEL);
    return pos >= 0 && pos < gCondWork.roicombocount ? gCondWork.roicombo[pos] : -1;
}

void ShowRecordTexts(HWND dialog)
{
    // strnlen bounds the read to the array, so a name that fills it without a terminating zero is
    // still copied correctly.
    SetDlgItemTextA(dialog, IDC_COND_NAME, std::string(gCondWork.edit.name, strnlen(gCondWork.edit.name, sizeof gCondWork.edit.name)).c_str());
    SetDlgItemTextA(dialog, IDC_COND_ROINAME,
                    std::string(gCondWork.edit.roiname, strnlen(gCondWork.edit.roiname, sizeof gCondWork.edit.roiname)).c_str());
}

// Position pos in the combo stands for slot condcombo[pos], which holds as long as the combo keeps
// the order of adding. When `selected` is not among the choices, nothing is selected.
void FillConditionCombo(HWND dialog, int id, uint32_t selected)
{
    Item(dialog, id, CB_RESETCONTENT);
    for (int pos = 0; pos < gCondWork.condcombocount; ++pos) {
        const ConditionDef& c = gCondWork.work[gCondWork.condcombo[pos]];
        const std::string name(c.name, strnlen(c.name, sizeof c.name));
        Item(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (static_cast<uint32_t>(gCondWork.condcombo[pos]) == selected) Item(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(pos));
    }
}

// Stores the chosen slot in one half of ref: the left condition in the low 16 bits, the right one
// in the high 16. With ref 0x00020005, choosing slot 7 on the right gives 0x00070005. Without a
// selection ref is unchanged.
void TakeCombinedSide(HWND dialog, int id)
{
    const LRESULT pos = Item(dialog, id, CB_GETCURSEL);
    if (pos < 0 || pos >= gCondWork.condcombocount) return;
    const uint32_t index = static_cast<uint32_t>(gCondWork.condcombo[pos]) & 0xFFFF;
    uint32_t& ref = gCondWork.edit.ref;
    ref = id == IDC_COND_SPECTRUM ? (ref & 0xFFFF0000u) | index : (ref & 0xFFFFu) | (index << 16);
}

} // namespace

int NewConditionSlot()
{
    const int slot = FreeConditionSlot();
    if (slot >= 0) return slot;
    MainWindowToFront();
    ServerMessageBox("No more Conditions possible!", kMbOk);
    return -1;
}

int ShowConditionLine(HWND dialog, int index, int replace, int line)
{
    std::string text;
    // Without a text neither the list box nor listmap changes, so the two stay in step.
    if (!ConditionLineText(index, text)) return 0;
    if (replace) {
        // A list box has no message to change a line's text, so the line is deleted and inserted
        // at the same index. listmap keeps its entry, as the slot is the same.
        Item(dialog, IDC_COND_LIST, LB_DELETESTRING, static_cast<WPARAM>(line));
        Item(dialog, IDC_COND_LIST, LB_INSERTSTRING, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text.c_str()));
        return 1;
    }
    // The new entry goes to the index that the appended line gets, so SelectedLine and listmap
    // agree on it.
    if (gCondWork.listlines < kMaxConditions) gCondWork.listmap[gCondWork.listlines++] = index;
    Item(dialog, IDC_COND_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ConditionAdded(index);
    return 1;
}

void SetCondRoi(HWND dialog, int32_t roi)
{
    // The name now in the edit is passed in, and whatever SetConditionRoi leaves in the two
    // strings is shown. This replaces the text in the name edit too, including one the user typed.
    std::string roiname = ItemText(dialog, IDC_COND_ROINAME, kConditionRoiNameChars + 1);
    std::string name;
    SetConditionRoi(roi, roiname, name);
    SetDlgItemTextA(dialog, IDC_COND_ROINAME, roiname.c_str());
    SetDlgItemTextA(dialog, IDC_COND_NAME, name.c_str());
}

int FillCondRoiCombo(HWND dialog, int position)
{
    Item(dialog, IDC_COND_SPECTRUM, CB_SETCURSEL, static_cast<WPARAM>(position));
    Item(dialog, IDC_COND_ROI, CB_RESETCONTENT);
    // Combo and count are emptied before the position is tested, so an invalid position leaves an
    // empty ROI combo and SelectedRoi then returns -1.
    gCondWork.roicombocount = 0;
    if (position < 0 || position >= gCondWork.speccombocount) return -1;
    const int s = gCondWork.speccombo[position];
    const std::vector<RoiComboEntry> entries = RoiComboEntries(s);
    for (const RoiComboEntry& e : entries) {
        gCondWork.roicombo[gCondWork.roicombocount++] = e.roi;
        Item(dialog, IDC_COND_ROI, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
    }
    std::string roiname;
    // Makes `s` the record's spectrum and looks for the record's ROI among the entries. The result
    // is only returned; selecting it in the combo is left to the caller.
    const int current = SelectConditionSpectrum(s, entries, roiname);
    if (current >= 0) SetDlgItemTextA(dialog, IDC_COND_ROINAME, roiname.c_str());
    return current;
}

void ReadCombineCond(HWND dialog)
{
    const bool orChecked = IsDlgButtonChecked(dialog, IDC_COND_OR) == BST_CHECKED;
    const bool andChecked = IsDlgButtonChecked(dialog, IDC_COND_AND) == BST_CHECKED;
    // The kind is set only when one of the two buttons is checked, and OR wins if both are. The
    // default name below is written in either case and replaces a typed one.
    if (orChecked || andChecked) SetCombineKind(orChecked, IsDlgButtonChecked(dialog, IDC_COND_NOT) == BST_CHECKED);
    SetDlgItemTextA(dialog, IDC_COND_NAME, DefaultCombinedName(gCondWork.edit).c_str());
}

INT_PTR CALLBACK SetConditionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        std::vector<std::string> lines;
        BeginConditionEdit(lines);
        // Tab stops are in dialog template units, not pixels; they align the tab-separated columns
        // of the lines.
        const int stops[] = {5, 25, 50, 75, 100};
        Item(dialog, IDC_COND_LIST, LB_SETTABSTOPS, 5, reinterpret_cast<LPARAM>(stops));
        for (const std::string& line : lines) Item(dialog, IDC_COND_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case IDC_COND_ADD: AddCondition(dialog, "ROICONDITION", RoiConditionDlgProc); return TRUE;
    case IDC_COND_COMBINE: AddCondition(dialog, "COMBINECONDITION", CombineConditionDlgProc); return TRUE;
    case IDC_COND_EDIT: EditCondition(dialog); return TRUE;
    case IDC_COND_DELETE: DeleteCondition(dialog); return TRUE;
    case IDC_COND_DELETEALL:
        Item(dialog, IDC_COND_LIST, LB_RESETCONTENT);
        ClearConditions();
        return TRUE;
    case IDOK:
        CommitConditionEdit();
        Item(dialog, IDC_COND_LIST, LB_RESETCONTENT);
        EndDialog(dialog, 1);
        return TRUE;
    // Ends without CommitConditionEdit, and the 0 tells the caller that nothing was accepted.
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
    }
}

INT_PTR CALLBACK RoiConditionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        BeginConditionRecord(gCondWork.editslot);
        const std::vector<int> spectra = ConditionSpectra();
        gCondWork.speccombocount = 0;
        int position = -1;
        // ref packs the condition's source: the spectrum in the low 16 bits, the ROI in the high
        // 16. The loop notes the combo position of that spectrum, or leaves -1 when it is not
        // offered.
        const int s = static_cast<int>(gCondWork.edit.ref & 0xFFFF);
        for (int spectrum : spectra) {
            if (spectrum == s) position = gCondWork.speccombocount;
            gCondWork.speccombo[gCondWork.speccombocount++] = spectrum;
            Item(dialog, IDC_COND_SPECTRUM, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(SpectrumDisplayName(spectrum).c_str()));
        }
        // A record without a kind, as a new one may be, opens with the spectra listed but nothing
        // selected; the ROI combo fills once a spectrum is chosen.
        if (!(gCondWork.edit.flags & (CondRect | CondProi))) return TRUE;
        const int current = FillCondRoiCombo(dialog, position);
        if (current >= 0) Item(dialog, IDC_COND_ROI, CB_SETCURSEL, static_cast<WPARAM>(current));
        CheckDlgButton(dialog, IDC_COND_NOT, (gCondWork.edit.flags & CondNotInRoi) ? BST_CHECKED : BST_UNCHECKED);
        ShowRecordTexts(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == IDC_COND_SPECTRUM && code == CBN_SELCHANGE) {
        const int current = FillCondRoiCombo(dialog, static_cast<int>(Item(dialog, IDC_COND_SPECTRUM, CB_GETCURSEL)));
        if (current >= 0) {
            Item(dialog, IDC_COND_ROI, CB_SETCURSEL, static_cast<WPARAM>(current));
            // A record without a name gets the ROI's default texts, while one that has a name
            // keeps it and is shown as it stands.
            if (gCondWork.edit.name[0] == '\0') SetCondRoi(dialog, gCondWork.roicombo[current]);
            else ShowRecordTexts(dialog);
        }
        return TRUE;
    }
    if (id == IDC_COND_ROI && code == CBN_SELCHANGE) {
        if (const int32_t roi = SelectedRoi(dialog); roi >= 0) SetCondRoi(dialog, roi);
        return TRUE;
    }
    if (id == IDC_COND_NOT) {
        // The flag in the record is toggled first and the box set from it, so both agree.
        // SetCondRoi then runs again with the same ROI, from the high half of ref, to remake the
        // name for the new sense.
        gCondWork.edit.flags ^= CondNotInRoi;
        CheckDlgButton(dialog, IDC_COND_NOT, (gCondWork.edit.flags & CondNotInRoi) ? BST_CHECKED : BST_UNCHECKED);
        SetCondRoi(dialog, static_cast<int32_t>(gCondWork.edit.ref >> 16));
        return TRUE;
    }
    if (id == IDOK) {
        // The dialog closes only if the model accepts both texts; otherwise it stays open with the
        // input in place.
        if (AcceptRoiCondition(ItemText(dialog, IDC_COND_NAME, kConditionNameChars + 1),
                               ItemText(dialog, IDC_COND_ROINAME, kConditionRoiNameChars + 1)))
            EndDialog(dialog, 1);
        return TRUE;
    }
    if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK CombineConditionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        BeginCombinedRecord(gCondWork.editslot);
        const ConditionDef& c = gCondWork.edit;
        // A record with neither kind flag starts as OR.
        CheckRadioButton(dialog, IDC_COND_OR, IDC_COND_AND, (c.flags & CondAnd) ? IDC_COND_AND : IDC_COND_OR);
        CheckDlgButton(dialog, IDC_COND_NOT, (c.flags & CondNot) ? BST_CHECKED : BST_UNCHECKED);
        const std::vector<int> choices = CombineChoices();
        // condcombo has to be complete before the two calls below, since both combos are filled
        // from it and share its positions.
        gCondWork.condcombocount = 0;
        for (int index : choices) gCondWork.condcombo[gCondWork.condcombocount++] = index;
        FillConditionCombo(dialog, IDC_COND_SPECTRUM, c.ref & 0xFFFF);
        FillConditionCombo(dialog, IDC_COND_ROI, c.ref >> 16);
        ShowRecordTexts(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if ((id == IDC_COND_SPECTRUM || id == IDC_COND_ROI) && code == CBN_SELCHANGE) {
        // The side goes into ref first, because ReadCombineCond builds the default name from the
        // record.
        TakeCombinedSide(dialog, id);
        ReadCombineCond(dialog);
        return TRUE;
    }
    if (id == IDC_COND_OR || id == IDC_COND_AND || id == IDC_COND_NOT) {
        ReadCombineCond(dialog);
        return TRUE;
    }
    if (id == IDOK) {
        AcceptCombinedCondition(ItemText(dialog, IDC_COND_NAME, kConditionNameChars + 1));
        EndDialog(dialog, 1);
        return TRUE;
    }
    if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}
