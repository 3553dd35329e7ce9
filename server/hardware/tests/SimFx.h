// The transport's entry points bound to an in-process simulated device bus (both builds), its
// clock in place of the hardware waits, and the opening of modules as the start-up does it.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "FerroxSimControl.h"
#include "SimBus.h"

struct SimFx {
    explicit SimFx(const std::string& config);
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
    uint16_t lastRequest[8] = {};
};

extern SimFx* gSimFx;
