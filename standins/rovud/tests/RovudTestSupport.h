// What the ROVUD.DLL tests and their peer program share: the records they exchange, the client
// requests with the WM_COMMAND each must produce, and a guard for started processes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Rovud.h"
#include "RovudStore.h"

namespace rovud_test {

// Names of the peer program and of the variable through which the fake display program learns
// its log file.
inline constexpr char kPeerExe[] = "rovud_peer.exe";
inline constexpr char kDisplayLogVariable[] = "ROVUD_TEST_DISPLAY_LOG";

// Fills bytes with a sequence that differs for every seed and every byte position.
void FillPattern(void* p, size_t n, uint32_t seed);

// Every slot that a client can read back, in the order DumpAll writes them.
struct ExchangeItem {
    rovud::Slot slot;
    int index;
};
std::vector<ExchangeItem> ExchangeItems();
// The seed of one item's record for a run with base seed `base`.
uint32_t ItemSeed(uint32_t base, const ExchangeItem& item);

// Stores a pattern record into every item through the library. Odd spectra go through
// StoreExtSettingData, even ones through StoreSettingData. False when a call returned 0.
bool StoreAll(const RovudApi& api, uint32_t base);
// Reads every item back through the library (settings through GetSettingData, so that both
// store paths are read through the other function too) and appends the bytes. False when a
// call returned 0.
bool DumpAll(const RovudApi& api, std::string* out);
// What DumpAll must read after StoreAll(base): built from the patterns alone.
std::string ExpectedDump(uint32_t base);

// A client request and the WM_COMMAND it must post to "KORV Server" (id 0: nothing).
struct CommandCase {
    const char* function;
    int a;
    int b;
    uint32_t id;
    uint32_t lParam;
};
const std::vector<CommandCase>& CommandCases();
// Calls the named request function of the library; -1 for an unknown name.
int CallRequest(const RovudApi& api, const CommandCase& c);

// Value requests made through GetSVal; `sent` false where the index is out of range and no
// request may reach the display frame.
struct ValueCase {
    int display;
    int channel;
    bool sent;
};
const std::vector<ValueCase>& ValueCases();
// What the test's display frame answers.
int FrameAnswer(int display, int channel);

// Sets ROVUD_STORE to a name no other process uses, so that this process and the peers it
// starts from now on share a store of their own. Call before the library is loaded.
void UseFreshStore();

std::string ProgramFolder();
std::string ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::string& text);
std::string TempFileName(const char* tag);

// A started process, ended with TerminateProcess on every path that leaves it running.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` with `arguments` (the command line is "program arguments").
    bool Start(const std::string& program, const std::string& arguments);
    // Waits for the end while dispatching this thread's messages (windows of the test may be
    // asked by the child). True when it ended in time.
    bool WaitPumping(DWORD timeoutMs);
    bool Wait(DWORD timeoutMs);
    DWORD ExitCode() const;
    HANDLE Handle() const { return process_; }

private:
    HANDLE process_ = nullptr;
};

// Runs the peer with a command line and waits (pumping messages) for it; its exit code, or -1
// when it could not be started or did not end within the time.
int RunPeer(const std::string& arguments, DWORD timeoutMs = 30000);

// Dispatches the messages waiting for this thread.
void PumpMessages();

} // namespace rovud_test
