// The server as the ratemeter sees it, played by a test: the counter blocks "KORV_CNT_%d", the
// records in a data-exchange store of the test's own, the started korvscal.exe and the
// commands and control reads across the process boundary.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Rovud.h"
#include "RovudTestSupport.h"

class ScalerTestServer {
public:
    // A fresh store with `modules` modules (CDefData) and the blocks of the first `blocks`.
    ScalerTestServer(int modules, int blocks);
    ~ScalerTestServer();
    ScalerTestServer(const ScalerTestServer&) = delete;
    ScalerTestServer& operator=(const ScalerTestServer&) = delete;

    bool Ready() const { return ready_; }
    const RovudApi& Api() const { return api_; }
    // Word `word` of module `module`'s counter block.
    volatile int64_t& Word(int module, int word) { return blocks_[module][word]; }
    // Counter i (0..5) as word i, with its offset word 10 + i cleared.
    void SetCounter(int module, int counter, int64_t value);
    // The scaler time: word 8 = `ms`, word 18 = 0.
    void SetTime(int module, int64_t ms);

    ScSetting& Setting(int module) { return setting_[module]; }
    ScInfo& Info(int module) { return info_[module]; }
    // Stores the test's records of every module (SetScSetting, SetScInfo).
    void StoreSettings();
    void StoreInfos();
    ScInfo StoredInfo(int module) const;

    // Starts korvscal.exe from the program folder and waits for "KORV-Scaler".
    bool Start();
    // Exit code of the started ratemeter, or STILL_ACTIVE when it does not end in time.
    DWORD WaitExit(DWORD ms);
    // Runs a further korvscal.exe, from the program folder or copied into `folder` (the current
    // directory of its process), to its end: its exit code, or -1 when it did not end in time.
    int RunAnother(const std::string& folder = "");
    HWND Window() const { return window_; }
    // The current view (the child dialog), or null.
    HWND View() const;

    // WM_COMMAND to "KORV-Scaler", sent as the server sends it (it waits for the answer).
    bool Command(unsigned id);
    std::string Text(int control) const;
    void Type(int control, const char* text) const;
    int BarPosition(int control) const;
    int ComboSelection(int control) const;
    void Choose(int combo, int index) const;
    bool Visible(int control) const;
    // The view's size and the main window's client size.
    SIZE ViewSize() const;
    SIZE ClientSize() const;
    POINT WindowPosition() const;

    // Lines the modal-UI seam of the started programs recorded ("kind|caption|text").
    std::string UiLog() const;

private:
    bool ready_ = false;
    RovudApi api_{};
    HMODULE library_ = nullptr;
    HANDLE mappings_[4] = {};
    volatile int64_t* blocks_[4] = {};
    ScSetting setting_[4] = {};
    ScInfo info_[4] = {};
    std::unique_ptr<rovud_test::ChildProcess> process_;
    HWND window_ = nullptr;
    std::string uiLog_;
};
