#include "MainWindowFixture.h"

#include "DataLib.h"
#include "Dialogs.h"
#include "Doubles.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "Messages.h"
#include "ModalUi.h"
#include "ProiLib.h"
#include "Readout.h"
#include "RemotePort.h"
#include "RunFlags.h"
#include "ServerState.h"
#include "Settings.h"
#include "Shell.h"
#include "ShellState.h"
#include "ShellWin.h"

#include <string>

namespace {

int gFinishAfterMs = -1;
// Halt lines of each module already handled; only a count above this one is a new stop.
int gStopsSeen[kMaxModules];
uint32_t gDraining; // bit m: module m's readout-finished command is due
UINT_PTR gStopWatch;

VOID CALLBACK FinishDrained(HWND, UINT, UINT_PTR id, DWORD)
{
    // Timers without a window repeat until killed, so this makes the delay fire once.
    KillTimer(nullptr, id);
    // One firing finishes every module marked so far. If modules 0 and 1 stop within one delay,
    // the first timer posts both commands and the second finds no bit set.
    for (int m = 0; m < kMaxModules; ++m)
        if (gDraining & (1u << m))
            PostMessageA(static_cast<HWND>(gShell.MainWindow), WM_COMMAND, kReadoutFinishedCmd[m],
                         static_cast<LPARAM>(ReadoutGeneration[m].load(std::memory_order_relaxed)));
    gDraining = 0;
}

VOID CALLBACK WatchStops(HWND, UINT, UINT_PTR, DWORD)
{
    for (int m = 0; m < kMaxModules; ++m) {
        const int stops = LogCount("HaltScalers " + std::to_string(m));
        if (stops <= gStopsSeen[m]) continue;
        // Marked as seen even when no finish is to follow, so a delay set later does not revive
        // this stop.
        gStopsSeen[m] = stops;
        if (gFinishAfterMs < 0) continue;
        gDraining |= 1u << m;
        SetTimer(nullptr, 0, static_cast<UINT>(gFinishAfterMs), FinishDrained);
    }
}

struct StandIn {
    void** handle;
    const char* name;
};
const StandIn kSettingsDialogs[] = {{&hInspectDlg, "Inspect"},
                                    {&hDacDlg, "thresholds"},
                                    {&hHardwDlg, "module settings"},
                                    {&hSysDefDlg, "System Definition"},
                                    {&hSetDisplayDlg, "SETDISPLAY"}};

} // namespace

OpenSettingsDialogs::OpenSettingsDialogs()
{
    // A second object registers the same class again; that call fails and the class already
    // registered serves, hence the ignored result.
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "korv_test_settings_dialog";
    RegisterClassA(&wc);
    for (const StandIn& d : kSettingsDialogs) {
        HWND w = CreateWindowA(wc.lpszClassName, d.name, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
        // Set only after creation, so Proc sees a null pointer for the creation messages and
        // passes them to the default handling.
        SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        *d.handle = w;
        windows_.push_back(w);
    }
}

OpenSettingsDialogs::~OpenSettingsDialogs()
{
    // The handles are cleared before the windows go, so no global names a destroyed window.
    for (const StandIn& d : kSettingsDialogs) *d.handle = nullptr;
    for (HWND w : windows_) DestroyWindow(w);
}

LRESULT CALLBACK OpenSettingsDialogs::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<OpenSettingsDialogs*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self && message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        char name[40] = {};
        GetWindowTextA(window, name, sizeof name);
        self->oks.push_back(name);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void MainWindowTest::FinishStoppedModulesAfter(int ms)
{
    gFinishAfterMs = ms;
    // Stops logged before this call become the baseline and get no finish.
    for (int m = 0; m < kMaxModules; ++m) gStopsSeen[m] = LogCount("HaltScalers " + std::to_string(m));
    // A repeated call keeps the running watch and changes only the delay, which is read when a
    // stop is noticed.
    if (!gStopWatch) gStopWatch = SetTimer(nullptr, 0, 10, WatchStops);
}

int MainWindowTest::Stops(int m) { return LogCount("HaltScalers " + std::to_string(m)); }

INT_PTR MainWindowTest::AnswerBox(const ModalUiRequest* request, void* context)
{
    auto* self = static_cast<MainWindowTest*>(context);
    self->boxes.push_back(request->text ? request->text : "");
    Log((std::string("Box ") + (request->text ? request->text : "")).c_str(), request->flags);
    // With answers {IDOK, IDNO} the first box gets OK, the second No and a third OK again.
    if (self->answers.empty()) return IDOK;
    const int answer = self->answers.front();
    self->answers.erase(self->answers.begin());
    return answer;
}

void MainWindowTest::SetUp()
{
    ResetServerState();
    gDef.nbase = kMaxInputs;
    gDef.nused = kMaxInputs;
    // Must precede the class registration, which picks the menu by the module count.
    SetModules(1);
    GetCurrentDirectoryA(sizeof gShell.StartDirectory, gShell.StartDirectory);

    gRovud.DestroyClient = [] {
        Log("DestroyClient");
        return 1;
    };
    gRovud.ClientExec = [](void*) {
        Log("ClientExec");
        return 33;
    };
    gProi.DeleteAllProis = [] { Log("DeleteAllProis"); };
    SetModalUiHook(AnswerBox, this);

    HINSTANCE instance = GetModuleHandleA(nullptr);
    gShell.ServerInstance = instance;
    ASSERT_TRUE(RegisterServerClasses(instance));
    window = CreateMainWindow(instance);
    ASSERT_NE(window, nullptr);
    gShell.MainWindow = window;
    // The serial link's settings as the program has them at its start without a PORTEX.INF.
    RemoteLinkDefaults(gRemote.settings, window, &gRemote.slot);
    gShell.NearControlCode = static_cast<uint16_t>(RegisterWindowMessageA(kNearControlMessageName));
    gShell.StatusMessageId = static_cast<uint16_t>(RegisterWindowMessageA(kStatusMessageName));
}

void MainWindowTest::TearDown()
{
    if (gStopWatch) KillTimer(nullptr, gStopWatch);
    gStopWatch = 0;
    // With no bit left, a finish timer that fires during this teardown posts nothing.
    gFinishAfterMs = -1;
    gDraining = 0;
    // The test may have closed the window itself, or a failed SetUp may never have created it.
    if (window && IsWindow(window)) DestroyWindow(window);
    // The destruction posts WM_QUIT; no later test may find it.
    Pump(0);
    QuitPosted();
    SetModalUiHook(nullptr, nullptr);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    UnregisterClassA(kServerClass, instance);
    UnregisterClassA(kServerDdeClass, instance);
    UnbindLoggingModules();
    ResetServerState();
}

void MainWindowTest::SetModules(int devices)
{
    gIni.devices = devices;
    UnbindLoggingModules();
    BindLoggingModules(devices);
    gDef.sysdef = 0;
    for (int m = 0; m < devices; ++m) {
        gSetting[m].active = static_cast<uint32_t>(m + 1);
        gTav[m].sysnum = m + 1;
        // Two bits per module hold its system counted from 0, while active and sysnum count from
        // 1. Four modules give 0 + 4 + 32 + 192 = 228.
        gDef.sysdef |= static_cast<uint32_t>(m) << (2 * m);
    }
}

void MainWindowTest::Pump(int ms)
{
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            // Looking before removing leaves WM_QUIT in the queue for QuitPosted, and ends the
            // pumping before the time is up.
            if (msg.message == WM_QUIT) return;
            PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (ms > 0) Sleep(5);
    } while (GetTickCount64() < end);
}

bool MainWindowTest::QuitPosted()
{
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}
