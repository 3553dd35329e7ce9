// Modules on a device library that only logs: tests of the settings and the shell see what the
// hardware functions write without simulated modules.
#include "Doubles.h"

#include <cstdio>
#include <cstring>

#include "ModuleRecord.h"
#include "RegisterMutex.h"
#include "UsbLibrary.h"

namespace {

// Holds each module's last 16-byte read request, which Write stores and Read needs to build its
// answer.
uint16_t gRequest[kMaxModules][8];

intptr_t Open(int m, void*)
{
    Log("fxopen", m);
    return 0x100 + m;
}
int Close(int m, void*)
{
    Log("fxclose", m);
    return 0;
}

int Write(int m, void*, const void* buffer, int length, uint32_t* transferred)
{
    const auto* words = static_cast<const uint16_t*>(buffer);
    // Four bytes are one register write, logged with the second word first: words {0x0012, 0x0080}
    // on module 0 give "WriteRegister 0 0080 0012".
    if (length == 4) {
        char line[48];
        std::snprintf(line, sizeof line, "WriteRegister %d %04x %04x", m, words[1], words[0]);
        std::lock_guard<std::mutex> hold(DoubleLogLock());
        DoubleLog().push_back(line);
    } else if (length == 16 && m >= 0 && m < kMaxModules) {
        // Sixteen bytes are a read request of four word pairs; the log shows only the second word
        // of the first pair.
        std::memcpy(gRequest[m], words, 16);
        char line[48];
        std::snprintf(line, sizeof line, "ReadRegisters %d %04x", m, words[1]);
        std::lock_guard<std::mutex> hold(DoubleLogLock());
        DoubleLog().push_back(line);
    }
    *transferred = static_cast<uint32_t>(length);
    return 0;
}

int Read(int m, void*, void* record, uint32_t* transferred)
{
    // The answer starts 4 bytes into the record and fills 16, so the caller's buffer needs at
    // least 20 bytes.
    auto* answer = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(record) + 4);
    for (int i = 0; i < 4; ++i) {
        answer[2 * i] = LoggingModulesAnswer;
        // Odd words repeat those of the request, while the even ones before them all carry
        // LoggingModulesAnswer.
        answer[2 * i + 1] = m >= 0 && m < kMaxModules ? gRequest[m][2 * i + 1] : 0;
    }
    *transferred = 16;
    return 0;
}

} // namespace

uint16_t LoggingModulesAnswer = kLoggingModulesReady;

void BindLoggingModules(int modules)
{
    LoggingModulesAnswer = kLoggingModulesReady;
    gFx = FxEntryPoints{};
    gFx.fxopen = Open;
    gFx.fxclose = Close;
    gFx.writefx = Write;
    gFx.readfx = Read;
    gFxDevTable.DeviceCount = static_cast<uint32_t>(modules);
    for (int m = 0; m < modules && m < kMaxModules; ++m) {
        // The same value Open returns; it is not 0 even for module 0, so it differs from the
        // cleared handle that UnbindLoggingModules leaves.
        gFxHandle[m] = 0x100 + m;
        CreateRegisterMutex(m);
    }
}

// Goes through all kMaxModules, so it needs no count from the matching BindLoggingModules.
void UnbindLoggingModules()
{
    for (int m = 0; m < kMaxModules; ++m) {
        CloseRegisterMutex(m);
        gFxHandle[m] = 0;
    }
    gFxDevTable.DeviceCount = 0;
    gFx = FxEntryPoints{};
}
