#include <windows.h>

#include "RegisterMutex.h"
#include "SettingsRecords.h"
#include "UniqueHandle_win.h"

namespace {
UniqueHandle RegisterMutex[kMaxModules];
bool Valid(int m) { return m >= 0 && m < kMaxModules; }
} // namespace

bool CreateRegisterMutex(int module)
{
    if (!Valid(module)) return false;
    RegisterMutex[module].reset(CreateSemaphoreA(nullptr, 1, 1, nullptr));
    return RegisterMutex[module] != nullptr;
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
        if (WaitForSingleObject(RegisterMutex[module].get(), static_cast<DWORD>(waitMs)) == WAIT_OBJECT_0) return true;
    return false;
}

void ReleaseRegisterMutex(int module)
{
    if (HasRegisterMutex(module)) ReleaseSemaphore(RegisterMutex[module].get(), 1, nullptr);
}
