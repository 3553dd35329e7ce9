// Recording test doubles of neighbouring functions: each call appends one line such as
// "Set80psMode 1" to the log, which a test reads and clears.
#pragma once

#include <string>
#include <vector>

std::vector<std::string>& DoubleLog();
// Appends "name" or "name a" (a != -1) to the log.
void Log(const char* name, long long a = -1);

// What the OnStopActive double answers.
extern bool DoubleOnStopActive;

// The result of the ExecCmd double for a line (null: 1); a test sets it to play the command
// interpreter, e.g. -1 for a line that starts a run.
extern int (*ExecCmdHook)(const char* line, int spectrum);

// What the FindProiByName double answers (0: no shaped ROI of that name).
extern int DoubleFindProiResult;
// What the FrameExists double answers.
extern bool DoubleFrameExists;
