// The calibration delays dialog "EDITCALREGS" without its window: the module's current delay
// set in the edits beside the set its firmware calibration measured, the rows by model and
// input count, and the store of OK. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DlgControls.h"
#include "FieldText.h"

class CalRegsView : public DlgControls {};

inline constexpr int kCalDelays = 7;
inline constexpr int32_t kMinCalDelay = -127; // what a delay byte unpacks to (128 stays positive)
inline constexpr int32_t kMaxCalDelay = 128;

// A delay as typed (the whole text a whole number) within kMinCalDelay..kMaxCalDelay; false, and
// `delay` unchanged, for anything else.
bool ParseCalDelay(const std::string& text, int32_t& delay);

// The controls of the seven rows of a row k (0..6): label, edit, measured value.
int CalRowLabel(int row);
int CalRowEdit(int row);
int CalRowFw(int row);
// The label of row k of a module of `model` with module letter `letter`.
std::string CalRowText(int model, char letter, int row);
// Whether row k is shown for a module of `model` with `inputs` inputs.
bool CalRowShown(int model, int inputs, int row);

// The text that the dialog shows in place of "Text" (EditCalRegs keeps it; empty keeps "Text").
extern std::string CalRegsText;

// WM_INITDIALOG for DlgModule.
void InitCalRegsView(CalRegsView& view);
// "Use FW" and "Use after" clicked: checking one clears the other. True when handled.
bool CalRegsCommand(CalRegsView& view, int id);
// OK: the edits (or the measured set with "Use FW") stored as the module's current set, and the
// "use saved values" flag. False, with nothing stored, when an edit holds no delay (named and
// selected).
bool StoreCalRegs(CalRegsView& view);
// The dialog's edit fields and what each takes, named by their rows' labels for DlgModule.
std::vector<FieldRule> CalRegsFields();

// The dialog run modally with the main window as parent (the window side; the tests' fake in
// their place): 1 after OK, 0 after Escape.
int RunEditCalRegsDialog();
