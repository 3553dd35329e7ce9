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

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The server with `devices` modules, each the first input of its own system (1, 2, ...),
    // all idle.
    void SetModules(int devices);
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
