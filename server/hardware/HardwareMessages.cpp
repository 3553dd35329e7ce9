#include <cstdarg>
#include <cstdio>

#include "HardwareCommon.h"
#include "IniFile.h"
#include "Messages.h"
#include "Notify.h"
#include "WaitInfo.h"

namespace {

constexpr uint32_t kMbOk = 0;

} // namespace

int WriteIniList(const char* key, int (*value)(int module))
{
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", value(0), value(1), value(2), value(3));
    return SetIniKey(key, text);
}

uint32_t DdrMemoryWord(int32_t ddr2gb, uint32_t other)
{
    switch (ddr2gb) {
    case 1: return 2;
    case 2: return 3;
    case 4: return 4;
    case 8: return 5;
    default: return other;
    }
}

void TellFrame()
{
    SendFrameCommand(FrameBeforeMessage);
    MainWindowToFront();
}

void HardwareMessage(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ServerMessageBox(text, kMbOk);
}

void HardwareWaitInfo(int ms, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ShowWaitInfo(ms, text);
}
