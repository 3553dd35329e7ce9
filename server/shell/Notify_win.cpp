#include "Notify.h"

#include <windows.h>

#include <cstring>

#include "Messages.h"
#include "ModalUi.h"
#include "ShellState.h"
#include "ShellWin.h"
#include "MainJobs.h"
#include "Operations.h"

static_assert(kMbOk == MB_OK && kMbOkCancel == MB_OKCANCEL && kMbYesNo == MB_YESNO && kMbIconHand == MB_ICONHAND &&
              kMbDefButton2 == MB_DEFBUTTON2);
static_assert(kIdOk == IDOK && kIdCancel == IDCANCEL && kIdYes == IDYES && kIdNo == IDNO);

namespace {

constexpr UINT kSendTimeoutMs = 5000;

UINT StatusMessage()
{
    static const UINT message = RegisterWindowMessageA(kStatusMessageName);
    return message;
}

HWND Frame()
{
    return FindWindowA(kFrameClass, nullptr);
}

} // namespace

void SendStatusToFrame(uint32_t code)
{
    if (HWND frame = Frame()) {
        DWORD_PTR result;
        SendMessageTimeoutA(frame, StatusMessage(), code, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
    }
}

void PostFrameCommand(uint32_t id, intptr_t lParam)
{
    if (HWND frame = Frame()) PostMessageA(frame, WM_COMMAND, id, lParam);
}

void PostStatusToAll(uint32_t code, intptr_t lParam)
{
    PostMessageA(HWND_BROADCAST, StatusMessage(), code, lParam);
}

void SendFrameCommand(uint32_t id, intptr_t lParam)
{
    if (HWND frame = Frame()) {
        DWORD_PTR result;
        SendMessageTimeoutA(frame, WM_COMMAND, id, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
    }
}

namespace {

// The hook that puts the next message box of the thread in front (a system that does not apply
// MB_TOPMOST itself shows it where a new window goes): it lets go at that box, so that windows
// the box's message loop opens are left as they are.
thread_local HHOOK gBoxHook;

LRESULT CALLBACK BoxToFront(int code, WPARAM wParam, LPARAM lParam)
{
    const HHOOK hook = gBoxHook;
    if (code == HCBT_ACTIVATE) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        char name[16] = {};
        if (GetClassNameA(window, name, sizeof name) && std::strcmp(name, "#32770") == 0) {
            SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            UnhookWindowsHookEx(hook);
            gBoxHook = nullptr;
        }
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

} // namespace

int ServerBox(HWND owner, const char* text, const char* caption, UINT type)
{
    // Its message loop lets no command in: what arrives meanwhile runs after the answer.
    OperationScope question;
    // A box shown inside another's message loop brings its own hook; the outer one has let go.
    if (!gBoxHook) gBoxHook = SetWindowsHookExA(WH_CBT, BoxToFront, nullptr, GetCurrentThreadId());
    const int answer = UiMessageBox(owner, text, caption, type | kServerBoxInFront);
    // Answered without a box (a test's hook, a scripted run).
    if (gBoxHook) {
        UnhookWindowsHookEx(gBoxHook);
        gBoxHook = nullptr;
    }
    return answer;
}

int ServerMessageBox(const char* text, uint32_t type)
{
    SendFrameCommand(FrameBeforeMessage);
    return ServerBox(static_cast<HWND>(gShell.MainWindow), text, kMessageBoxTitle, type);
}

void PostMainCommand(uint32_t id, intptr_t lParam)
{
    if (gShell.MainWindow) PostMessageA(static_cast<HWND>(gShell.MainWindow), WM_COMMAND, id, lParam);
}

void PostMainClose()
{
    if (gShell.MainWindow) PostMessageA(static_cast<HWND>(gShell.MainWindow), WM_CLOSE, 0, 0);
}

bool ServerWinExec(const char* commandLine)
{
    return UiRunProgram(commandLine, SW_SHOW) != FALSE;
}

bool FrameExists()
{
    return Frame() != nullptr;
}

void MainWindowToFront()
{
    if (gShell.MainWindow) SetForegroundWindow(static_cast<HWND>(gShell.MainWindow));
}

void FrameToFront()
{
    if (HWND frame = FindWindowA(kFrameClass, nullptr)) SetForegroundWindow(frame);
}

void SendStatusToAll(uint32_t code)
{
    // Sent, not posted: the clients have re-attached their sections when it returns. A hung
    // window of any process is given up on, not waited for.
    DWORD_PTR result;
    SendMessageTimeoutA(HWND_BROADCAST, StatusMessage(), code, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
}

intptr_t SendMainCommand(uint32_t id, intptr_t lParam)
{
    if (!gShell.MainWindow) return 0;
    HWND main = static_cast<HWND>(gShell.MainWindow);
    // On the window's own thread the command is part of the operation that gives it.
    if (OnUiThread()) MarkOwnCommand();
    const LRESULT result = SendMessageA(main, WM_COMMAND, id, lParam);
    TakeOwnCommand();
    return result;
}

void StartProgram(const char* commandLine)
{
    WinExec(commandLine, SW_SHOW);
}

void ServerBeep(BeepKind kind)
{
    switch (kind) {
    case BeepKind::Asterisk: MessageBeep(MB_ICONASTERISK); break;
    case BeepKind::Question: MessageBeep(MB_ICONQUESTION); break;
    case BeepKind::Exclamation: MessageBeep(MB_ICONEXCLAMATION); break;
    case BeepKind::Simple: MessageBeep(0xFFFFFFFF); break;
    }
}

void AlertBox(const char* text)
{
    MainWindowToFront();
    ServerBox(static_cast<HWND>(gShell.MainWindow), text, "ALERT", MB_OK);
}
