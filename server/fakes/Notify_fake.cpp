#include "Doubles.h"

#include <string>

#include "Notify.h"

void SendStatusToFrame(uint32_t code) { Log("SendStatusToFrame", code); }
void PostStatusToAll(uint32_t code, intptr_t lParam) { Log("PostStatusToAll", code * 10 + lParam); }
void SendFrameCommand(uint32_t id, intptr_t lParam) { Log("SendFrameCommand", id * 10 + lParam); }
int ServerMessageBox(const char* text, uint32_t type)
{
    Log((std::string("ServerMessageBox ") + text).c_str(), type);
    return DoubleMessageBoxAnswer;
}
void PostMainCommand(uint32_t id, intptr_t lParam) { Log("PostMainCommand", id * 10 + lParam); }
bool FrameExists() { return DoubleFrameExists; }
void MainWindowToFront() { Log("MainWindowToFront"); }
