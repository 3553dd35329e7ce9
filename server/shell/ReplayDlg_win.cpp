// The replay dialog "REPLAYDLG" on a working copy of the replay setting.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DataLib.h"
#include "DialogFields.h"
#include "DialogItems_win.h"
#include "DlgControls_win.h"
#include "FileDialogs.h"
#include "Messages.h"
#include "ModuleRecord.h"
#include "Notify.h"
#include "Replay.h"
#include "ReplayDlgFields.h"
#include "ReplayDlgIds.h"
#include "Settings.h"
#include "SettingsLoader.h"
#include "ShellState.h"
#include "ShellWin.h"
#include "TimePatch.h"
#include "WaitInfo.h"

namespace {

constexpr int kListFileDialog = 0;
constexpr int kMessageMs = 3000;
constexpr int kFieldChars = 256; // as FieldsTaken reads a field (DlgControls_win.h)

// The working copy of the open dialog; the converted-list box is read at OK.
ReplaySetting Work;

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

void ShowNumber(HWND dialog, int id, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    SetDlgItemTextA(dialog, id, text);
}

// The number of a field whose text FieldsTaken has taken; the previous value otherwise.
double ReadNumber(HWND dialog, int id, double previous)
{
    double value = previous;
    const std::vector<FieldRule> fields = ReplayFields();
    if (const FieldRule* rule = FieldRuleOf(fields, id))
        ReadFieldNumber(*rule, DialogItems::ItemText(dialog, id, kFieldChars), value);
    return value;
}

using DialogItems::Checked;

// The settings of the server are changed only while nothing measures.
bool Refused()
{
    if (!AnyModuleBusy()) return false;
    ShowWaitInfo(kMessageMs, "Measurement is running! Please stop first!");
    return true;
}

void Open(HWND dialog)
{
    Work = gReplay;
    Work.filename[sizeof Work.filename - 1] = '\0';
    CheckDlgButton(dialog, IDC_REPLAY_MODE, Work.use ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_REPLAY_MODIFIED, (Work.flags & 1) ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextA(dialog, IDC_REPLAY_FILE, Work.filename);
    EnableReplayControls(dialog);
    CheckRadioButton(dialog, IDC_REPLAY_ALL, IDC_REPLAY_RANGE, Work.rangemode == 1 ? IDC_REPLAY_RANGE : IDC_REPLAY_ALL);
    ShowNumber(dialog, IDC_REPLAY_START, Work.rangestart);
    ShowNumber(dialog, IDC_REPLAY_PRESET, Work.preset);
    Work.speed = ReplaySpeed(Work.speed);
    SetDlgItemInt(dialog, IDC_REPLAY_SPEED, static_cast<UINT>(Work.speed), TRUE);
    if (gIni.lstconv)
        CheckDlgButton(dialog, IDC_REPLAY_CONVERTED, gShell.ReplayState.convertedList ? BST_CHECKED : BST_UNCHECKED);
    else
        ShowWindow(GetDlgItem(dialog, IDC_REPLAY_CONVERTED), SW_HIDE);
}

void Browse(HWND dialog)
{
    if (Refused()) return;
    if (!AskOpenFileName(dialog, kListFileDialog, Work.filename, "Load Listfile for Replay")) return;
    Work.filename[sizeof Work.filename - 1] = '\0';
    SetDlgItemTextA(dialog, IDC_REPLAY_FILE, Work.filename);
    // The box as it stands: checked, the server's settings stay.
    Work.flags = Checked(dialog, IDC_REPLAY_MODIFIED) ? 1 : 0;
    if (LoadReplaySettings(Work) != 0) return;
    // The word format of the module whose list file it is.
    const int m = std::max(ReplayModuleOfFile(Work.filename), 0);
    UpdateTimePatch(m, gTav[m], gSetting[m]);
    EnableReplayControls(dialog);
}

// The list file named in the edit, typed or chosen, into the working copy. With replay on it
// must open: otherwise the message names it, the dialog stays open and nothing is taken.
bool TakeFileName(HWND dialog)
{
    char typed[sizeof Work.filename] = {};
    GetDlgItemTextA(dialog, IDC_REPLAY_FILE, typed, sizeof typed);
    // Cleared: the whole record is copied and published, bytes behind the name included.
    char name[sizeof Work.filename] = {};
    std::string problem;
    if (!ReplayFileName(typed, gShell.StartDirectory, name, sizeof name)) problem = "File name too long!";
    else if (Work.use) problem = ReplayFileProblem(name);
    if (!problem.empty()) {
        ServerMessageBox(problem.c_str(), kMbOk);
        SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_REPLAY_FILE)), TRUE);
        return false;
    }
    std::memcpy(Work.filename, name, sizeof name);
    return true;
}

// A range of sweeps chosen for a list file whose words carry no sweep counter would replay the
// whole file: refused with a message, "All" checked, the dialog open.
bool RangeRefused(HWND dialog)
{
    if (!Work.use || !Checked(dialog, IDC_REPLAY_RANGE)) return false;
    const int format = ListFileFormat(Work.filename);
    if (ReplayRangeOffered(format)) return false;
    char text[400];
    std::snprintf(text, sizeof text,
                  "%.256s holds no sweep counter (word format %x): a range of sweeps cannot be replayed from it, "
                  "only All.",
                  Work.filename, format);
    ServerMessageBox(text, kMbOk);
    EnableReplayControls(dialog);
    return true;
}

void Accept(HWND dialog)
{
    if (Refused()) return;
    // Every field holds a text it takes, or nothing is taken and the dialog stays open.
    WinDlgControls<DlgControls> view(dialog);
    if (!FieldsTaken(view, ReplayFields()) || !TakeFileName(dialog) || RangeRefused(dialog)) return;
    const ReplaySetting before = gReplay;
    gReplay = Work;
    gReplay.flags = Checked(dialog, IDC_REPLAY_MODIFIED) ? 1 : 0;
    if (Checked(dialog, IDC_REPLAY_ALL)) gReplay.rangemode = 0;
    else if (Checked(dialog, IDC_REPLAY_RANGE)) gReplay.rangemode = 1;
    gReplay.rangestart = ReadNumber(dialog, IDC_REPLAY_START, before.rangestart);
    gReplay.preset = ReadNumber(dialog, IDC_REPLAY_PRESET, before.preset);
    gReplay.rangeend = gReplay.rangestart + gReplay.preset;
    gReplay.speed = ReplaySpeed(static_cast<int>(ReadNumber(dialog, IDC_REPLAY_SPEED, before.speed)));
    if (ReplayOn()) {
        if (!(gReplay.flags & 1)) LoadReplaySettings(gReplay);
        else CheckReplayFile(gReplay);
        // A typed file is read only now: one without a sweep counter offers no range.
        if (!ReplayRangeOffered(ListFileFormat(gReplay.filename))) gReplay.rangemode = 0;
    }
    // The menu item shows the replay as it now is (a file gone meanwhile has switched it off).
    HWND main = static_cast<HWND>(gShell.MainWindow);
    if (HMENU menu = main ? GetMenu(main) : nullptr) {
        const DWORD was = CheckMenuItem(menu, CmdReplayDlg, ReplayOn() ? MF_CHECKED : MF_UNCHECKED);
        if (was != static_cast<DWORD>(-1) && ((was & MF_CHECKED) != 0) != ReplayOn())
            InvalidateRect(main, nullptr, TRUE);
    }
    if (gIni.lstconv) {
        gShell.ReplayState.convertedList = Checked(dialog, IDC_REPLAY_CONVERTED) ? 1 : 0;
        if (gShell.ReplayState.convertedList) gDat.savedata |= SaveFlags::ListFile;
        if (gRovud.StoreDatSetting) gRovud.StoreDatSetting(&gDat);
    }
    if (gRovud.StoreReplaySetting) gRovud.StoreReplaySetting(&gReplay);
    SendStatusToAll(162);
    gShell.ClientDialogOpen = 0;
    EndDialog(dialog, IDOK);
}

} // namespace

void EnableReplayControls(HWND dialog)
{
    if (!Work.use) return;
    // The file's own format: a typed name is not loaded before OK.
    const bool range = ReplayRangeOffered(ListFileFormat(Work.filename));
    if (!range) {
        Work.rangemode = 0;
        CheckRadioButton(dialog, IDC_REPLAY_ALL, IDC_REPLAY_RANGE, IDC_REPLAY_ALL);
    }
    for (int id : {IDC_REPLAY_RANGE, IDC_REPLAY_START, IDC_REPLAY_PRESET}) Enable(dialog, id, range);
}

INT_PTR CALLBACK ReplayDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        Open(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case IDC_REPLAY_BROWSE:
        Browse(dialog);
        return TRUE;
    case IDC_REPLAY_ALL:
    case IDC_REPLAY_RANGE:
        Work.rangemode = Checked(dialog, IDC_REPLAY_RANGE) ? 1 : 0;
        if (Work.rangemode == 1) {
            Enable(dialog, IDC_REPLAY_START, true);
            Enable(dialog, IDC_REPLAY_PRESET, true);
        }
        return TRUE;
    case IDC_REPLAY_MODE:
        Work.use = Work.use ? 0 : 1;
        CheckDlgButton(dialog, IDC_REPLAY_MODE, Work.use ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case IDOK:
        Accept(dialog);
        return TRUE;
    case IDCANCEL:
        gShell.ClientDialogOpen = 0;
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}
