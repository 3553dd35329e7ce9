// The register semaphore is a semaphore of the process: every bulk read and status step takes
// and releases it, and a kernel semaphore would cost two calls into the system each time.
#include <memory>

#include "ProcessSemaphore_win.h"
#include "RegisterMutex.h"
#include "SettingsRecords.h"

namespace {
std::unique_ptr<ProcessSemaphore> RegisterMutex[kMaxModules];
bool Valid(int m) { return m >= 0 && m < kMaxModules; }
} // namespace

bool CreateRegisterMutex(int module)
{
    if (!Valid(module)) return false;
    RegisterMutex[module] = std::make_unique<ProcessSemaphore>(1);
    return true;
}

void CloseRegisterMutex(int module)
{
    if (Valid(module)) RegisterMutex[module].reset();
}

bool HasRegisterMutex(int module) { return Valid(module) && RegisterMutex[module] != nullptr; }

bool TakeRegisterMutex(int module, int tries, int waitMs)
{
    if (!HasRegisterMutex(module)) return false;
    for (int i = 0; i < tries; ++i)
        if (WaitProcessSemaphore(*RegisterMutex[module], waitMs)) return true;
    return false;
}

void ReleaseRegisterMutex(int module)
{
    if (HasRegisterMutex(module)) SignalProcessSemaphore(*RegisterMutex[module]);
}
