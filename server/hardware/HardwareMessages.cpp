/*
 * Formats printf-style messages into fixed local buffers before showing them, and brings the main
 * window forward on request.
 */
#include <cstdarg>
#include <cstdio>

#include "HardwareCommon.h"
#include "Messages.h"
#include "Notify.h"
#include "WaitInfo.h"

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
    // Longer text is cut to 511 characters plus the terminating zero.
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
