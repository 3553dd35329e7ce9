// The processes that a test program starts (the programs under test, their peers) end with it.
// A test program that crashes or is ended from outside (a time-out) would otherwise leave them
// running, and a leftover server keeps the window, sections and names that every later test's
// server needs. Each child goes into one job of this process that ends its processes, and
// theirs, when the last handle to it closes, that is when this process ends.
// Win32 test support only.
#pragma once

#include <windows.h>

#include <string>

// Starts `command` suspended, puts it into the job and lets it run; false, and nothing
// started, when the process cannot be made. The environment block and the current folder are
// CreateProcessA's (null: this process's); `pi` is as CreateProcessA fills it.
inline bool StartEndingWithThisProcess(const char* program, std::string& command, PROCESS_INFORMATION& pi,
                                        const char* environment = nullptr, const char* folder = nullptr)
{
    static HANDLE job = [] {
        HANDLE j = CreateJobObjectA(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (j && !SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            CloseHandle(j);
            j = nullptr;
        }
        return j;
    }();
    STARTUPINFOA si{};
    si.cb = sizeof si;
    pi = PROCESS_INFORMATION{};
    if (!CreateProcessA(program, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                        const_cast<char*>(environment), folder, &si, &pi)) {
        pi = PROCESS_INFORMATION{};
        return false;
    }
    // Without a job the child still runs; it is then only not ended with this process.
    if (job) AssignProcessToJobObject(job, pi.hProcess);
    ResumeThread(pi.hThread);
    return true;
}
