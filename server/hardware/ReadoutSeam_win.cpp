// The readout's threads are Win32 threads; its four semaphores per module are semaphores of
// the process (ProcessSemaphore_win.h), so that a hand-over costs no call into the system.
#include <windows.h>

#include <new>

#include "Messages.h"
#include "ProcessSemaphore_win.h"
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
    // A readout that drains its FIFO may take a while to end: the window's thread answers what
    // other threads and programs send it meanwhile (nothing posted runs here).
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms > 0 ? ms : 0);
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now >= end ? 0 : static_cast<DWORD>(end - now);
        const DWORD r = MsgWaitForMultipleObjects(1, &t->handle, FALSE, left, QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0) break;
        if (r != WAIT_OBJECT_0 + 1) return false;
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(t->handle);
    delete t;
    return true;
}

uint64_t ReadoutThreadCpuNs()
{
    FILETIME created, exited, system, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &system, &user)) return 0;
    auto ns = [](const FILETIME& f) { return ((uint64_t{f.dwHighDateTime} << 32) | f.dwLowDateTime) * 100; };
    return ns(system) + ns(user);
}

int ReadoutThreadPriority(ReadoutThread* t) { return t ? t->priority : 0; }

struct ReadoutEvent : ProcessSemaphore {
    ReadoutEvent() : ProcessSemaphore(0) {}
};

ReadoutEvent* CreateReadoutEvent() { return new (std::nothrow) ReadoutEvent; }

void CloseReadoutEvent(ReadoutEvent* e) { delete e; }

void SignalReadoutEvent(ReadoutEvent* e)
{
    if (e) SignalProcessSemaphore(*e);
}

bool WaitReadoutEvent(ReadoutEvent* e, int ms) { return e && WaitProcessSemaphore(*e, ms); }

bool SendRatemeterCommandTimeout(uint32_t id)
{
    HWND window = FindWindowA(kScalerClass, nullptr);
    if (!window) return false;
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(window, WM_COMMAND, id, 0, SMTO_ABORTIFHUNG, 100, &result) != 0;
}
