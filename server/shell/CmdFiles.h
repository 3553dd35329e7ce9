// Command files (".ctl", ".cnf") and the application of loaded settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "SettingsRecords.h"
#include "ShellState.h"

// The suspended control file is gShell.SuspendedCmdFile (ShellState.h).

// Runs a control file, or resumes the suspended one (then `name` is ignored; pass null).
// 1 the file cannot be opened, else 0.
int RunCmdFile(const char* name, int spectrum);
// A control file waits only for a run that started. A line that posts a start or continue to
// the main window notes its command id (NoteCmdFileStart); the main window, running that
// command, takes the note before anything can let messages through (TakeCmdFileStart: true
// when the suspended file waits for this command) and, when the command began no run (it was
// refused, a question was declined, a list file could not be opened), lets the file go on with
// its next line (ResumeCmdFileWithoutRun).
void NoteCmdFileStart(uint32_t commandId);
bool TakeCmdFileStart(uint32_t commandId);
void ResumeCmdFileWithoutRun();
// A user's Halt: the suspended control file is dropped (never resumed, and a later "run"
// works again) and the executes that waited for it get their negative acknowledgement.
void DropSuspendedCmdFile();
// Reads one line of a control or text file: a line feed ends the line, a carriage return or a
// zero byte ends its text, and at most `maxChars` characters are kept (the rest of a longer
// line is passed over, never taken as a line of its own). `buffer` holds maxChars + 1 bytes.
// False at the end of the file when no line was read.
bool ReadControlLine(FILE* file, char* buffer, size_t maxChars);
inline constexpr size_t kCmdLineChars = 255;
// The position of the first `c` in `text`, or -1 (a search for the terminator finds none).
long FindChar(const char* text, char c);
// One line of a control file: 0 go on, 1 "End" was pressed (stop the file), -1 or -2 suspend.
// The settings it changes take effect when the file ends or waits (ApplySettings). A line
// refused (while a module acquires, or for its value) is passed over with a message.
int ExecCmdFileLine(const char* line, int* spectrum);
// A settings file read and applied (LoadSettingsFile, then ApplySettings when it was read).
void LoadConfig(const char* name, int spectrum);

// The records that the clients read and that the server derives its layout from (every
// spectrum's and module's settings, the definitions, the data, replay and scaler settings), as a
// line or a file found them: whether the line changed any of them, and which.
struct SettingsImage {
    SettingData setting[kMaxSpectra];
    TAVSetting tav[kMaxModules];
    DefData def;
    CDefData cdef;
    DatSetting dat;
    ReplaySetting replay;
    ScSetting sc[kMaxModules];
    ScInfo scinfo[kMaxModules];
    uint16_t thresholds[kMaxModules][8]; // the modules' threshold words (inputs 6 and 7 stand there)
};
std::unique_ptr<SettingsImage> TakeSettingsImage(); // null when there is no memory for it
bool SettingsChanged(const SettingsImage& before);
// Makes changed settings effective, whichever way they came (a line of any way in, a control
// file, "loadcnf"): the spectra laid out again with the system definition and the derived
// spectra (unless a module acquires: then nothing that lays out may have changed), the open
// settings dialogs refreshed, every spectrum's setting published, the scaler settings handed
// to the ratemeter (with `before`, its display record too when a line changed it), the clients
// told (139 sent after a layout change, with the status published; then 162 posted).
void ApplySettings(const SettingsImage* before = nullptr);

// One line of the control language, as every way in runs it: a control file (see
// ExecCmdFileLine), "LUMNEARCONTROL", the serial link, DDE and the display program's command
// text, the run's hooks. A line that would lay the spectra out anew or change a module's hardware
// settings is refused while a module acquires ("Measurement is running! Please stop first!",
// the reply "failed"); so is a settings line whose value is not wholly what its key takes, or
// one its key cannot take (kKeyRefused: nothing changes, the reply "failed"); otherwise a
// settings line is applied (answered "OK" when `answerSettings`) or a command run, and whatever
// the line changed takes effect at once (ApplySettings). Only the way the reply travels differs
// between the ways in.
struct ControlLineResult {
    int read;   // ReadSettingLine's result: -1 an empty line, 0 a setting, else a command
    int result; // the command's result (ExecCmd), 0 for a setting, an empty or a refused line
    bool refused;
};
class ReplyBuffer;
ControlLineResult RunControlLine(const char* line, int* spectrum, ReplyBuffer& reply, bool answerSettings);
// The line refused, with the message and the reply "failed", when it is a setting that would
// lay the spectra out anew or change a module's hardware settings while a module acquires.
bool RefusedWhileAcquiring(const char* line, int spectrum, ReplyBuffer& reply);
// The refusal itself: "Measurement is running! Please stop first!" (as KORV Settings says it)
// and the reply "failed".
void RefuseMeasurementRunning(ReplyBuffer& reply);

// WM_COMMAND 1123..1126: the command text of DatSetting (stored by a DDE execute or the display
// program) run as a line for the spectrum; the sums and status of the spectrum published and
// the clients told.
void RunDatCommandText(int spectrum);
