// Rewriting single keys of "KORV.INI", which the start-up checks of the modules correct.
#pragma once

#include <string>

// Rewrites every line of "KORV.INI" that begins with `key` (compared without regard to case
// over the key's length; the key includes its "=") as key and value, and keeps every other
// byte of the file. A key that no line carries is not added. 0 the file was rewritten; 1 it
// was not, and the user has been asked to edit it.
int SetIniKey(const char* key, const char* value);

// The rewrite itself: each replaced line keeps its own line end (CR LF, LF, or none on a last
// line); lines of any length are taken whole.
std::string ReplaceKeyLines(const std::string& text, const char* key, const char* value);
