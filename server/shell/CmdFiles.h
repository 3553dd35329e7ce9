// Command files (".ctl", ".cnf") and the application of loaded settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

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
int ExecCmdFileLine(const char* line, int* spectrum);
// A settings file read and applied (LoadSettingsFile, then ApplySettings when it was read).
void LoadConfig(const char* name, int spectrum);
// Makes changed settings effective: the spectra laid out again, the open settings dialogs
// refreshed, the base spectra published; after a layout change the clients are told (139
// sent to all, the status published, 162 posted).
void ApplySettings();
// WM_COMMAND 1123..1126: the command text of DatSetting run for the spectrum (a settings line
// applied and published, or a command run without reply); the sums and status of the spectrum
// published and the clients told.
void RunDatCommandText(int spectrum);
