// Options of our own for scripted runs. A command line that begins with one of them has them
// taken off its front (blank-separated); what is left, if anything, is the settings-file name.
// A command line that begins with none of them is the settings-file name as it stands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ShellState.h"

// The options' record (ServerOptions) is gShell.Options (ShellState.h).

// Fills `options` from the front of `commandLine` and returns the rest. Each known option whose
// value is not a number is named in `refused` (as written) and leaves its value alone.
std::string TakeServerOptions(const char* commandLine, ServerOptions& options, std::vector<std::string>& refused);
