// The two views of the ratemeter: the ratemeter of one module with its four bars, and the
// status view with one block per module. They move texts between the controls and the
// records; ScalerModel computes what they show.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>

#include "ScalerFormat.h"
#include "ScalerIds.h"
#include "ScalerProgram_win.h"
#include "resource.h"

namespace {

// The most characters that ReadEditDouble takes from an edit. Its buffer has one byte more for the
// NUL, and GetDlgItemTextA cuts a longer text to fit.
constexpr size_t kEditTextMax = 60;
constexpr char kZeroRate[] = "0";

void SetText(HWND dialog, int control, const std::string& text) { SetDlgItemTextA(dialog, control, text.c_str()); }

void SetBar(HWND dialog, int bar, int position)
{
    SendDlgItemMessageA(dialog, kRatemeterBarIds[bar].bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

// The values of a module's block, or null while the server rewrites it.
const ScalerValues* ReadValues(const ScalerModule& s, ScalerValues* values)
{
    // The block must not be null here, so both update functions return before this call when it
    // is. On null the caller's `values` stays unset, hence it is read only through the returned
    // pointer, which lives no longer than that variable.
    return ReadScalerValues(s.block, values) ? values : nullptr;
}

// Call this only when the texts' `values` flag is set: otherwise the strings are empty and would
// blank the controls.
void ShowValues(HWND dialog, const ScalerBlockIds& ids, const std::string (&value)[kScalers],
                const std::string& realtime, const std::string& livetime, const std::string& time)
{
    for (int i = 0; i < kScalers; ++i) SetText(dialog, ids.value[i], value[i]);
    SetText(dialog, ids.realtime, realtime);
    SetText(dialog, ids.livetime, livetime);
    SetText(dialog, ids.time, time);
}

void ShowNames(HWND dialog, const ScalerBlockIds& ids, const ScSetting& setting)
{
    for (int i = 0; i < kScalers; ++i) SetText(dialog, ids.name[i], ScalerName(setting.scname[i]));
}

// The view is gone: the program forgets it.
void ForgetView(HWND dialog)
{
    // Only the recorded view clears the record, so the WM_DESTROY of another dialog leaves the
    // current one registered.
    if (gScaler.dialog != dialog) return;
    gScaler.dialog = nullptr;
    gScaler.dialogProc = nullptr;
}

// The combos must have their entries before ShowRatemeterSettings selects among them. With the
// history cleared, the first rate is the average since scaler time 0: 500 counts at 1000 ms show
// as 500 per second.
void InitRatemeter(HWND dialog)
{
    for (int m = 0; m < ScalerModules(); ++m) {
        const char letter[2] = {static_cast<char>('A' + m), '\0'};
        SendDlgItemMessageA(dialog, IDC_RM_MODULE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(letter));
        gScaler.module[m].rate = RatemeterHistory{};
    }
    for (const RatemeterBarIds& bar : kRatemeterBarIds) {
        for (int s = 0; s < kScalers; ++s) {
            char item[8];
            // The entry's position is the scaler's index, which the selection code relies on:
            // "#03" is entry 2.
            std::snprintf(item, sizeof item, "#%02d", s + 1);
            SendDlgItemMessageA(dialog, bar.combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        }
        SendDlgItemMessageA(dialog, bar.bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    }
    SendDlgItemMessageA(dialog, IDC_RM_MODULE, CB_SETCURSEL, static_cast<WPARAM>(gScaler.selected), 0);
    ShowRatemeterSettings(dialog);
    UpdateRatemeter(dialog);
}

void RatemeterCommand(HWND dialog, WPARAM wParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // Bound to the module selected on entry. The module branch below changes the selection but
    // returns without using it.
    ScInfo& info = gScaler.module[gScaler.selected].info;
    if (id == IDC_RM_MODULE) {
        if (code != CBN_SELCHANGE) return;
        const int m = static_cast<int>(SendDlgItemMessageA(dialog, IDC_RM_MODULE, CB_GETCURSEL, 0, 0));
        // CB_GETCURSEL answers -1 when nothing is selected; the old module then stays.
        if (m < 0 || m >= ScalerModules()) return;
        gScaler.selected = m;
        ShowRatemeterSettings(dialog);
        UpdateRatemeter(dialog);
        return;
    }
    if (id == IDOK) {
        UpdateRatemeter(dialog);
        return;
    }
    if (id == IDCANCEL) {
        DestroyWindow(dialog);
        return;
    }
    for (int b = 0; b < kBars; ++b) {
        const RatemeterBarIds& bar = kRatemeterBarIds[b];
        if (id == bar.combo && code == CBN_SELCHANGE) {
            const int s = static_cast<int>(SendDlgItemMessageA(dialog, bar.combo, CB_GETCURSEL, 0, 0));
            // A missing selection (-1) becomes scaler 0. The full scale belongs to the scaler, not
            // to the bar, so the settings are shown again: after choosing "#06" the edit holds
            // scrmax[5].
            info.scrbar[b] = BarScaler(s);
            ShowRatemeterSettings(dialog);
            UpdateRatemeter(dialog);
            return;
        }
        double v;
        // Each keystroke arrives here. Typing 150 gives 1, which is refused and leaves the old
        // full scale, then 15 and 150, which are both stored. Without the fillingEdits test the
        // program's own rounded text would replace the exact value: 1234.56 would become 1235.
        if (id == bar.max && !gScaler.fillingEdits && ReadEditDouble(dialog, wParam, bar.max, &v) &&
            FullScaleAccepted(v)) {
            // Stored with SetScInfo on the server's next command 1 and on closing.
            info.scrmax[BarScaler(info.scrbar[b])] = v;
            return;
        }
    }
}

} // namespace

// Takes the wParam of a WM_COMMAND, whose high word is the notification code; anything but a text
// change gives false.
bool ReadEditDouble(HWND dialog, WPARAM wParam, int control, double* result)
{
    if (HIWORD(wParam) != EN_CHANGE) return false;
    char text[kEditTextMax + 1];
    // An empty edit also gives 0, so clearing it keeps the last full scale.
    if (GetDlgItemTextA(dialog, control, text, sizeof text) == 0) return false;
    return ParseEditDouble(text, result);
}

INT_PTR CALLBACK RatemeterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: InitRatemeter(dialog); return TRUE;
    case WM_COMMAND: RatemeterCommand(dialog, wParam); return TRUE;
    // However the window is destroyed, WM_DESTROY arrives, so the view is forgotten here and not
    // in the IDCANCEL branch.
    case WM_DESTROY: ForgetView(dialog); return FALSE;
    default: return FALSE;
    }
}

void ShowRatemeterSettings(HWND dialog)
{
    if (ScalerModules() < 2) {
        ShowWindow(GetDlgItem(dialog, IDC_RM_MODULE_LABEL), SW_HIDE);
        ShowWindow(GetDlgItem(dialog, IDC_RM_MODULE), SW_HIDE);
    }
    const ScalerModule& s = gScaler.module[gScaler.selected];
    // SetDlgItemTextA sends EN_CHANGE before it returns, so the flag has to cover the whole loop.
    // CB_SETCURSEL sends no CBN_SELCHANGE and needs no such guard.
    gScaler.fillingEdits = true;
    for (int b = 0; b < kBars; ++b) {
        const int scaler = BarScaler(s.info.scrbar[b]);
        SendDlgItemMessageA(dialog, kRatemeterBarIds[b].combo, CB_SETCURSEL, static_cast<WPARAM>(scaler), 0);
        // Shown without decimals, while the record keeps them.
        SetText(dialog, kRatemeterBarIds[b].max, Format("%.0lf", s.info.scrmax[scaler]));
    }
    gScaler.fillingEdits = false;
    ShowNames(dialog, kScalerBlockIds[0], s.setting);
}

void UpdateRatemeter(HWND dialog)
{
    // With a single module the setting is not fetched here; the code below uses it as the record
    // holds it.
    if (ScalerModules() > 1)
        for (int m = 0; m < ScalerModules(); ++m) gScaler.api.GetScSetting(&gScaler.module[m].setting, m);
    ScalerModule& s = gScaler.module[gScaler.selected];
    if (!s.block) return; // the server has not created the module's block
    ScalerValues values;
    // Null values still go through the rules, because a stopped module gets its zero rates even
    // while its block is being rewritten.
    const RatemeterTexts t = UpdateRatemeterTexts(ReadValues(s, &values), s.setting.scrunning != 0, s.info,
                                                  s.setting.scpresetena, &s.rate);
    if (t.values) ShowValues(dialog, kScalerBlockIds[0], t.value, t.realtime, t.livetime, t.time);
    // RateShow::Keep matches neither branch, so the last rates and bars stay visible.
    for (int b = 0; b < kBars; ++b) {
        if (t.rates == RateShow::Zero) {
            SetText(dialog, kRatemeterBarIds[b].rate, kZeroRate);
            SetBar(dialog, b, 0);
        } else if (t.rates == RateShow::Rates) {
            SetText(dialog, kRatemeterBarIds[b].rate, t.rate[b]);
            SetBar(dialog, b, t.position[b]);
        }
    }
}

INT_PTR CALLBACK ScalerStatusDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    // Only the names are filled in here; values appear with the first call of UpdateScalerStatus.
    case WM_INITDIALOG: ShowScalerNames(dialog); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            bool anyRunning = false;
            for (int m = 0; m < ScalerModules(); ++m) {
                gScaler.api.GetScSetting(&gScaler.module[m].setting, m);
                UpdateScalerStatus(dialog, m);
                // This is the state last read for the refresh timer, not the scrunning just
                // fetched.
                anyRunning = anyRunning || gScaler.module[m].running;
            }
            // With no modules the loop leaves anyRunning false, and an active timer is stopped
            // too.
            if (gScaler.timer && !anyRunning) StopScalerTimer();
        } else if (LOWORD(wParam) == IDCANCEL) {
            DestroyWindow(dialog);
        }
        return TRUE;
    case WM_DESTROY: ForgetView(dialog); return FALSE;
    default: return FALSE;
    }
}

void UpdateScalerStatus(HWND dialog, int module)
{
    if (module < 0 || module >= ScalerModules()) return;
    ScalerModule& s = gScaler.module[module];
    if (!s.block) return; // the server has not created the module's block
    const ScalerBlockIds& ids = kScalerBlockIds[module];
    ScalerValues values;
    // The status view has its own history, so its rates do not shift the interval from which the
    // ratemeter computes.
    const StatusTexts t = UpdateStatusTexts(ReadValues(s, &values), s.setting.scrunning != 0, &s.status);
    if (t.values) ShowValues(dialog, ids, t.value, t.realtime, t.livetime, t.time);
    if (t.rates == RateShow::Zero) SetText(dialog, ids.rate, kZeroRate);
    if (t.rates == RateShow::Rates) SetText(dialog, ids.rate, t.rate);
}

void ShowScalerNames(HWND dialog)
{
    for (int m = 0; m < ScalerModules(); ++m) ShowNames(dialog, kScalerBlockIds[m], gScaler.module[m].setting);
}
