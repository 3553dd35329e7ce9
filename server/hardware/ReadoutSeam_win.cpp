#include <windows.h>

#include "Messages.h"
#include "ReadoutSeam.h"

namespace {
struct ThreadStart {
    void (*proc)(int);
    int module;
};

DWORD WINAPI ThreadMain(void* parameter)
{
    ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);
    start.proc(start.module);
    return 1;
}
} // namespace

struct ReadoutThread {
    HANDLE handle;
    int priority;
};

ReadoutThread* CreateReadoutThread(void (*proc)(int module), int module, int priority)
{
    auto* start = new ThreadStart{proc, module};
    HANDLE h = CreateThread(nullptr, 0, ThreadMain, start, CREATE_SUSPENDED, nullptr);
    if (!h) {
        delete start;
        return nullptr;
    }
    if (priority != 0) SetThreadPriority(h, priority);
    return new ReadoutThread{h, GetThreadPriority(h)};
}

void ResumeReadoutThread(ReadoutThread* t)
{
    if (!t) return;
    // A thread suspended once is resumed once; a running thread's count stays 0.
    while (ResumeThread(t->handle) > 1) {
    }
}

bool JoinReadoutThread(ReadoutThread* t, int ms)
{
    if (!t) return true;
    if (WaitForSingleObject(t->handle, static_cast<DWORD>(ms)) != WAIT_OBJECT_0) return false;
    CloseHandle(t->handle);
    delete t;
    return true;
}

int ReadoutThreadPriority(ReadoutThread* t) { return t ? t->priority : 0; }

ReadoutEvent* CreateReadoutEvent()
{
    return reinterpret_cast<ReadoutEvent*>(CreateSemaphoreA(nullptr, 0, 1, nullptr));
}

void CloseReadoutEvent(ReadoutEvent* e)
{
    if (e) CloseHandle(reinterpret_cast<HANDLE>(e));
}

void SignalReadoutEvent(ReadoutEvent* e)
{
    if (e) ReleaseSemaphore(reinterpret_cast<HANDLE>(e), 1, nullptr);
}

bool WaitReadoutEvent(ReadoutEvent* e, int ms)
{
    return e && WaitForSingleObject(reinterpret_cast<HANDLE>(e), static_cast<DWORD>(ms)) == WAIT_OBJECT_0;
}

bool SendRatemeterCommandTimeout(uint32_t id)
{
    HWND window = FindWindowA(kScalerClass, nullptr);
    if (!window) return false;
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(window, WM_COMMAND, id, 0, SMTO_ABORTIFHUNG, 100, &result) != 0;
}
