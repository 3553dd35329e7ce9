/*
 * Turns the server's messages to its windows, its prompts and its program starts into log lines,
 * so that tests can check what was sent and in which order. No window is reached and no program
 * runs. Functions that return something answer from the Double variables, or from a hook where one
 * is set.
 */
#include "Doubles.h"

#include <string>

#include "Notify.h"

void SendStatusToFrame(uint32_t code) { Log("SendStatusToFrame", code); }
void PostStatusToAll(uint32_t code, intptr_t lParam) { Log("PostStatusToAll", code, lParam); }
void SendFrameCommand(uint32_t id, intptr_t lParam) { Log("SendFrameCommand", id, lParam); }
int ServerMessageBox(const char* text, uint32_t type)
{
    Log((std::string("ServerMessageBox ") + text).c_str(), type);
    // Runs before the answer is read, so the hook can still change DoubleMessageBoxAnswer for this
    // very box.
    if (MessageBoxHook) MessageBoxHook();
    return DoubleMessageBoxAnswer;
}
void PostFrameCommand(uint32_t id, intptr_t lParam) { Log("PostFrameCommand", id, lParam); }
void PostMainCommand(uint32_t id, intptr_t lParam) { Log("PostMainCommand", id, lParam); }
void PostMainClose() { Log("PostMainClose"); }
bool ServerWinExec(const char* commandLine)
{
    Log((std::string("ServerWinExec ") + commandLine).c_str());
    return DoubleWinExecResult;
}
bool FrameExists() { return DoubleFrameExists; }
void MainWindowToFront() { Log("MainWindowToFront"); }
void FrameToFront() { Log("FrameToFront"); }
void SendStatusToAll(uint32_t code) { Log("SendStatusToAll", code); }
intptr_t SendMainCommand(uint32_t id, intptr_t lParam)
{
    // Both numbers go into the text itself: id 5 with lParam 0 gives "SendMainCommand 5 0".
    Log(("SendMainCommand " + std::to_string(id) + " " + std::to_string(lParam)).c_str());
    return SendMainCommandHook ? SendMainCommandHook(id, lParam) : DoubleSendMainResult;
}
void StartProgram(const char* commandLine) { Log((std::string("StartProgram ") + commandLine).c_str()); }
void ServerBeep(BeepKind kind) { Log("ServerBeep", static_cast<long long>(kind)); }
void AlertBox(const char* text) { Log((std::string("AlertBox ") + text).c_str()); }
