// Helpers of the library's Windows tests: the library bound by name, the shared table located
// in the loaded image, windows that record notifications, the peer process, and an exact model
// of the shapes for checking masks away from their outlines.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProiBind.h"
#include "RoiPeerProtocol.h"

// The library loaded as the programs load it; every test starts and ends with an empty table.
class ProiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates a ROI with CreateProi on a 1024 x 1024 spectrum.
    int Create(int display, int shape, const std::vector<ProiPoint>& points, const std::vector<int32_t>& counts);
    // A small triangle on the display.
    int CreateTriangle(int display, int x = 10, int y = 10);
    ProiEntry* Entry(int handle);
    int PointIn(int handle, int x, int y);

    HMODULE module_ = nullptr;
    ProiApi api_{};
};

// The library's shared data section "korvproi" in this process's copy of the loaded image.
ProiTable* SharedTable(HMODULE module);

// A hidden top-level window of one of the programs' classes that records WM_COMMAND.
class NotifyRecorder {
public:
    struct Note {
        int code;
        LPARAM param;
        int extra; // what onNote returned when it arrived
    };
    explicit NotifyRecorder(const char* className);
    ~NotifyRecorder();
    NotifyRecorder(const NotifyRecorder&) = delete;
    NotifyRecorder& operator=(const NotifyRecorder&) = delete;

    HWND hwnd() const { return hwnd_; }
    std::vector<Note> notes;
    std::function<int(int code, LPARAM param)> onNote;

private:
    HWND hwnd_ = nullptr;
};

// Pumps this thread's messages (posted notifications) for a while.
void PumpMessages(DWORD ms);

// The peer process roi_peer.exe from this program's folder, ended on every path.
class PeerProcess {
public:
    explicit PeerProcess(const std::string& arguments);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool Started() const { return info_.hProcess != nullptr; }
    // Waits until the peer's window (class, title) exists.
    HWND WaitWindow(const char* className, const char* title, DWORD ms = 20000);
    LRESULT Call(const PeerRequest& request);
    LRESULT Call(PeerOp op, int a = 0, int b = 0, int c = 0);
    // The exit code, or STILL_ACTIVE when the peer did not end in time.
    DWORD WaitExit(DWORD ms);
    void Kill();

private:
    PROCESS_INFORMATION info_{};
    HWND window_ = nullptr;
};

// Exact shapes: +1 when the point lies more than `margin` cells inside the ROI, -1 when more than
// `margin` outside, 0 near its outline.
int ClassifyPoint(int shape, const std::vector<ProiPoint>& points, const std::vector<int32_t>& counts, int x, int y,
                  double margin = 2.0);
