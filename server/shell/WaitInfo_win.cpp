// Self-closing messages and delays.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "MainJobs.h"
#include "Messages.h"
#include "ModalUi.h"
#include "Notify.h"
#include "ServerFrame.h"
#include "ShellState.h"
#include "ShellWin.h"
#include "WaitInfo.h"
#include "Operations.h"
#include "resource.h"

namespace {

// Waits up to this long spin; longer ones are a pause with messages flowing.
constexpr int kSpinLimitMs = 200;

// One variant of the message: its timer, tick count, open dialog and procedures. The text
// buffer and WaitInfoCancel are shared by both.
struct WaitInfoChannel {
    uintptr_t* timer;
    int32_t* ticks;
    void** dialog;
    DLGPROC dialogProc;
    TIMERPROC timerProc;
};

HINSTANCE Instance()
{
    return gShell.ServerInstance ? static_cast<HINSTANCE>(gShell.ServerInstance) : GetModuleHandleA(nullptr);
}

HWND Owner()
{
    HWND main = static_cast<HWND>(gShell.MainWindow);
    return main && IsWindow(main) ? main : nullptr;
}

void CopyWaitText(const char* text)
{
    const size_t n = std::min(std::strlen(text), sizeof gShell.WaitInfoText - 1);
    std::memcpy(gShell.WaitInfoText, text, n);
    gShell.WaitInfoText[n] = 0;
}

// Runs the messages of this thread for `ms` milliseconds, the keys of the open message `open`
// going to it. A WM_QUIT is left for the loop further out.
void PumpMessagesFor(int ms, HWND open)
{
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            if (IsWindow(open) && IsDialogMessageA(open, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    }
}

// `hold`: the message lets no command in (a refusal's message lets them in: Operations.h).
void Show(const WaitInfoChannel& c, int ms, const char* text, bool hold = true)
{
    ms = std::max(ms, 0);
    // A wait without a text inside an open message (the end of a run's readout in a file's
    // "delay" or in a refusal's message) keeps its own time and leaves that message open: the
    // message and the pause around it go on for their own time, and the wait ends after its own.
    if (!(text && *text) && *c.dialog) {
        PumpMessagesFor(ms, static_cast<HWND>(*c.dialog));
        return;
    }
    // A message further out on the call stack keeps its timer and count; this one closes at
    // that timer's next or second tick.
    if (*c.timer == 0) {
        *c.ticks = 0;
        *c.timer = SetTimer(nullptr, 1, static_cast<UINT>(ms / 2), c.timerProc);
    }
    if (text && *text) {
        // A message lets no command in: what arrives meanwhile runs after it closed.
        std::optional<OperationScope> message;
        if (hold) message.emplace();
        MainWindowToFront();
        SendFrameCommand(FrameBeforeMessage);
        CopyWaitText(text);
        // A scripted run's log holds every message shown, also those nobody had to answer.
        UiLogOnly(ModalShown, "KORV - Info", gShell.WaitInfoText);
        if (DialogBoxParamA(Instance(), "DLGWAITINFO1", Owner(), c.dialogProc, 0) == 0) gShell.WaitInfoCancel = 1;
    } else {
        gShell.WaitInfoText[0] = 0;
        DialogBoxParamA(Instance(), "DLGDUMMY", Owner(), c.dialogProc, 0);
    }
    KillTimer(nullptr, *c.timer);
    *c.timer = 0;
}

// Worker threads never wait on a dialog: a text goes to the user-interface thread, a pause is
// a sleep.
bool HandOver(int ms, const char* text, int slot)
{
    if (OnUiThread()) return false;
    if (text && *text) {
        std::string copy(text, std::min(std::strlen(text), sizeof gShell.WaitInfoText - 1));
        PostMainJob([ms, copy, slot] {
            if (slot < 0) ShowWaitInfo(ms, copy.c_str());
            else ShowWaitInfoSlot(ms, copy.c_str(), slot);
        });
    } else {
        Sleep(static_cast<DWORD>(std::max(ms, 0)));
    }
    return true;
}

INT_PTR DialogOn(void** openDialog, HWND dialog, UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_INITDIALOG:
        if (gShell.WaitInfoText[0]) {
            SetDlgItemTextA(dialog, IDC_WAITINFO_TEXT, gShell.WaitInfoText);
            // A message comes in front of every window of the system, as the server's message
            // boxes do (the invisible pause has nothing to show).
            SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
        // An older message gives way to this one.
        if (*openDialog) SendMessageA(static_cast<HWND>(*openDialog), WM_COMMAND, IDOK, 0);
        *openDialog = dialog;
        return TRUE;
    case WM_COMMAND: {
        const WORD id = LOWORD(wParam);
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(dialog, id == IDOK ? 1 : 0);
            // Only this dialog's own handle: a late IDOK to a dialog that already gave way
            // must not make the newer one unreachable for the timer.
            if (*openDialog == dialog) *openDialog = nullptr;
        }
        return TRUE;
    }
    }
    return FALSE;
}

// The first tick (after ms / 2) only counts; the second closes the message.
void TickOn(void* openDialog, int32_t* ticks)
{
    if (openDialog && *ticks != 0) PostMessageA(static_cast<HWND>(openDialog), WM_COMMAND, IDOK, 0);
    ++*ticks;
}

} // namespace

INT_PTR CALLBACK WaitInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    return DialogOn(&gShell.WaitInfoDialog, dialog, message, wParam);
}

INT_PTR CALLBACK WaitInfoSlotDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    return DialogOn(&gShell.WaitInfoSlotDialog, dialog, message, wParam);
}

VOID CALLBACK WaitInfoTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    TickOn(gShell.WaitInfoDialog, &gShell.WaitInfoTicks);
}

VOID CALLBACK WaitInfoSlotTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    TickOn(gShell.WaitInfoSlotDialog, &gShell.WaitInfoSlotTicks);
}

void ShowWaitInfo(int ms, const char* text)
{
    if (HandOver(ms, text, -1)) return;
    Show({&gShell.WaitInfoTimer, &gShell.WaitInfoTicks, &gShell.WaitInfoDialog, WaitInfoDlgProc, WaitInfoTimerProc}, ms, text);
}

void RefusalMessage(const char* text)
{
    // A worker thread hands the message over as ShowWaitInfo does.
    if (HandOver(3000, text, -1)) return;
    RunRefusal(text, [text] {
        SendFrameCommand(FrameBeforeMessage);
        MainWindowToFront();
        Show({&gShell.WaitInfoTimer, &gShell.WaitInfoTicks, &gShell.WaitInfoDialog, WaitInfoDlgProc, WaitInfoTimerProc},
             3000, text, false);
    });
}

void ShowWaitInfoSlot(int ms, const char* text, int slot)
{
    slot = std::clamp(slot, 0, kWaitInfoSlots - 1);
    if (HandOver(ms, text, slot)) return;
    Show({&gShell.WaitInfoSlotTimer[slot], &gShell.WaitInfoSlotTicks, &gShell.WaitInfoSlotDialog, WaitInfoSlotDlgProc,
          WaitInfoSlotTimerProc},
         ms, text);
}

void DelayMs(int ms)
{
    if (ms > kSpinLimitMs) {
        ShowWaitInfo(ms, nullptr);
        return;
    }
    // A monotonic clock: the wall clock can be set back while we spin.
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const LONGLONG ticks = frequency.QuadPart * std::max(ms, 0) / 1000;
    do {
        QueryPerformanceCounter(&now);
    } while (now.QuadPart - start.QuadPart < ticks);
}
