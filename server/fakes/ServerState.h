// Test set-up of the server's settings.
#pragma once

#include <string>

// A freshly started server with `devices` modules of model 4 with eight inputs each: every
// base spectrum active in system 1 with range 4096 (its DefData active word matching), sweep
// mode 0xB080, one cycle, default thresholds, no derived spectra and no counts section.
void ResetServer(int devices);
// Frees every counts section, the last spectrum first, then closes the fixed sections.
void ReleaseSections();

// Position of the first line of DoubleLog() equal to `line` (-1 when none), and how often it
// is there.
int LogIndex(const std::string& line);
int LogCount(const std::string& line);
