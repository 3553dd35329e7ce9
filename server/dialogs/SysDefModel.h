// The System Definition dialog ("SYS0DLG", "COMBDLG", "COMB3DLG", "COMB4DLG") without its
// window: its working fields, the interlocks of the flags word, the system lists, and the
// commit. The dialog procedure (SysDefDlg_win.cpp) gives a view of the real controls, the tests
// a record of them. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DlgControls.h"
#include "FieldText.h"
#include "SettingsRecords.h"

// The controls as the rules see them: check boxes and texts of DlgControls, the five list
// boxes of modules, and the remote-control dialog run over this one.
class SysDefView : public DlgControls {
public:
    virtual void ListReset(int list) = 0;
    virtual void ListAdd(int list, const std::string& item) = 0;
    virtual void ListDelete(int list, int position) = 0;
    virtual void ListSelect(int list, int position) = 0; // -1: none
    virtual int ListSelection(int list) const = 0;       // -1 when none
    virtual int ListCount(int list) const = 0;
    virtual std::string ListText(int list, int position) const = 0;
    virtual void RunRemoteDialog() = 0; // "PORTEXDLG"
};

// The dialog's working fields, filled when it opens.
struct SysDefWork {
    uint32_t sysword;                // DefData's system word: bits 2m, 2m+1 system - 1 of module m; bit 31
    uint32_t flags;                  // module A's digio
    uint32_t digval;                 // module A's digval
    int32_t selected;                // module last chosen or moved in a list
    int32_t sysnum[kMaxModules];     // 0 not active, 1..4
    uint32_t sweepmode[kMaxModules]; // bit 26: 100 ps instead of 80 ps
};
extern SysDefWork DlgSysDef;

// Bits of the flags word (module A's digio).
namespace DigFlag {
inline constexpr uint32_t StatusDig = 1u << 0;
inline constexpr uint32_t ValueIncr = 1u << 1;
inline constexpr uint32_t Invert = 1u << 2;
inline constexpr uint32_t PushPull = 1u << 3;
inline constexpr uint32_t Dig4 = 1u << 4;
inline constexpr uint32_t GoStart = 1u << 5;
inline constexpr uint32_t Dig6 = 1u << 6;
inline constexpr uint32_t Dig7 = 1u << 7;
inline constexpr uint32_t Watch = 1u << 8;
inline constexpr uint32_t HighAtStart = 1u << 9;
inline constexpr uint32_t LowAtStop = 1u << 10;
inline constexpr uint32_t ClearBeforeStart = 1u << 11;
} // namespace DigFlag
inline constexpr uint32_t kAnyPresetStopsAll = 1u << 31;

// ----- rules in plain values ------------------------------------------------------------------

// The flags word after a click on check box `id`, with its interlocks; any other id leaves it.
uint32_t ToggleSysDefFlag(uint32_t flags, int id);
// The system word of the modules' system numbers: bits 2m, 2m+1 = system - 1, a module in no
// system (0) or out of range counting as system 1; bit 31 for "Any Preset stops all".
uint32_t ComposeSystemWord(const int32_t* sysnum, int modules, bool anyPresetStopsAll);
// The start value of edit 149: true with a number from 0 to 255, else false (value unchanged).
bool ParseStartValue(const std::string& text, uint32_t& value);
// The dialog's edit fields and what each takes.
std::vector<FieldRule> SysDefFields();
// The module of a list item ("A" to "D"); -1 when its letter is no module of the definition.
int ModuleOfItem(const std::string& item);

// ----- the dialog on its view ------------------------------------------------------------------

// Which template the module count gives: 1 SYS0DLG, 2 COMBDLG, 3 COMB3DLG, 4 COMB4DLG.
const char* SysDefTemplateName(int modules);
// The opening: the selected module 0, then InitSysDefView.
void OpenSysDefView(SysDefView& view);
// InitSysDefDlg's steps: the working fields from the live records and the controls from them.
void InitSysDefView(SysDefView& view);
// The check boxes and radio buttons from the flags and system words.
void ShowSysDefChecks(SysDefView& view);
void SelectSystemModule(SysDefView& view, int list);
void AddSystemModule(SysDefView& view, int list, int system);
void RemoveSystemModule(SysDefView& view, int list);
void RemoveAllSystemModules(SysDefView& view, int list);
// The commit; false, with nothing committed, while a module acquires or reads out.
bool ApplySysDefDlg(SysDefView& view);
// A WM_COMMAND: the dialog's end code (1 OK, 0 Cancel), or -1 while it stays open.
int SysDefCommand(SysDefView& view, int id, int notification);
// The dialog closed: hSysDefDlg and ClientDialogOpen cleared.
void CloseSysDef();
