// Command files (".ctl", ".cnf") and the application of loaded settings.
#pragma once

#include <cstdint>

// The one suspended control file: state 0 none, 1 suspended; the name (also that of the
// running file), the byte offset of the line after the suspending one, and the spectrum index
// then.
inline constexpr int kCmdFileNameChars = 80;
struct SuspendedCmdFile {
    int32_t state;
    char name[kCmdFileNameChars];
    int64_t pos;
    int32_t index;
};
// The suspended control file is gShell.SuspendedCmdFile (ShellState.h).

// Runs a control file, or resumes the suspended one (then `name` is ignored; pass null).
// 1 the file cannot be opened, else 0.
int RunCmdFile(const char* name, int spectrum);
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
