/*
 * Keeps the call log that the doubles share.
 */
#include "Doubles.h"

std::vector<std::string>& DoubleLog()
{
    // Built on first use, so even a call during static initialisation finds it ready.
    static std::vector<std::string> log;
    return log;
}

bool DoubleLogOff = false;

void Log(const char* name, long long a)
{
    if (DoubleLogOff) return;
    std::string line = name;
    if (a != -1) line += " " + std::to_string(a);
    DoubleLog().push_back(line);
}
