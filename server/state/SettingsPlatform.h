// What the settings code needs of the system beyond standard C++: replacing a file, loading
// the evaluation library, and finding and starting the ratemeter. SettingsPlatform_win.cpp is
// the Win32 side; tests and the host build bring their own.
#pragma once

#include <cstdint>

// Replaces file `to` by file `from` (the name `from` is gone afterwards). True on success. A
// file `to` that another program holds open for a moment is waited for, up to two seconds.
bool ReplaceSettingsFile(const char* from, const char* to);

// Loads a library from the server's own folder only (never from the current directory);
// null when it cannot be loaded.
void* LoadEvalLibrary(const char* name);
// The library's export "EvalBuf", or null.
void* FindEvalBufEntry(void* library);
void FreeEvalLibrary(void* library);

// The ratemeter window "KORV-Scaler", or null when it does not exist.
void* FindRatemeterWindow();
// Starts the ratemeter program "korvscal.exe" (window shown).
void StartRatemeter();
// Sends WM_COMMAND `id` to the ratemeter window.
void SendRatemeterCommand(void* window, uint32_t id);
