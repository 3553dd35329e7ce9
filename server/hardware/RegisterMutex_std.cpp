// Host build: the register semaphore as a standard binary semaphore.
#include <chrono>
#include <memory>
#include <semaphore>

#include "RegisterMutex.h"
#include "SettingsRecords.h"

namespace {
// An empty slot means the module has no semaphore.
std::unique_ptr<std::binary_semaphore> RegisterMutex[kMaxModules];
bool Valid(int m) { return m >= 0 && m < kMaxModules; }
} // namespace

bool CreateRegisterMutex(int module)
{
    if (!Valid(module)) return false;
    // The count starts at 1, so the first take succeeds at once. A second create destroys the old
    // semaphore, so no thread may hold it or wait on it then.
    RegisterMutex[module] = std::make_unique<std::binary_semaphore>(1);
    return true;
}

void CloseRegisterMutex(int module)
{
    if (Valid(module)) RegisterMutex[module].reset();
}

bool HasRegisterMutex(int module) { return Valid(module) && RegisterMutex[module]; }

bool TakeRegisterMutex(int module, int tries, int waitMs)
{
    if (!HasRegisterMutex(module)) return false;
    for (int i = 0; i < tries; ++i) {
        // A negative wait blocks in the first pass, so `tries` matters only when it is 0 or less:
        // then nothing is taken.
        if (waitMs < 0) {
            RegisterMutex[module]->acquire();
            return true;
        }
        if (RegisterMutex[module]->try_acquire_for(std::chrono::milliseconds(waitMs))) return true;
    }
    return false;
}

void ReleaseRegisterMutex(int module)
{
    // Needs a matching take: a release above the maximum count of 1 is undefined.
    if (HasRegisterMutex(module)) RegisterMutex[module]->release();
}
