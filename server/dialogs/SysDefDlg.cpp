// The System Definition dialog on its view: the working fields, the flag interlocks, the system
// lists and the commit that groups the modules into systems and programs every module.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "DataLib.h"
#include "DeviceFunctions.h"
#include "DialogFields.h"
#include "Dialogs.h"
#include "Evaluation.h"
#include "Messages.h"
#include "ModuleProgram.h"
#include "ModuleRecord.h"
#include "Settings.h"
#include "SettingsFileNames.h"
#include "SettingsLoader.h"
#include "Shell.h"
#include "SpectrumMemory.h"
#include "SysDefIds.h"
#include "SysDefModel.h"
#include "SystemDefinition.h"
#include "TimeBase.h"
#include "WaitInfo.h"

// Edits the grouping of modules into systems and the digital output flags on a working copy, and
// commits it to the live records on request. InitSysDefView loads the copy from gDef and gTav and
// has to run before any command. SysDefCommand then routes each control: list and flag clicks
// change only the copy and the view, while OK, Save and Apply go through ApplySysDefDlg, which
// writes the records and reprograms the modules. The order of steps in that commit matters, since
// later steps work on what earlier ones stored.
SysDefWork DlgSysDef;

namespace {

constexpr int kMessageMs = 3000;
constexpr size_t kStartValueChars = 60;

// Ordered by system, so system n has its list at index n - 1.
constexpr int kLists[] = {IDC_SYS_LIST1, IDC_SYS_LIST2, IDC_SYS_LIST3, IDC_SYS_LIST4};

// The flag bit of each check box (1181/1182, the radio pair, are read at the commit).
struct FlagBox {
    int id;
    uint32_t bit;
};
// The push-pull bit is not here because two radio buttons share it; SysDefCommand handles them in
// cases of their own.
constexpr FlagBox kFlagBoxes[] = {
    {IDC_SYS_STATUSDIG, DigFlag::StatusDig}, {IDC_SYS_VALUEINCR, DigFlag::ValueIncr}, {IDC_SYS_INVERT, DigFlag::Invert},
    {IDC_SYS_DIG4, DigFlag::Dig4},           {IDC_SYS_GO, DigFlag::GoStart},          {IDC_SYS_DIG6, DigFlag::Dig6},
    {IDC_SYS_DIG7, DigFlag::Dig7},           {IDC_SYS_WATCH, DigFlag::Watch},         {IDC_SYS_HIGHSTART, DigFlag::HighAtStart},
    {IDC_SYS_LOWSTOP, DigFlag::LowAtStop},   {IDC_SYS_CLEAR, DigFlag::ClearBeforeStart},
};

// A result of 0 also means that the id is no flag box, which ToggleSysDefFlag and SysDefCommand
// use as their test.
uint32_t BitOf(int id)
{
    for (const FlagBox& b : kFlagBoxes)
        if (b.id == id) return b.bit;
    return 0;
}

int Modules()
{
    return ModuleCount();
}

// The templates with the system lists: two modules or more.
bool HasLists()
{
    return Modules() >= 2;
}

// "Any Preset stops all" exists in COMBDLG and COMB3DLG only.
bool HasAnyPreset()
{
    return Modules() == 2 || Modules() == 3;
}

// Module 2 becomes "C"; ModuleOfItem turns the letter back into the number, so the two must change
// together.
std::string ItemOf(int m)
{
    return std::string(1, static_cast<char>('A' + m));
}

// A system number outside 1 to the module count puts the module in the not-active list, which also
// keeps the index into kLists in range.
void FillLists(SysDefView& view)
{
    for (int list : kLists) view.ListReset(list);
    view.ListReset(IDC_SYS_NOTACTIVE);
    if (!HasLists()) return;
    for (int m = 0; m < Modules(); ++m) {
        const int sys = DlgSysDef.sysnum[m];
        view.ListAdd(sys >= 1 && sys <= Modules() ? kLists[sys - 1] : IDC_SYS_NOTACTIVE, ItemOf(m));
    }
}

bool RefusedWhileAcquiring()
{
    if (!AnyModuleAcquiring()) return false;
    ShowWaitInfo(kMessageMs, "Measurement is running! Please stop first!");
    return true;
}

bool CalibrationPending()
{
    for (int m = 0; m < Modules(); ++m)
        if (gModuleRecord[m].CalibRequest != 0) return true;
    return false;
}

} // namespace

// Flips the clicked bit, then adjusts the bits that depend on it. With only Dig4 set (0x010), a
// click on the GO box gives 0x030, and the interlock drops Dig4 and adds Watch and HighAtStart,
// leaving 0x320. Other boxes may change too, so the caller has to redraw them all.
uint32_t ToggleSysDefFlag(uint32_t flags, int id)
{
    const uint32_t bit = BitOf(id);
    if (!bit) return flags;
    flags ^= bit;
    const bool on = (flags & bit) != 0;
    switch (id) {
    case IDC_SYS_STATUSDIG:
        if (on) flags &= ~DigFlag::ValueIncr;
        break;
    case IDC_SYS_VALUEINCR:
        if (on) flags &= ~(DigFlag::StatusDig | DigFlag::Dig4 | DigFlag::GoStart | DigFlag::Dig6 | DigFlag::Dig7);
        break;
    case IDC_SYS_DIG4:
        if (on) flags &= ~(DigFlag::ValueIncr | DigFlag::GoStart);
        break;
    case IDC_SYS_GO:
        if (on) flags = (flags & ~DigFlag::Dig4) | DigFlag::Watch | DigFlag::HighAtStart;
        break;
    case IDC_SYS_HIGHSTART:
        // Off takes "Low at Stop" with it; only when it is on, or the two would toggle back.
        if (!on && (flags & DigFlag::LowAtStop)) flags = ToggleSysDefFlag(flags, IDC_SYS_LOWSTOP);
        break;
    case IDC_SYS_LOWSTOP:
        // Low at Stop needs High at Start: from 0 the click gives 0x400 and the nested call makes
        // it 0x600. The nested call turns its bit on, so it does not call back.
        if (on && !(flags & DigFlag::HighAtStart)) flags = ToggleSysDefFlag(flags, IDC_SYS_HIGHSTART);
        break;
    default:
        break;
    }
    return flags;
}

// Packs two bits per module: systems 1, 2, 2 become codes 0, 1, 1 and the word 0x14. The array
// must hold at least as many entries as the clamped module count.
uint32_t ComposeSystemWord(const int32_t* sysnum, int modules, bool anyPresetStopsAll)
{
    uint32_t word = 0;
    for (int m = 0; m < std::clamp(modules, 0, kMaxModules); ++m) {
        const int32_t sys = sysnum[m];
        const uint32_t code = sys >= 1 && sys <= kMaxModules ? static_cast<uint32_t>(sys - 1) : 0;
        word |= code << (2 * m);
    }
    if (anyPresetStopsAll) word |= kAnyPresetStopsAll;
    return word;
}

// ApplySysDefDlg checks the field with this rule and ParseStartValue reads it with the same one,
// so both work with one range.
std::vector<FieldRule> SysDefFields()
{
    return {{IDC_SYS_STARTVALUE, "Dig out value", FieldKind::Whole, 0, 255, nullptr, nullptr}};
}

bool ParseStartValue(const std::string& text, uint32_t& value)
{
    double v = 0;
    if (!ReadFieldNumber(SysDefFields()[0], text.substr(0, kStartValueChars), v)) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

// Only the first character counts. An empty item, as a failed list read returns, gives -1, and the
// list commands then do nothing.
int ModuleOfItem(const std::string& item)
{
    if (item.empty()) return -1;
    const int m = item[0] - 'A';
    const int defined = std::clamp(gCDef.nmodules, 0, kMaxModules);
    return m >= 0 && m < defined ? m : -1;
}

const char* SysDefTemplateName(int modules)
{
    static const char* const kNames[] = {"SYS0DLG", "COMBDLG", "COMB3DLG", "COMB4DLG"};
    return kNames[std::clamp(modules, 1, kMaxModules) - 1];
}

// Only opening resets the selected module; InitSysDefView alone reloads the fields and keeps it.
void OpenSysDefView(SysDefView& view)
{
    DlgSysDef.selected = 0;
    InitSysDefView(view);
}

void InitSysDefView(SysDefView& view)
{
    // The flags and the start value come from module A and stand for the whole dialog; the commit
    // writes the flags back to every module.
    DlgSysDef.sysword = gDef.sysdef;
    DlgSysDef.flags = gTav[0].digio;
    DlgSysDef.digval = gTav[0].digval;
    for (int m = 0; m < kMaxModules; ++m) {
        DlgSysDef.sysnum[m] = m < Modules() ? gTav[m].sysnum : 0;
        DlgSysDef.sweepmode[m] = gTav[m].sweepmode;
    }
    FillLists(view);
    ShowSysDefChecks(view);
    view.SetText(IDC_SYS_STARTVALUE, std::to_string(DlgSysDef.digval));
}

// Redraws every check from the working words, which is how boxes changed by an interlock become
// visible. One bit drives both radio buttons, so exactly one of them is on.
void ShowSysDefChecks(SysDefView& view)
{
    for (const FlagBox& b : kFlagBoxes) view.Check(b.id, (DlgSysDef.flags & b.bit) != 0);
    view.Check(IDC_SYS_ANYPRESET, (DlgSysDef.sysword & kAnyPresetStopsAll) != 0);
    const bool pushPull = (DlgSysDef.flags & DigFlag::PushPull) != 0;
    view.Check(IDC_SYS_PUSHPULL, pushPull);
    view.Check(IDC_SYS_OPENDRAIN, !pushPull);
}

void SelectSystemModule(SysDefView& view, int list)
{
    const int position = view.ListSelection(list);
    if (position < 0) return;
    const int m = ModuleOfItem(view.ListText(list, position));
    if (m >= 0) DlgSysDef.selected = m;
}

// The caller must pass a list and a system number that belong together. Only the view and the
// working copy change here.
void AddSystemModule(SysDefView& view, int list, int system)
{
    const int position = view.ListSelection(IDC_SYS_NOTACTIVE);
    if (position < 0) return;
    // The text is read before the deletion, after which the position would refer to another entry.
    const std::string item = view.ListText(IDC_SYS_NOTACTIVE, position);
    const int m = ModuleOfItem(item);
    if (m < 0) return;
    view.ListDelete(IDC_SYS_NOTACTIVE, position);
    // Selecting the first remaining entry lets repeated clicks move one module after another.
    view.ListSelect(IDC_SYS_NOTACTIVE, 0);
    view.ListAdd(list, item);
    DlgSysDef.selected = m;
    DlgSysDef.sysnum[m] = system;
}

void RemoveSystemModule(SysDefView& view, int list)
{
    const int position = view.ListSelection(list);
    if (position < 0) return;
    const std::string item = view.ListText(list, position);
    const int m = ModuleOfItem(item);
    if (m < 0) return;
    view.ListDelete(list, position);
    view.ListAdd(IDC_SYS_NOTACTIVE, item);
    view.ListSelect(IDC_SYS_NOTACTIVE, view.ListCount(IDC_SYS_NOTACTIVE) - 1);
    DlgSysDef.selected = m;
    DlgSysDef.sysnum[m] = 0;
}

// Goes from the last entry to the first, so deletions do not shift the positions still to come.
// Each entry is selected first because RemoveSystemModule acts on the selection; one it refuses
// stays, and the loop still ends.
void RemoveAllSystemModules(SysDefView& view, int list)
{
    for (int position = view.ListCount(list) - 1; position >= 0; --position) {
        view.ListSelect(list, position);
        RemoveSystemModule(view, list);
    }
}

// Both checks that can refuse come before the first write, so a false return leaves the live
// records and the working copy unchanged.
bool ApplySysDefDlg(SysDefView& view)
{
    // The commit reprograms every module and may lay the spectra out again.
    if (RefusedWhileAcquiring()) return false;
    if (!FieldsTaken(view, SysDefFields())) return false;
    const int modules = Modules();
    // 1. The GO-Line start watches the line and sets it high at the start.
    if (DlgSysDef.flags & DigFlag::GoStart) {
        // Applied again here because the user can clear Watch or High at Start after choosing the
        // GO start; flags of 0x020 become 0x320.
        DlgSysDef.flags = (DlgSysDef.flags & ~DigFlag::Dig4) | DigFlag::Watch | DigFlag::HighAtStart;
        view.Check(IDC_SYS_WATCH, true);
        view.Check(IDC_SYS_HIGHSTART, true);
    }
    // 2. The start value of the digital outputs.
    ParseStartValue(view.Text(IDC_SYS_STARTVALUE), gTav[0].digval);
    // 3. Each module's system and time base.
    for (int m = 0; m < modules; ++m) {
        gTav[m].sysnum = DlgSysDef.sysnum[m];
        // Only a change of the 100 ps bit counts. Then the whole sweep mode is taken over and the
        // matching time base is set; other differing bits alone leave the record as it is.
        if ((gTav[m].sweepmode ^ DlgSysDef.sweepmode[m]) & SweepMode::Res100ps) {
            gTav[m].sweepmode = DlgSysDef.sweepmode[m];
            if (DlgSysDef.sweepmode[m] & SweepMode::Res100ps)
                Set100psMode(m);
            else
                Set80psMode(m);
        }
    }
    // Composed without bit 31, which is added further down from the check box.
    uint32_t word = ComposeSystemWord(DlgSysDef.sysnum, modules, false);
    // 4. Push-pull outputs, for every module.
    if (view.Checked(IDC_SYS_PUSHPULL))
        DlgSysDef.flags |= DigFlag::PushPull;
    else
        DlgSysDef.flags &= ~DigFlag::PushPull;
    for (int m = 0; m < modules; ++m) gTav[m].digio = DlgSysDef.flags;
    // 5. Without the box (SYS0DLG, COMB4DLG) the bit goes.
    if (HasAnyPreset() && view.Checked(IDC_SYS_ANYPRESET)) word |= kAnyPresetStopsAll;
    DlgSysDef.sysword = word;
    gDef.sysdef = word;
    // 6. A module in no system counts as system 1 in the word but keeps its own number 0.
    ApplySystemDefinition(word);
    for (int m = 0; m < modules; ++m) {
        if (DlgSysDef.sysnum[m] != 0) continue;
        // Has to follow ApplySystemDefinition, because the word cannot tell a module in no system
        // from one in system 1: both have code 0.
        gTav[m].sysnum = 0;
        if (gRovud.StoreTAVSetting) gRovud.StoreTAVSetting(&gTav[m], m);
    }
    UpdateDigOutputs();
    // 7. Every base spectrum's setting published.
    for (int s = 0; s < std::clamp(gDef.nbase, 0, kMaxSpectra); ++s) {
        StoreSpectrumSetting(s);
        if (gShell.hStatusDlg) EnableStatusControls(gShell.hStatusDlg, s);
    }
    // 8. Every module's thresholds and programming.
    for (int m = 0; m < modules; ++m) {
        SetDacThresholds(m);
        SetModuleHardware(m, 0);
    }
    // 9. The status published.
    PublishAllStatus();
    // 10. 139 when sections went, then 162.
    PostLayoutStatus();
    return true;
}

// Clears the state only; ending the window is left to the dialog procedure.
void CloseSysDef()
{
    hSysDefDlg = nullptr;
    gShell.ClientDialogOpen = 0;
}

int SysDefCommand(SysDefView& view, int id, int notification)
{
    switch (id) {
    case 1:
        if (!ApplySysDefDlg(view)) return -1;
        CloseSysDef();
        return 1;
    case IDC_SYS_SAVE:
        if (!ApplySysDefDlg(view)) return -1;
        SaveAllSettings();
        CloseSysDef();
        return 1;
    case IDC_SYS_APPLY:
        // The commit runs on every Apply. The dialog closes only if it succeeded and a module has
        // a calibration request waiting; otherwise it stays open.
        if (!ApplySysDefDlg(view) || !CalibrationPending()) return -1;
        CloseSysDef();
        return 1;
    case 2:
        CloseSysDef();
        return 0;
    case IDC_SYS_REMOTE:
        view.RunRemoteDialog();
        return -1;
    case IDC_SYS_ADD1: AddSystemModule(view, IDC_SYS_LIST1, 1); return -1;
    case IDC_SYS_ADD2: AddSystemModule(view, IDC_SYS_LIST2, 2); return -1;
    case IDC_SYS_ADD3: AddSystemModule(view, IDC_SYS_LIST3, 3); return -1;
    case IDC_SYS_ADD4: AddSystemModule(view, IDC_SYS_LIST4, 4); return -1;
    case IDC_SYS_REMOVE1: RemoveSystemModule(view, IDC_SYS_LIST1); return -1;
    case IDC_SYS_REMOVE2: RemoveSystemModule(view, IDC_SYS_LIST2); return -1;
    case IDC_SYS_REMOVE3: RemoveSystemModule(view, IDC_SYS_LIST3); return -1;
    case IDC_SYS_REMOVE4: RemoveSystemModule(view, IDC_SYS_LIST4); return -1;
    case IDC_SYS_REMOVEALL1: RemoveAllSystemModules(view, IDC_SYS_LIST1); return -1;
    case IDC_SYS_REMOVEALL2: RemoveAllSystemModules(view, IDC_SYS_LIST2); return -1;
    case IDC_SYS_REMOVEALL3: RemoveAllSystemModules(view, IDC_SYS_LIST3); return -1;
    case IDC_SYS_REMOVEALL4: RemoveAllSystemModules(view, IDC_SYS_LIST4); return -1;
    case IDC_SYS_LIST1:
    case IDC_SYS_LIST2:
    case IDC_SYS_LIST3:
    case IDC_SYS_LIST4:
        SelectSystemModule(view, id);
        return -1;
    case IDC_SYS_ANYPRESET:
        // This keeps the display in step; the commit takes the bit from the check box itself.
        DlgSysDef.sysword ^= kAnyPresetStopsAll;
        ShowSysDefChecks(view);
        return -1;
    case IDC_SYS_PUSHPULL:
        // Sets the bit instead of flipping it, so a repeated click on the same radio button
        // changes nothing.
        DlgSysDef.flags |= DigFlag::PushPull;
        ShowSysDefChecks(view);
        return -1;
    case IDC_SYS_OPENDRAIN:
        DlgSysDef.flags &= ~DigFlag::PushPull;
        ShowSysDefChecks(view);
        return -1;
    default:
        break;
    }
    // Notification 0 is a button click; other notifications must not flip the bit, or one user
    // action could toggle it twice.
    if (BitOf(id) && notification == 0) {
        DlgSysDef.flags = ToggleSysDefFlag(DlgSysDef.flags, id);
        ShowSysDefChecks(view);
    }
    return -1;
}
