// Recording test doubles of neighbouring functions: each call appends one line such as
// "Set80psMode 1" to the log, which a test reads and clears.
#pragma once

#include <string>
#include <vector>

std::vector<std::string>& DoubleLog();
// Appends "name" or "name a" (a != -1) to the log.
void Log(const char* name, long long a = -1);
