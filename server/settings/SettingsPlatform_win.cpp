#include "SettingsPlatform.h"

#include <windows.h>

#include "Messages.h"
#include "Shell.h"

namespace {

// Another program that reads the file at that moment (a viewer, a virus scanner, a backup, a
// client polling the file) keeps it from being replaced while it holds it open: the replace
// waits that long for it to let go, in steps, before the save fails.
constexpr DWORD kHeldFileWaitMs = 2000;
constexpr DWORD kHeldFileStepMs = 20;

bool HeldByAnother(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

} // namespace

bool ReplaceSettingsFile(const char* from, const char* to)
{
    const DWORD begun = GetTickCount();
    while (!MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (!HeldByAnother(GetLastError()) || GetTickCount() - begun >= kHeldFileWaitMs) return false;
        Sleep(kHeldFileStepMs);
    }
    return true;
}

void* LoadEvalLibrary(const char* name)
{
    return LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
}

void* FindEvalBufEntry(void* library)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), "EvalBuf"));
}

void FreeEvalLibrary(void* library)
{
    FreeLibrary(static_cast<HMODULE>(library));
}

void* FindRatemeterWindow()
{
    return FindWindowA(kScalerClass, nullptr);
}

void StartRatemeter()
{
    const UINT result = WinExec("korvscal.exe", SW_SHOW);
    if (result < 32) ShowProgramNotStarted("korvscal.exe", static_cast<int>(result));
}

void SendRatemeterCommand(void* window, uint32_t id)
{
    // A hung ratemeter must not hang the server.
    DWORD_PTR result;
    SendMessageTimeoutA(static_cast<HWND>(window), WM_COMMAND, id, 0, SMTO_ABORTIFHUNG, 5000, &result);
}
