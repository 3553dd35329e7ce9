// The transport's entry points bound to an in-process simulated device bus (both builds), its
// clock in place of the hardware waits, and the opening of modules as the start-up does it.
#pragma once

#include <atomic>
#include <mutex>
#include <functional>
#include <memory>
#include <string>

#include "FerroxSimControl.h"
#include "SimBus.h"

struct SimFx {
    // With `realClock` the simulation and the hardware's waits run on the monotonic clock (the
    // readout threads' tests); otherwise on `clock`, which only the test advances.
    explicit SimFx(const std::string& config, bool realClock = false);
    ~SimFx();
    // Clears the module records and opens modules 0..3 (OpenModules); the devices found.
    int OpenModules();
    void CloseModules();
    void AdvanceMs(double ms) { clock += static_cast<int64_t>(ms * 1e6); }

    std::atomic<int64_t> clock{1000000000};
    FerroxControlBlock control{};
    std::unique_ptr<ferrox::SimBus> bus;
    // Calls that reached the library.
    std::atomic<int> writes4{0}, writes16{0}, reads{0}, bulkReads{0}, fwids{0}, gpifs{0};
    uint16_t lastRequest[8] = {}; // written under requestLock (the readout threads of several modules)
    std::mutex requestLock;
    // Called with every bulk read's bytes as the library handed them out (any thread), and in
    // place of the read while set: the tests' way to hold a read open or make it fail.
    std::function<void(int module, const void* data, uint32_t bytes)> onBulkData;
    std::function<int(int module)> bulkHook; // not 0: the read returns it without data
    bool realClock = false;
};

extern SimFx* gSimFx;
