// The module inspection dialog without its window: monitor values, the list-data word format
// that the working copies select, the reference oscillator, the test modes and the test pulser,
// and the calibration requests; and the steps of the module settings dialog's "Test,
// &Inspect..." around it. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DlgControls.h"

class HardwView;

class InspectView : public DlgControls {};

inline constexpr int kFormatLines = 8; // 1321..1328
inline constexpr int kMonitorRows = 24;

// The test-mode word of a module (ModuleRecord::TestFlags) as the dialog sets it.
namespace TestMode {
inline constexpr uint32_t Usb = 1u << 0;
inline constexpr uint32_t Ram = 1u << 1;
inline constexpr uint32_t FifoFull = 1u << 2;
} // namespace TestMode

// The lines 1321.. of the list-data format for a word-format code and speed code.
std::vector<std::string> ListFormatLines(uint16_t code, int speed);
// The monitor value fields of a model: field id and text of value i, for the rows the model has.
struct MonitorField {
    int value;
    int id;
    std::string text;
};
std::vector<MonitorField> MonitorFields(int model, const double values[kMonitorRows]);
// The pattern list of a test mode word: "Test USB" first, then "Test RAM"; empty without either.
std::vector<std::string> TestPatternList(uint32_t testMode);
// The template of the inspection dialog for a module of `model` in or outside service mode.
const char* InspectTemplate(int model, bool service);
// The template for DlgModule ("factory=" of "KORV.INI" is the service mode).
const char* InspectTemplate();
// The caption for the current module: "" (the template's) with one module, else
// "Inspect KORV module %c #%d".
std::string InspectCaption();

// The monitor values, the list-data format and the test modes of the dialog, each for DlgModule.
void ShowMonitorValues(InspectView& view);
void ShowListFormat(InspectView& view);
void ShowTestMode(InspectView& view);
// WM_INITDIALOG (the caption aside).
void InitInspectView(InspectView& view);
// A WM_COMMAND; notification is the high word of wParam. The dialog's end code, or -1 while it
// stays open.
int InspectCommand(InspectView& view, int id, int notification);

// "Test, &Inspect..." of the module settings dialog: the commit before the inspection; false
// when it was refused (a module acquires) and the inspection is not to open.
bool CommitBeforeInspection(HardwView& view);
// After the inspection closed: the commit again (the test modes' range) and the calibration
// request. The module settings dialog's end code (it closes for the calibration's timer job),
// or -1 while it stays open.
int CommitAfterInspection(HardwView& view);
