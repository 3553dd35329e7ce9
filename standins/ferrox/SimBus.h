// The simulated devices behind the nine entry points of the USB3 device library: device
// table handling, the register wire protocol (4-byte writes, 16-byte read requests and their
// answers), bulk reads with their wait, EEPROM and controller-id calls, and the test control
// block. Standard C++; the DLL supplies the clock, the sleep and the mapped control block.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FerroxSimControl.h"
#include "SimConfig.h"
#include "SimModule.h"

namespace ferrox {

// Offsets in the caller's device table.
inline constexpr size_t kTableCount = 0;        // u32 devices found
inline constexpr size_t kTableDevices = 64;     // device record d at 64 + 36 d
inline constexpr size_t kTableDeviceSize = 36;
inline constexpr size_t kTableFpgaName = 280;   // char[200]
inline constexpr size_t kTableFpgaNameSize = 200;
inline constexpr size_t kTableSize = 480;

// Results of the simulated library.
inline constexpr int kStatusNoDevice = -1;
inline constexpr int kStatusBadArgument = -3;
inline constexpr int kStatusReadError = -5;
inline constexpr int kStatusWriteError = -6;
inline constexpr int kStatusBulkError = -7;

struct SimClock {
    std::function<int64_t()> now;          // nanoseconds, monotonic
    std::function<void(int)> sleepMs;      // waits, or advances a test clock
};

class SimBus {
public:
    SimBus(SimClock clock, FerroxControlBlock* control);
    ~SimBus();

    // Takes a configuration (text as read from its file). When no device is open and the text
    // differs from the one in force, the simulated devices are made anew. Returns false when
    // devices are open and the configuration was kept.
    bool Configure(const std::string& text);
    const SimConfig& Config() const { return cfg_; }
    // Another control block; only while no device is open.
    void SetControl(FerroxControlBlock* control) { control_ = control; }
    bool AnyOpen();

    intptr_t Open(int module, void* table);
    int Close(int module, void* table);
    int Write(int module, void* table, const void* buf, int len, uint32_t* transferred);
    int Read(int module, void* table, void* rec, uint32_t* transferred);
    int ReadBuf(int module, void* table, void* buf, int len, uint32_t* transferred, int timeoutMs);
    int ReadEeprom(int module, void* table, uint32_t address, int len, void* buf);
    int WriteEeprom(int module, void* table, uint32_t address, int len, const void* buf);
    int GetFwId(int module, void* table, char* text);
    int GpifReset(int module, void* table, char* text);

    // The device at a physical index (tests look at it between calls).
    SimModule* Device(int d) { return d >= 0 && d < kMaxDevices ? dev_[d].get() : nullptr; }

private:
    struct Wire {
        bool pending = false;
        uint16_t regs[4] = {};
        bool rotated = false; // the last answer came rotated; the next read answers in order
        uint64_t answers = 0, writes = 0, bulks = 0;
    };
    // Logical index (what the caller passes) to physical device, null when none is open there.
    int Resolve(int module, const void* table);
    void SyncIn(int d);
    void SyncOut(int d);
    void LogWrite(int module, uint16_t reg, uint16_t value);
    bool TakeOne(uint32_t* field);

    SimClock clock_;
    FerroxControlBlock* control_;
    std::string text_;
    bool configured_ = false;
    SimConfig cfg_;
    std::unique_ptr<SimModule> dev_[kMaxDevices];
    Wire wire_[kMaxDevices];
    std::mutex lock_[kMaxDevices];
    std::mutex busLock_;
    std::vector<int> logical_; // logical index -> physical device
};

} // namespace ferrox
