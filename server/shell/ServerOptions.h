// Options of our own for scripted runs. A command line that begins with one of them has them
// taken off its front (blank-separated); what is left, if anything, is the settings-file name.
// A command line that begins with none of them is the settings-file name as it stands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kRunFileChars = 260;
struct ServerOptions {
    // "/exitafter=<ms>": that long after the start-up the server ends through ExitServer; -1 off.
    int32_t exitAfterMs = -1;
    // "/run=<control file>": run from the message loop once the start-up has ended, as "run"
    // would for spectrum 0; empty off. A name of kRunFileChars or more is refused.
    char runFile[kRunFileChars] = {};
};
// The server's options are gShell.Options (ShellState.h).

// Fills `options` from the front of `commandLine` and returns the rest. Each known option whose
// value is not a number is named in `refused` (as written) and leaves its value alone.
std::string TakeServerOptions(const char* commandLine, ServerOptions& options, std::vector<std::string>& refused);
