// The start-up's rewriting of KORV.INI module lists.
#include <cstdio>

#include "HardwareCommon.h"
#include "IniFile.h"

int WriteIniList(const char* key, int (*value)(int module))
{
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", value(0), value(1), value(2), value(3));
    return SetIniKey(key, text);
}
