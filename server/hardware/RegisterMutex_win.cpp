#include <windows.h>

#include "RegisterMutex.h"
#include "SettingsRecords.h"

namespace {
HANDLE RegisterMutex[kMaxModules];
bool Valid(int m) { return m >= 0 && m < kMaxModules; }
} // namespace

bool CreateRegisterMutex(int module)
{
    if (!Valid(module)) return false;
    if (RegisterMutex[module]) CloseHandle(RegisterMutex[module]);
    RegisterMutex[module] = CreateSemaphoreA(nullptr, 1, 1, nullptr);
    return RegisterMutex[module] != nullptr;
}

void CloseRegisterMutex(int module)
{
    if (!Valid(module) || !RegisterMutex[module]) return;
    CloseHandle(RegisterMutex[module]);
    RegisterMutex[module] = nullptr;
}

bool HasRegisterMutex(int module) { return Valid(module) && RegisterMutex[module]; }

bool TakeRegisterMutex(int module, int tries, int waitMs)
{
    if (!HasRegisterMutex(module)) return false;
    for (int i = 0; i < tries; ++i)
        if (WaitForSingleObject(RegisterMutex[module], static_cast<DWORD>(waitMs)) == WAIT_OBJECT_0) return true;
    return false;
}

void ReleaseRegisterMutex(int module)
{
    if (HasRegisterMutex(module)) ReleaseSemaphore(RegisterMutex[module], 1, nullptr);
}
