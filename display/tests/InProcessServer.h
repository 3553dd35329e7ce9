// A stand-in for the server inside the test process, for the frame's own tests: a window
// titled "KORV Server", the per-spectrum sections, and the records stored through the real
// ROVUD.DLL. (The server peer, built on the server's own code, drives the program from another
// process.)
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Rovud.h"
#include "SettingsRecords.h"

namespace vorlix_test {

struct FixtureSpectrum {
    int slot;
    uint32_t range;                 // what the setting says
    uint32_t active = 1;            // system 1
    int32_t xdim = 0;
    std::string name;               // cmline1
    std::vector<uint32_t> counts;   // the section holds these channels (may be fewer than range)
};

struct FixtureLayout {
    int32_t nbase = 8;
    int32_t nused = 8;
    int32_t modules = 1;
    int32_t baseSlots = 8;
    int32_t systems = 1;
    uint32_t sweepmode = 0;
    int32_t cycles = 1;
    std::vector<FixtureSpectrum> spectra;
    std::vector<int> roiNameSlots;  // spectra with a "KORV_RN_%d" section
};

class InProcessServer {
public:
    InProcessServer();
    ~InProcessServer();
    InProcessServer(const InProcessServer&) = delete;
    InProcessServer& operator=(const InProcessServer&) = delete;

    // Creates the sections of the layout and stores its records (the previous sections go).
    void Publish(const FixtureLayout& layout);
    void CloseSections();
    // The counts view of a slot (null when it has none).
    uint32_t* Counts(int slot);

    RovudApi api{};
    HWND window = nullptr;

private:
    struct Section {
        HANDLE mapping;
        void* view;
    };
    Section Create(const char* format, int slot, size_t bytes);
    HMODULE library_ = nullptr;
    std::vector<Section> sections_;
    std::vector<std::pair<int, uint32_t*>> counts_;
};

// A standard frame start-up of the display program inside the test process (the test's
// executable carries the program's resources): options from the command line and the current
// folder, classes, InitInstance. The destructor closes the frame and leaves the process clean.
class FrameRun {
public:
    explicit FrameRun(const char* commandLine = "/device=KORV", int show = SW_SHOWNORMAL);
    ~FrameRun();
    FrameRun(const FrameRun&) = delete;
    FrameRun& operator=(const FrameRun&) = delete;
    bool started = false;
    // The display windows in table order.
    std::vector<HWND> Displays() const;
};

// Text of a window.
std::string WindowText(HWND window);

} // namespace vorlix_test
