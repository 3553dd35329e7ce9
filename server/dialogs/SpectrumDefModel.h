// The spectrum definitions dialog "SETDISPLAY" and its definition dialogs ("CALCSPEC",
// "CALCSPEC3"/"CALCSPEC4", "LISTMAP", "CALCTOF", "SCALERTOF") without their windows: the
// dialog state, the rules that fill and read the controls, and the apply step. The dialog
// procedures (SpectrumDefDlg_win.cpp) give a view of the real controls, the tests a record of them.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "DlgControls.h"
#include "FieldText.h"
#include "EvalPlan.h"
#include "SettingsRecords.h"

// The controls as the rules see them. The list box of "SETDISPLAY" has calls of its own.
class SpectrumDefView : public DlgControls {
public:
    virtual void ListReset() = 0;
    virtual void ListAdd(const std::string& line) = 0;
    virtual void ListReplace(int position, const std::string& line) = 0;
    virtual void ListDelete(int position) = 0;
    virtual void ListSelect(int position) = 0;
    virtual int ListSelection() const = 0;
    // A definition dialog run modally over this one: its end code.
    enum class Sub { ListMap, CalcSpec, CalcTof, ScalerTof, Interleaved3, Interleaved4, Conditions };
    virtual int RunDialog(Sub which) = 0;
};

// The definition being edited: the 80 bytes of a SettingData that the dialogs edit, then the
// edit variables of the definition dialogs (never copied back).
struct SpectrumEditBlock {
    SettingData def;     // bytes 0..79 in use
    uint32_t ysize;      // rows of a map or an S1 x S2 spectrum
    uint32_t xshift;
    uint32_t yshift;
    uint32_t scakind;    // 0 S1, 1 S2, 2 S1 x S2
    int64_t xoffrem;     // S1 x S2: offset mod xdim
    int64_t xoffquot;    // and offset div xdim
};

// Section fields that the definition dialogs change: kept here until the apply step writes
// them into the spectrum's text and value sections, dropped on Cancel.
struct SectionEdit {
    bool name;
    bool unit;
    bool cal;
    bool threshold; // the high half of bitshift in DlgSpecHead is to be written live
    char namebuf[60];
    char unitbuf[40];
    double caloff;
    double calfact;
};

extern DefData DlgDefBlock;
extern SpectrumEditBlock DlgSpecEdit;
extern int32_t DlgEditSpectrum;
extern int32_t DlgIsumSlots[3];
extern int32_t DlgSourceModule;
extern int32_t DlgCondMap[65];
extern int32_t DlgCondCount;
extern int32_t DlgSrcMap[kMaxSpectra];
extern int32_t DlgSrcCount;
extern SectionEdit DlgSectionEdits[kMaxSpectra];

// ----- rules in plain values ------------------------------------------------------------------

// How often a must be doubled to reach at least b: Doublings (EvalPlan.h).
// The candidate ranges of a source range R, largest first (R halved above 65536, then halved
// rounding up down to 2, then 1; at most 17). A combo shows them in reverse.
std::vector<uint32_t> RangeList(uint32_t r);
// The range list of TOF spectra: 65536 halved down to 2, then 1.
std::vector<uint32_t> TofRangeList();
// The combo entries ("%ld") of a range list, ascending, and the value at a combo position.
std::vector<std::string> RangeEntries(const std::vector<uint32_t>& list);
uint32_t RangeAt(const std::vector<uint32_t>& list, int position);
int PositionOfRange(const std::vector<uint32_t>& list, uint32_t value); // -1 when not listed

// A decoded source that names a slot of the table (0..63); anything else counts as inactive.
bool IsTableSlot(int slot);
// The spectrum name shown for a slot: its pending name, else the name line of its section.
std::string SlotName(int slot);
void SetPendingName(int slot, const std::string& name);
// Live and working range of a decoded source; 0 for one outside the table.
uint32_t LiveRange(int slot);
uint32_t WorkRange(int slot);
// The base-spectrum count of the working definition block, clamped to the table.
int WorkBase();
int WorkUsed();
// The list line of a definition (no MAP correction; ydim is what the line shows).
std::string SpectrumLine(int slot, const SettingData& d, uint32_t ydim);

// ----- "SETDISPLAY" ---------------------------------------------------------------------------

void CopyDefsToDlg();
int ShowSpecDefinition(SpectrumDefView& view, int slot, int replace, int position);
int FindFreeSpectrum();
int FindFreeSpectra();
void FillConditionCombo(SpectrumDefView& view);
// The condition chosen in combo 270 into bits 16..31 of active; no selection keeps them.
void TakeCondition(SpectrumDefView& view, uint32_t& active);
// The OK of a definition dialog for a spectrum of `kind`: true, after a message box that says
// why, when the edited sources and the chosen condition lie in two modules (nothing is stored
// then and the dialog stays open).
bool RefusedAcrossModules(SpectrumDefView& view, uint32_t kind);
void InitSetDisplay(SpectrumDefView& view);
// A WM_COMMAND of "SETDISPLAY": the dialog's end code, or -1 while it stays open.
int SetDisplayCommand(SpectrumDefView& view, int id);
// The apply step of OK and Delete All: false (nothing applied) while a module acquires.
bool ApplySpectrumDefs(SpectrumDefView& view);
// The dialog closed (OK or Cancel): the handle and the client flag cleared, the pending
// section changes dropped.
void CloseSetDisplay();

// ----- "CALCSPEC" and the interleaved dialogs --------------------------------------------------

void InitCalcSpec(SpectrumDefView& view);
void FillCalcSourceCombos(SpectrumDefView& view);
void MakeCalcSpecName(SpectrumDefView& view);
int CalcSpecCommand(SpectrumDefView& view, int id, int notification);
// model6: "CALCSPEC4" (model 6), else "CALCSPEC3".
void InitInterleaved(SpectrumDefView& view, bool model6);
int InterleavedCommand(SpectrumDefView& view, int id, bool model6);
// After the definitions are applied: the high half of an input's bit shift is both the lowest
// channel its derived spectra collect and, for the first input of an interleaved pair (and the
// input of the start pair), that pair's largest edge distance. Where an interleaved pair is
// defined and a derived spectrum that is no pair collects such an input, a self-closing message
// says that the distance is its threshold too. `model6`: module A is of model 6.
void TellThresholdsThatArePairDistances(bool model6);

// ----- "LISTMAP", "CALCTOF", "SCALERTOF" --------------------------------------------------------

void InitListMap(SpectrumDefView& view);
void FillMapSourceCombos(SpectrumDefView& view);
void MakeMapSpecName(SpectrumDefView& view);
int ListMapCommand(SpectrumDefView& view, int id, int notification);
void InitCalcTof(SpectrumDefView& view);
void FillTofSourceCombos(SpectrumDefView& view);
void MakeTofSpecName(SpectrumDefView& view);
int CalcTofCommand(SpectrumDefView& view, int id, int notification);
void InitScalerTof(SpectrumDefView& view);
void ShowScalerSpecDef(SpectrumDefView& view);
void FillScalerSourceCombos(SpectrumDefView& view);
void ShowScalerMapControls(SpectrumDefView& view, bool show);
void MakeScalerSpecName(SpectrumDefView& view);
int ScalerTofCommand(SpectrumDefView& view, int id, int notification);

// Shared by the definition dialogs.
std::string Num(long long v);
std::string ThresholdText(int s); // a stored 0 shows as 50
bool IsBaseSlot(int s);           // below the working base-spectrum count
bool InputActive(int s);          // a base slot with bit 0 of its DefData active word
// Threshold text into the high half of bitshift of s (below 1 or unreadable: 50; not below
// limit: ignored), marked for the apply step.
void StoreThreshold(int s, const std::string& text, int32_t limit);
// The edit fields of the definition dialogs and what each takes: a threshold below the limit
// (the range of its spectrum), an interleaved pair's distance within the module's range, a
// spectrum name of at most 59 characters.
FieldRule ThresholdRule(int id, const char* name, int64_t limit);
FieldRule DistanceRule(int id, const char* name, int module);
inline FieldRule NameRule(int id, const char* name)
{
    return {id, name, FieldKind::Name, 0, 59, nullptr, nullptr};
}
std::vector<FieldRule> CalcSpecFields();    // "CALCSPEC"
std::vector<FieldRule> InterleavedFields(); // "CALCSPEC3", "CALCSPEC4"
std::vector<FieldRule> ListMapFields(const SpectrumDefView& view); // "LISTMAP": offsets where ticked
std::vector<FieldRule> CalcTofFields();     // "CALCTOF": its name
std::vector<FieldRule> ScalerTofFields();   // "SCALERTOF"
void SetSourceHalf(int half, int s); // a source combo's slot into the low (0) or high half of param
void FillModuleCombo(SpectrumDefView& view);
void StartEdit();  // DlgSpecEdit from DlgSpecHead[DlgEditSpectrum]
void FinishEdit(); // and back
// The source entries of module m: its active inputs, then the derived slots that `derived`
// accepts; DlgSrcMap keeps their slots.
std::vector<std::string> SourceEntries(int m, bool (*derived)(int slot, int module));
int SourcePosition(int s);
// The module of a decoded source; 0 for one outside the table.
int ModuleOfSource(int s);

// Notifications as the rules see them (the high word of wParam).
inline constexpr int kNotifyClicked = 0;
inline constexpr int kNotifySelChange = 1;
inline constexpr int kNotifyEditChange = 5; // CBN_EDITCHANGE
