#include "MainWindowFixture.h"

#include "DataLib.h"
#include "Doubles.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "Messages.h"
#include "ModalUi.h"
#include "ProiLib.h"
#include "ServerState.h"
#include "Settings.h"
#include "Shell.h"
#include "ShellState.h"
#include "ShellWin.h"

INT_PTR MainWindowTest::AnswerBox(const ModalUiRequest* request, void* context)
{
    auto* self = static_cast<MainWindowTest*>(context);
    self->boxes.push_back(request->text ? request->text : "");
    Log((std::string("Box ") + (request->text ? request->text : "")).c_str(), request->flags);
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
    gShell.NearControlCode = static_cast<uint16_t>(RegisterWindowMessageA(kNearControlMessageName));
    gShell.StatusMessageId = static_cast<uint16_t>(RegisterWindowMessageA(kStatusMessageName));
}

void MainWindowTest::TearDown()
{
    if (window && IsWindow(window)) DestroyWindow(window);
    // The destruction posts WM_QUIT; no later test may find it.
    Pump(0);
    QuitPosted();
    SetModalUiHook(nullptr, nullptr);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    UnregisterClassA(kServerClass, instance);
    UnregisterClassA(kServerDdeClass, instance);
    ResetServerState();
}

void MainWindowTest::SetModules(int devices)
{
    gIni.devices = devices;
    gDef.sysdef = 0;
    for (int m = 0; m < devices; ++m) {
        gSetting[m].active = static_cast<uint32_t>(m + 1);
        gTav[m].sysnum = m + 1;
        gDef.sysdef |= static_cast<uint32_t>(m) << (2 * m);
    }
}

void MainWindowTest::Pump(int ms)
{
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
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
