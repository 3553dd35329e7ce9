// Fixture of the readout tests: a run prepared for the decoders (EvalRun), one or more
// simulated modules in process on the real clock (SimFx) opened as the start-up leaves them,
// programmed for a fixed pattern (per sweep a START marker and `events` events on each input of
// codes 9..15), a list file in the test's own folder, and the test thread playing the main
// window (it runs the jobs for the user-interface thread and sees the readout-finished
// commands).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "EvalFixture.h"
#include "SimFx.h"

class ReadoutTest : public EvalFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The simulation of `modules` model-4 modules ("rate=" sweeps per second, `events` events
    // per input and sweep, extra configuration lines), opened and programmed for word format
    // `code`; list files binary or text. Nothing runs yet.
    void Open(int modules, uint16_t code, int rate, int events = 2, const std::string& extra = "");
    // Creates the buffers, starts the threads and the acquisition of module m (control value
    // `ctrl`), as a start does.
    void Launch(int m, uint16_t ctrl = 2);
    // Runs the jobs for the user-interface thread until the module's readout-finished command
    // arrives; false after `ms`.
    bool WaitFinished(int m, int ms = 10000);
    // The finish of the module's run: flags, join, trailer, file closed.
    void Finish(int m);
    // Plays the main window for `ms`.
    void Pump(int ms);

    // The list file of module m and its bytes after the header.
    std::string ListName(int m) const;
    std::string ListData(int m) const;
    // What the simulation handed out to module m's reads, in order.
    std::vector<uint8_t> HandedOut(int m);

    // Log lines starting with `prefix` (prefix cut off).
    std::vector<std::string> Logged(const std::string& prefix);

    std::unique_ptr<SimFx> fx;
    bool text = false;

public:
    // What the library handed out to each module's reads (any thread records, under the lock).
    std::mutex dataLock;
    std::vector<uint8_t> handed[4];

private:
    std::filesystem::path folder_;
};

inline constexpr char kListHeader[] = "[SETTINGS]\nrange=1024\n[DATA]\n";
