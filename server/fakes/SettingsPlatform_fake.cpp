/*
 * Stands in for the file and library calls of the settings code and logs most of them, so that a
 * test can check what was called and in which order. Libraries and the ratemeter window are
 * addresses of private integers: a handle is only compared, and nothing is loaded or shown. The
 * rename is done for real on disk.
 */
#include "FakeSettingsPlatform.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Doubles.h"
#include "SettingsPlatform.h"

namespace {

int FakeEvalBuf(int32_t module, int32_t width, int32_t timePatch, const void*, int32_t words)
{
    gFakeEvalBufCall[0] = module;
    gFakeEvalBufCall[1] = width;
    gFakeEvalBufCall[2] = timePatch;
    gFakeEvalBufCall[3] = words;
    return 0;
}

int gGoodLibrary;
int gNoEntryLibrary;
int gRatemeterWindow;

} // namespace

bool ReplaceSettingsFile(const char* from, const char* to)
{
    DoubleLog().push_back(std::string("ReplaceSettingsFile ") + from + " " + to);
    // Replaces an existing file on every system, as the Win32 side does.
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    return !ec;
}

void* LoadEvalLibrary(const char* name)
{
    DoubleLog().push_back(std::string("LoadEvalLibrary ") + name);
    if (std::strcmp(name, kFakeEvalLibrary) == 0) return &gGoodLibrary;
    if (std::strcmp(name, kFakeNoEntryLibrary) == 0) return &gNoEntryLibrary;
    return nullptr;
}

void* FindEvalBufEntry(void* library)
{
    // Only the good library yields an entry; the other one loads but gives null, which lets a test
    // reach the missing-entry case.
    return library == &gGoodLibrary ? reinterpret_cast<void*>(&FakeEvalBuf) : nullptr;
}

void FreeEvalLibrary(void* library)
{
    Log(library == &gGoodLibrary ? "FreeEvalLibrary good" : "FreeEvalLibrary other");
}

void* FindRatemeterWindow()
{
    return gFakeRatemeterShown ? &gRatemeterWindow : nullptr;
}

void StartRatemeter()
{
    Log("StartRatemeter");
}

void SendRatemeterCommand(void* window, uint32_t id)
{
    Log(window == &gRatemeterWindow ? "SendRatemeterCommand" : "SendRatemeterCommand stray", id);
}
