// The custom-formula library ZUZA3.DLL, loaded by name at start-up, and the modeless dialog
// "CUSTTRANS"; command 158.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "AnalysisDialogs.h"
#include "AnalysisIds.h"
#include "Autoscale.h"
#include "BindByName.h"
#include "CustomTransform.h"
#include "DialogItems_win.h"
#include "DisplayWindows.h"
#include "FieldTables.h"
#include "Frame.h"
#include "Options.h"
#include "Redraw.h"
#include "ServerData.h"

using DialogItems::ItemNumber;
using DialogItems::SetItemF;

namespace {

// Binds the formula library's functions and lets the user apply its formulas to a display.
// LoadCustomFormDll must succeed before the dialog can open; after that the shared gCustom holds
// the formulas, the selected one and the display being worked on. Each formula has defaults and a
// working copy: the dialog shows and reads the working copy, and CreateOrSet either gives it to an
// existing custom display or opens a new one. AutoCustTrans takes the same opening path without
// the dialog.
constexpr int kParamEdits[4] = {IDC_CUST_PARAM1, IDC_CUST_PARAM2, IDC_CUST_PARAM3, IDC_CUST_PARAM4};
constexpr int kParamLabels[4] = {IDC_CUST_LABEL1, IDC_CUST_LABEL2, IDC_CUST_LABEL3, IDC_CUST_LABEL4};

// A custom display of the source display's spectrum (the window opener of the display windows).
int OpenCustom(const DisplayRecord& source, int index, const CustomFormParams& p, const char* title)
{
    uint8_t params[20];
    // The length and four parameters are five 32-bit values, 20 bytes; the assertion stops the
    // build if the structure no longer matches the buffer.
    static_assert(sizeof params == sizeof p);
    std::memcpy(params, &p, sizeof params);
    return OpenCustomDisplay(source.window, index, params, title);
}

HWND Dialog()
{
    return static_cast<HWND>(gCustom.dialog);
}

int32_t* ParamField(CustomFormParams& p, int k)
{
    int32_t* fields[4] = {&p.param1, &p.param2, &p.param3, &p.param4};
    return fields[k];
}

void ShowCustomParam(HWND dialog, int k)
{
    const CustomFormEntry& e = gCustom.forms[gCustom.current];
    // An empty label marks a parameter the formula does not use: its edit is hidden here, and
    // ReadCustomForm passes over it by the same test.
    const bool shown = e.label[k][0] != '\0';
    SetDlgItemTextA(dialog, kParamLabels[k], shown ? e.label[k] : "                    ");
    ShowWindow(GetDlgItem(dialog, kParamEdits[k]), shown ? SW_SHOW : SW_HIDE);
    if (shown) SetItemF(dialog, kParamEdits[k], "%d", *ParamField(gCustom.forms[gCustom.current].work, k));
}

void ShowCustomForm(HWND dialog)
{
    CustomFormEntry& e = gCustom.forms[gCustom.current];
    SendDlgItemMessageA(dialog, IDC_CUST_FORMULA, CB_SETCURSEL, static_cast<WPARAM>(gCustom.current), 0);
    SetDlgItemTextA(dialog, IDC_CUST_DESCRIPTION, e.description);
    SetDlgItemTextA(dialog, IDC_CUST_TITLE, e.title);
    for (int k = 0; k < 4; ++k) ShowCustomParam(dialog, k);
    SetItemF(dialog, IDC_CUST_LENGTH, "%d", e.work.length);
}

// The fields of the current formula, its parameters named by its labels.
std::vector<FieldRule> Fields()
{
    const CustomFormEntry& e = gCustom.forms[gCustom.current];
    const char* labels[4] = {e.label[0], e.label[1], e.label[2], e.label[3]};
    return CustomFields(labels);
}

// The edits into the current formula's working copy and its title (the program's copy): false,
// nothing taken, when a field shown does not take its text. The length is kept while its field
// is disabled (a custom display's).
bool ReadCustomForm(HWND dialog)
{
    const std::vector<FieldRule> fields = Fields();
    if (!FieldsTaken(dialog, fields)) return false;
    CustomFormEntry& e = gCustom.forms[gCustom.current];
    char title[kCustomTitleBytes] = {};
    GetDlgItemTextA(dialog, IDC_CUST_TITLE, title, sizeof title);
    std::memcpy(e.title, title, sizeof title);
    int32_t* const values[5] = {&e.work.length, &e.work.param1, &e.work.param2, &e.work.param3, &e.work.param4};
    for (int k = 0; k < 5; ++k) {
        double v = 0;
        // fields[1] is the length and fields[2] to fields[5] the parameters, so k = 2 tests
        // label[1], reads fields[3] and stores param2. A number not read leaves the old value, and
        // the cast drops a fraction.
        if ((k == 0 || e.label[k - 1][0] != '\0') && ItemNumber(dialog, fields[k + 1], &v))
            *values[k] = static_cast<int32_t>(v);
    }
    return true;
}

void RefreshCustTrans(HWND dialog)
{
    // A display already made by a formula brings its own parameters and turns the button to Set;
    // otherwise the form keeps the current formula and the button creates.
    DisplayRecord* d = Lookup(gCustom.display);
    const int index = d ? CustomFormulaIndex(*d) : -1;
    if (index >= 0) {
        gCustom.current = index;
        gCustom.forms[index].work = CustomParamsOf(*d);
        SetDlgItemTextA(dialog, IDC_CUST_CREATE, "&Set");
        ShowCustomForm(dialog);
        EnableWindow(GetDlgItem(dialog, IDC_CUST_LENGTH), FALSE);
    } else {
        SetDlgItemTextA(dialog, IDC_CUST_CREATE, "&Create");
        EnableWindow(GetDlgItem(dialog, IDC_CUST_LENGTH), TRUE);
    }
    ShowWindow(dialog, SW_SHOW);
}

void RedrawCustomDisplay(DisplayRecord& d)
{
    if (!(d.derivedKind & DerivedKind::FormulaMask)) return;
    SumVisibleRange(d.displayIndex);
    d.fullRedraw = 1;
    RECT client{};
    GetClientRect(d.window, &client);
    // Clears what lies below the plot and its frame: with yPixStart 20, yPixels 300 and
    // FrameyDepth 15 the strip starts at row 346. Nothing is cleared when the window ends above
    // that.
    client.top = d.full.yPixStart + d.full.yPixels + d.axis.FrameyDepth + 11;
    if (client.top < client.bottom) {
        HDC dc = GetDC(d.window);
        FillBackground(dc, &client);
        ReleaseDC(d.window, dc);
    }
    RedrawDisplay(d, 2);
    PaintDisplay(d);
}

void CloseCustTrans(HWND dialog, bool keepPosition)
{
    if (keepPosition) {
        RECT frame{}, box{};
        GetWindowRect(gFrame.frame, &frame);
        GetWindowRect(dialog, &box);
        // Saved relative to the main frame, as WM_INITDIALOG adds the frame's corner back: a box
        // at 340 with the frame at 100 gives 240.
        gOptions.custfxpos = box.left - frame.left;
        gOptions.custfypos = box.top - frame.top;
    }
    // A modeless dialog is ended with DestroyWindow, not EndDialog; clearing the handle afterwards
    // lets CustTransDlg open a new one.
    DestroyWindow(dialog);
    gCustom.dialog = nullptr;
}

void CreateOrSet(HWND dialog)
{
    if (!ReadCustomForm(dialog)) return;
    CustomFormEntry& e = gCustom.forms[gCustom.current];
    DisplayRecord* d = Lookup(gCustom.display);
    // A custom display is changed in place only while its own formula is selected; any other
    // formula opens a new display from it.
    if (d && CustomFormulaIndex(*d) == gCustom.current) {
        e.defaults = e.work;
        SetCustomParams(*d, e.work);
        AutoscaleDisplays(d->displayIndex, d->displayIndex + 1);
        RedrawCustomDisplay(*d);
    } else {
        // A length that leaves no channel opens nothing and keeps the previous defaults.
        if (!d || !OpenCustom(*d, gCustom.current, e.work, e.title)) return;
        e.defaults = e.work;
        RefreshCustTrans(dialog);
    }
    SendMessageA(gFrame.mdiClient, WM_MDITILE, MDITILE_HORIZONTAL, 0);
    CloseCustTrans(dialog, false);
}

} // namespace

int LoadCustomFormDll()
{
    HMODULE library = LoadLibraryNear("ZUZA3.DLL");
    gCustom.library = library;
    gFrame.formulaLibrary = library;
    if (!library) return 0;
    // An export not found gives a null pointer and loading still returns 1, so a pointer is tested
    // before use, as IDC_CUST_SAVE does.
    const auto find = [library](const char* name) { return reinterpret_cast<void*>(GetProcAddress(library, name)); };
    gCustom.GetCustomForm = reinterpret_cast<GetCustomFormFn>(find("GetCustomForm"));
    gCustom.CalcForm = reinterpret_cast<CalcFormFn>(find("CalcForm"));
    gCustom.CalcErr = reinterpret_cast<CalcErrFn>(find("CalcErr"));
    gCustom.SaveCustomForm = reinterpret_cast<SaveCustomFormFn>(find("SaveCustomForm"));
    FillCustomForms();
    return 1;
}

void FreeCustomFormDll()
{
    // The dialog goes before the library whose functions it calls, and resetting gCustom drops the
    // function pointers that FreeLibrary makes invalid.
    if (gCustom.dialog) DestroyWindow(Dialog());
    if (gCustom.library) FreeLibrary(static_cast<HMODULE>(gCustom.library));
    gCustom = CustomFormState{};
    gFrame.formulaLibrary = nullptr;
}

INT_PTR CALLBACK CustTransDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        gCustom.dialog = dialog;
        RECT frame{};
        GetWindowRect(gFrame.frame, &frame);
        SetWindowPos(dialog, nullptr, frame.left + gOptions.custfxpos, frame.top + gOptions.custfypos, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
        for (int i = 0; i < gCustom.count; ++i) {
            char number[8];
            std::snprintf(number, sizeof number, "%d", i + 1);
            SendDlgItemMessageA(dialog, IDC_CUST_FORMULA, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(number));
        }
        // Each opening starts from the defaults, so edits left in a closed dialog are forgotten.
        for (int i = 0; i < gCustom.count; ++i) gCustom.forms[i].work = gCustom.forms[i].defaults;
        DisplayRecord* d = reinterpret_cast<DisplayRecord*>(lParam);
        gCustom.display = RefOf(d);
        if (d) {
            const int index = CustomFormulaIndex(*d);
            if (index >= 0) {
                gCustom.current = index;
                gCustom.forms[index].work = CustomParamsOf(*d);
            }
            // The formulas numbered 6 and 7 in the list start with the display's channel count as
            // length. If one of them made this display, RefreshCustTrans below loads the display's
            // own parameters again, so it has to come later.
            if (gCustom.count > 5)
                for (int i : {5, 6})
                    if (i < gCustom.count) gCustom.forms[i].work.length = d->channels;
        }
        // ShowCustomForm indexes forms with current, so a value out of range goes back to 0.
        if (gCustom.current < 0 || gCustom.current >= gCustom.count) gCustom.current = 0;
        ShowCustomForm(dialog);
        RefreshCustTrans(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_CUST_FORMULA:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                const LRESULT k = SendDlgItemMessageA(dialog, IDC_CUST_FORMULA, CB_GETCURSEL, 0, 0);
                if (k >= 0 && k < gCustom.count && k != gCustom.current) {
                    // A field refused keeps the formula it belongs to.
                    if (!ReadCustomForm(dialog)) {
                        SendDlgItemMessageA(dialog, IDC_CUST_FORMULA, CB_SETCURSEL, static_cast<WPARAM>(gCustom.current), 0);
                        return TRUE;
                    }
                    // The selection moves only after ReadCustomForm has stored the edits under the
                    // old formula, so they are back when it is chosen again.
                    gCustom.current = static_cast<int32_t>(k);
                    ShowCustomForm(dialog);
                }
            }
            return TRUE;
        case IDOK:
            // OK does not close the dialog: it ties it to the display now active, so one open
            // dialog can serve several in turn.
            gCustom.display = RefOf(GetActiveDisplay());
            RefreshCustTrans(dialog);
            return TRUE;
        case IDC_CUST_SAVE:
            if (gCustom.SaveCustomForm && ReadCustomForm(dialog)) {
                gCustom.SaveCustomForm(gCustom.current, &gCustom.forms[gCustom.current].work);
            }
            return TRUE;
        case IDC_CUST_CREATE: CreateOrSet(dialog); return TRUE;
        case IDCANCEL: CloseCustTrans(dialog, false); return TRUE;
        }
        break;
    case WM_CLOSE: CloseCustTrans(dialog, true); return TRUE;
    }
    return FALSE;
}

void CustTransDlg(HWND owner, DisplayRecord* d)
{
    if (!gCustom.library || gCustom.count == 0 || Dialog()) return;
    CreateDialogParamA(gFrame.instance, "CUSTTRANS", owner, CustTransDlgProc, reinterpret_cast<LPARAM>(d));
}

void AutoCustTrans(int spectrum)
{
    // Command 158 makes the transform of formula index 5: without it, nothing.
    if (!AutoTransformAvailable()) return;
    DisplayRecord* source = nullptr;
    const int base = gDisplays.baseCount;
    // The first open window showing the spectrum is taken; the scan ends once source is set.
    for (int i = base; i < base + gDisplays.windowCount && i < kMaxDisplays && !source; ++i)
        if (DisplayRecord* d = DisplayAt(i); d && d->window && d->spectrum == spectrum) source = d;
    if (!source) return;
    CustomFormEntry& e = gCustom.forms[kAutoTransformIndex];
    gCustom.current = kAutoTransformIndex;
    // Starts from the defaults so that edits pending in the working copy do not enter the
    // automatic transform.
    e.work = e.defaults;
    e.work.length = AutoTransformLength(source->channels);
    if (e.work.length == 0) return;
    OpenCustom(*source, kAutoTransformIndex, e.work, e.title);
    SendMessageA(gFrame.mdiClient, WM_MDITILE, MDITILE_HORIZONTAL, 0);
}
