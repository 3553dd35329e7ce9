// The module settings dialog "HARDWDLG2" without its window: the rules of its controls, its
// fill, its command handlers and its commits work on the working copies (Dialogs.h) and on a
// view of the controls, which the dialog procedure gives as the real controls and the tests as
// a record of them. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CycleRules.h"
#include "DlgControls.h"
#include "FieldText.h"
#include "SettingsRecords.h"

// The controls as the rules see them.
class HardwView : public DlgControls {
public:
    // The range edit (138) shows a corrected range.
    void ShowRange(uint32_t range);
};

inline constexpr int kSyncCodes = 64;
inline constexpr int kModelNoStart = 6;  // "VEROR": no start input, stop inputs 1..8
inline constexpr int kModelTwoInputs = 5; // "DUZIR1": only the start and the first stop input
inline constexpr int kBinWidths = 25;     // 2^0 .. 2^24
inline constexpr int kFifoSizes = 6;      // 0, 1, 2, 4, 8, 16 GB
inline constexpr int64_t kMaxLstchan = (int64_t{1} << 48) - 1;

// The sync source entries in list order for a model and PLL value.
std::vector<std::string> SyncSourceList(int model, uint32_t pllValue);
// Model 5 lists fewer inputs: position and code are translated; the other models use the code.
int SyncCodeOfPosition(int model, int position);
int SyncPositionOfCode(int model, int code);

// The time of 64 bins in ns (6.4 x 1e10 / f); 0 for a module without a PLL value.
double TimeUnit64(uint32_t pllValue);
// The conversions of the time edits; each false (target unchanged) without a time unit or
// without a number. A negative time is taken as 0.
bool ParseIntText(const std::string& text, int32_t& value);
bool ParseDoubleText(const std::string& text, double& value);
bool FstchanFromNs(double ns, double unit, double& fstchan);
bool HoldAfterFromNs(double ns, double unit, double& holdafter);
bool LstchanFromSeconds(double seconds, double unit, int64_t& lstchan);

// The y-range (cycles) of the tag bits: TagRangeCycles.

// The dialog's edit fields and what each takes; the time fields' limits follow the clock of
// DlgModule's module.
std::vector<FieldRule> HardwFields();
// True when every field a user can type into holds a text its field takes; otherwise the first
// that does not is named in a message and selected, and nothing is committed.
bool HardwFieldsTaken(HardwView& view);

// The dialog's rules. Each acts on the working copies of DlgModule.
void InitHardwView(HardwView& view);   // the opening: lists filled, DlgModule 0, then the fill
void FillHardwView(HardwView& view);   // InitHardwDlg's steps
void ReadHardwCombos(HardwView& view); // ReadHardwDlgCombos
void ShowRefChannel(HardwView& view);
void ShowTagRange(HardwView& view, TAVSetting& setting);
void FillSourceCombos(HardwView& view);
void ShowPeriodControls(HardwView& view, bool show);
// A WM_COMMAND of a control other than the commit and dialog buttons; notification is the
// high word of wParam. True when handled.
bool HardwCommand(HardwView& view, int id, int notification);
// Edit 245: the settings file names taken from it. False after "Please use a shorter
// filename!" (the names stay).
bool TakeSetupName(HardwView& view);
// The setup name shown for module A's settings file: without the module letter and the
// extension; "KORV" for the built-in names.
std::string SetupNameOf(const char* moduleAFile);

// The commits. The result is the dialog's end code, or -1 while it stays open.
int CommitHardw(HardwView& view, int button); // 1 OK, 103 Save Settings, 247 Apply
// The checks every commit of the working copies makes once the combos are read (OK, Apply,
// Save and the commits around the inspection): a range the layout adjusts is named, one no
// spectrum can hold refused, and counts that the layout would throw away are asked for first,
// naming them. False when nothing may be applied (nothing has changed then).
bool HardwLayoutAgreed(HardwView& view);
// After the modules' settings are applied: the derived spectra follow their sources' new ranges
// (none beyond the inputs with module A's spectra longer than 65536 channels) and every section
// is laid out again, as the question of HardwLayoutAgreed planned it.
void LayOutDerivedSpectraAfterCommit();
// A question of the commit is open: the dialog takes no Cancel (nor another commit).
bool HardwQuestionOpen();
void LoadHardwSettings(HardwView& view);      // 246
