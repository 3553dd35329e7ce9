// In-process fixture of the shell's own tests: the main window "KORV Server" of the real class,
// created as the start-up creates it, with the recording doubles of the neighbours, a
// data-exchange library that records DestroyClient and ClientExec, and message boxes answered
// from a list. The test thread is the user-interface thread.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "ModalUi.h"
#include "ServerState.h" // LogIndex, LogCount

#include <string>
#include <vector>

// Windows on the test thread standing in for the open settings dialogs (hInspectDlg,
// hDacDlg, hHardwDlg, hSysDefDlg, hSetDisplayDlg) while the object lives: `oks` names the
// dialogs in the order their OK (IDOK) arrived.
class OpenSettingsDialogs {
public:
    OpenSettingsDialogs();
    ~OpenSettingsDialogs();
    OpenSettingsDialogs(const OpenSettingsDialogs&) = delete;
    OpenSettingsDialogs& operator=(const OpenSettingsDialogs&) = delete;
    std::vector<std::string> oks;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    std::vector<HWND> windows_;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The server with `devices` modules, each the first input of its own system (1, 2, ...),
    // all idle, on the device library that logs (BindLoggingModules).
    void SetModules(int devices);
    // Plays the readout of the modules that the real stop halts: a module stopped in hardware
    // (its scalers halted: "HaltScalers <m>" in the log) gets its readout-finished command `ms`
    // later, as its Buffer Write thread posts it once the FIFO has drained, with the part of the
    // run its readout belongs to; -1: never (only a forced end ends its run). Runs in any message
    // loop of the test thread.
    void FinishStoppedModulesAfter(int ms);
    // The stops in hardware of module m so far.
    static int Stops(int m);
    // Runs the messages of this thread for `ms` milliseconds.
    static void Pump(int ms);
    // True when WM_QUIT is waiting in this thread's queue (it is taken out).
    static bool QuitPosted();
    // The box texts asked so far, and the answers given in turn (then IDOK).
    std::vector<std::string> boxes;
    std::vector<int> answers;

    HWND window = nullptr;

private:
    static INT_PTR AnswerBox(const ModalUiRequest* request, void* context);
};
