// Start-up of the server (WinMain, in its fixed order), its window classes and libraries, and the
// release after the message loop.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "CalibrationState.h"
#include "DataLib.h"
#include "Defaults.h"
#include "EvalDll.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "MainCommands_win.h"
#include "Messages.h"
#include "ModalUi.h"
#include "ProiLib.h"
#include "ProiLib_win.h"
#include "resource.h"
#include "Settings.h"
#include "SettingsFileNames.h"
#include "SettingsLoader.h"
#include "SettingsPlatform.h"
#include "SettingsReader.h"
#include "Shell.h"
#include "ShellState.h"
#include "ShellWin.h"
#include "Operations.h"
#include "SpectrumMemory.h"
#include "SystemDefinition.h"
#include "SystemRun.h"
#include "UniqueHandle_win.h"
#include "UsbLibrary.h"

namespace {

// Held from the first step on: two servers started at the same moment both pass the window
// test, and would then share the named sections.
constexpr char kServerMutexName[] = "KORV_SERVER_RUNNING";
UniqueHandle gServerMutex;
HMODULE gRoiModule;

// Speed codes below this get no input-delay calibration.
constexpr int32_t kCalibratedSpeed = 5;
constexpr uint32_t kStateInitialising = 8;
constexpr uint32_t kStateCalibrating = 16;
constexpr int kMissingModulesMs = 4000;

bool TakeServerMutex()
{
    UniqueHandle mutex(CreateMutexA(nullptr, TRUE, kServerMutexName));
    // Another server holds it: ours is closed again.
    const bool first = mutex && GetLastError() != ERROR_ALREADY_EXISTS;
    if (first) gServerMutex = std::move(mutex);
    return first;
}

void DropServerMutex()
{
    if (!gServerMutex) return;
    ReleaseMutex(gServerMutex.get());
    gServerMutex.reset();
}

// The built-in defaults before "KORV.INI": one module of eight inputs at speed 4, eight spectra,
// one system.
void SetBuiltInDefaults()
{
    InitStartupValues();
    gDef.nbase = kMaxInputs;
    gDef.nused = kMaxInputs;
    gDef.nsystems = 1;
    gDef.sysdef = 0;
}

void RefuseOptions(const std::vector<std::string>& refused)
{
    for (const std::string& option : refused) {
        const std::string text = "The option " + option + " needs a number; it is ignored.";
        ServerBox(nullptr, text.c_str(), kMessageBoxTitle, MB_OK);
    }
}

// The saved input-delay words of the module's present time base (bit 1 for 80 ps, bit 0 for
// 100 ps or a module without the 80 ps mode).
bool SavedDelaysValid(int m)
{
    const ModuleRecord& rec = gModuleRecord[m];
    const bool mode80 = rec.Can80ps && !(gTav[m].sweepmode & SweepMode::Res100ps);
    return rec.SavedDelaysState != -1 && (rec.SavedDelaySets & (mode80 ? 2u : 1u)) != 0;
}

// Steps 16 and 17: the modules programmed, the input delays calibrated or loaded.
void ProgramModules()
{
    for (int m = 0; m < ModuleCount(); ++m) {
        ModuleRecord& rec = gModuleRecord[m];
        SetModuleHardware(m, 0);
        // The clock's time calibrations derived for the clock, bin width and first channel in
        // force, whatever a settings file saved under others held; a user's calibration stays.
        CalcBinFactors(m);
        if (gModule[m].speed < kCalibratedSpeed) {
            rec.CalibRequest &= ~1u;
            CalibBusy = 0;
            gStatus[m].state = 0;
        }
        if (rec.CalibRequest & kCalibRequestDelay) {
            if (gIni.fastcalib) {
                CalibrateDelays(m);
            } else if (SavedDelaysValid(m)) {
                WriteCalDelays(m);
                rec.CalibRequest = 0;
                gStatus[m].state &= ~kStateCalibrating;
                CalibBusy = 0;
            }
        }
    }
    // A request for the new time base waits for the first start; the others run from the
    // timer job.
    for (int m = 0; m < ModuleCount(); ++m)
        if (gModuleRecord[m].CalibRequest != 0 && !(gModuleRecord[m].CalibRequest & kCalibRequestAtStart)) CalibBusy = 1;
}

// The common controls, loaded by name: a program that imports the library pays about a second
// for its start under Wine, and the shell's tests, which link the start-up, need none of them.
void InitCommonControlsByName()
{
    using InitFn = void(WINAPI*)();
    if (HMODULE library = LoadLibraryA("comctl32.dll"))
        if (auto init = reinterpret_cast<InitFn>(GetProcAddress(library, "InitCommonControls"))) init();
}

// A configured module that did not open or was not identified, while others answered.
bool ConfiguredModuleMissing()
{
    for (int m = 0; m < ModuleCount(); ++m)
        if (gModuleRecord[m].Absent) return true;
    return false;
}

void ShowMissingModules()
{
    std::string text = "KORV ";
    for (int m = 0; m < ModuleCount(); ++m) {
        if (!gModuleRecord[m].Absent) continue;
        char letter[4];
        std::snprintf(letter, sizeof letter, "%c ", 'A' + m);
        text += letter;
    }
    text += "not found or device driver not installed!";
    ShowWaitInfo(kMissingModulesMs, text.c_str());
}

// The pauses and messages of the hardware start-up and calibration let messages through: a
// close of the main window there has asked its questions and destroyed the window, so the
// start-up ends and what it took is released (the message loop, which would wait for a quit
// that a pause may already have taken, never runs).
bool ClosedDuringStartup(HWND window)
{
    if (IsWindow(window)) return false;
    ReleaseServer();
    return true;
}

} // namespace

const char* ServerMenuName(int devices, int replver)
{
    if (devices <= 1) return replver ? "REPLMENU" : "WWEPMENU";
    return replver ? "REPL4MENU" : "WEP4MENU";
}

int RegisterServerClasses(HINSTANCE instance)
{
    WNDCLASSA main = {};
    main.style = CS_HREDRAW | CS_VREDRAW;
    main.lpfnWndProc = MainWndProc;
    main.hInstance = instance;
    main.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_KORV));
    main.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    main.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    main.lpszMenuName = ServerMenuName(gIni.devices, gIni.replver);
    main.lpszClassName = kServerClass;
    if (!RegisterClassA(&main)) return 0;
    WNDCLASSA dde = {};
    dde.lpfnWndProc = DdeServerWndProc;
    dde.hInstance = instance;
    dde.lpszClassName = kServerDdeClass;
    return RegisterClassA(&dde) != 0;
}

HWND CreateMainWindow(HINSTANCE instance)
{
    return CreateWindowExA(0, kServerClass, kServerClass, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                           nullptr, nullptr, instance, nullptr);
}

int LoadRoiDll()
{
    gRoiModule = LoadProi(&gProiApi);
    if (!gRoiModule || !ProiHasFunctions(gProiApi, kServerProiFunctions)) {
        FreeRoiDll();
        ServerBox(nullptr, "KORVROI.DLL not found", kMessageBoxTitle, MB_OK);
        return 0;
    }
    UseProiLibrary(gProiApi);
    // The server starts with an empty table and owns the right to create ROIs.
    gProiApi.DeleteAllProis();
    return 1;
}

void FreeRoiDll()
{
    ForgetProiLibrary();
    gProiApi = ProiApi{};
    if (gRoiModule) FreeLibrary(gRoiModule);
    gRoiModule = nullptr;
}

INT_PTR DoDialog(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC proc, LPARAM param)
{
    // While a settings dialog is open the other commands run: the dialog takes what they change
    // (command 160). Its own questions let none in, nor does a dialog opened while the
    // input-delay calibration holds its settings in the live records.
    std::optional<OperationPause> open;
    if (!CalibrationHoldsGate) open.emplace();
    return DialogBoxParamA(instance, templateName, parent, proc, param);
}

void ReleaseSpectraAndSections()
{
    for (int s = std::clamp(gDef.nbase, 0, kMaxSpectra) - 1; s >= 0; --s) FreeSpectrumMemory(s);
    CloseSharedSections();
}

int StartServer(void* instanceHandle, const char* commandLine)
{
    HINSTANCE instance = static_cast<HINSTANCE>(instanceHandle);
    // 1. One server: the named mutex, and no main window of another one.
    if (!TakeServerMutex()) return 0;
    if (FindWindowA(kServerClass, nullptr)) {
        DropServerMutex();
        return 0;
    }
    InstallMathErrorHook();
    std::vector<std::string> refused;
    const std::string settingsName = TakeServerOptions(commandLine, gShell.Options, refused);
    RefuseOptions(refused);
    // 2. - 4.
    SetBuiltInDefaults();
    GetCurrentDirectoryA(sizeof gShell.StartDirectory, gShell.StartDirectory);
    LoadSettingsFile(kIniFileName, kIniIndex);
    // 5. - 6.
    HWND window = RegisterServerClasses(instance) ? CreateMainWindow(instance) : nullptr;
    if (!window) {
        DropServerMutex();
        return 0;
    }
    gShell.MainWindow = window;
    gShell.ServerInstance = instance;
    // 7. - 9.
    if (LoadDataDll() != 0) {
        DropServerMutex();
        return 0;
    }
    if (!LoadRoiDll()) {
        FreeDataDll();
        DropServerMutex();
        return 0;
    }
    if (CreateSharedSections() != 1) {
        FreeRoiDll();
        FreeDataDll();
        CloseSharedSections();
        DropServerMutex();
        return 0;
    }
    // 10. The common controls and the registered messages.
    InitCommonControlsByName();
    gShell.StatusMessageId = static_cast<uint16_t>(RegisterWindowMessageA(kStatusMessageName));
    gShell.NearControlCode = static_cast<uint16_t>(RegisterWindowMessageA(kNearControlMessageName));
    // 11. - 13.
    if (!settingsName.empty()) SetSettingsFileName(settingsName.c_str());
    InitDefaults();
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    // 14. - 15.
    const int hardware = StartHardware();
    if (ClosedDuringStartup(window)) return 0;
    LoadStartupSettings();
    AllocSpectra();
    UpdateCalcSpectra();
    ApplySystemDefinition(gDef.sysdef);
    // 16. - 17.
    ProgramModules();
    if (ClosedDuringStartup(window)) return 0;
    // 18. Every setting published to the data-exchange library.
    AllocSpectra();
    for (int s = 0; s < std::clamp(gDef.nused, 0, kMaxSpectra); ++s) StoreSpectrumSetting(s);
    ApplySystemDefinition(gDef.sysdef);
    // 19. - 20.
    gSections.LayoutChanged = 0;
    gStatus[0].state &= ~kStateInitialising;
    RebuildStatusDialog();
    for (int s = 0; s < std::clamp(gDef.nbase, 0, kMaxSpectra); ++s) UpdateSpectrumStatus(s);
    // 21. The timer of the timer jobs.
    SetTimer(window, 1, static_cast<UINT>(gIni.updaterate), nullptr);
    gShell.TimerJobTicks = 10000 / std::max(gIni.updaterate, 1);
    // 22. - 23. The modules that are missing are named, also when others answered: a run then
    // measures without them.
    if (hardware == 0 || (hardware != 2 && ConfiguredModuleMissing())) ShowMissingModules();
    if (hardware != 2) {
        ExecDisplayProgram(window);
        if (hardware != 0) PostMessageA(window, WM_COMMAND, CmdDisplayProgram, 0);
    }
    return 1;
}

void ReleaseServer()
{
    HWND window = static_cast<HWND>(gShell.MainWindow);
    // 1. A hung ratemeter must not hang the shut-down: the close goes with a time-out.
    if (void* ratemeter = FindRatemeterWindow()) SendRatemeterCommand(ratemeter, ScalerClose);
    // 2. - 5.
    CloseRemotePort();
    KillTimer(window, 1);
    FreeEvalDlls();
    FreeRoiDll();
    // 6. - 7. The modules' first spectra published as gone, the last module first.
    ReleaseSpectraAndSections();
    for (int s = ModuleCount() - 1; s >= 0; --s) {
        SettingData gone = gSetting[s];
        gone.range = 0;
        if (gRovud.StoreSettingData) gRovud.StoreSettingData(&gone, s);
    }
    // 8. - 10.
    CloseModules();
    FreeUsbLibrary();
    FreeEvalDll();
    FreeDataDll();
    gShell.MainWindow = nullptr;
    DropServerMutex();
}
