// The dialog tests of korv.exe under Wine (the shell's test kit): the server's dialogs found and
// driven across the process boundary, and the word-format writes of the simulated modules.
// Win32 test support only.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "FerroxSimControl.h"
#include "Messages.h"
#include "ServerTestKit.h"

// The visible dialogs of the process with this caption; the first one in *first.
inline int DialogsOf(DWORD pid, const char* caption, HWND* first = nullptr)
{
    int n = 0;
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "#32770", caption)) != nullptr;) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process != pid || !IsWindowVisible(w)) continue;
        if (n++ == 0 && first) *first = w;
    }
    return n;
}

// The first such dialog, waited for up to 10 s; null when none came.
inline HWND WaitDialog(DWORD pid, const char* caption)
{
    HWND found = nullptr;
    WaitUntil([&] { return DialogsOf(pid, caption, &found) > 0; }, 10000);
    return found;
}

// The text of a dialog's control (up to 255 characters).
inline std::string DialogItemText(HWND dialog, int id)
{
    char text[256] = {};
    SendDlgItemMessageA(dialog, id, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// "KORV Settings" opened from the main window of a server that has finished its start-up;
// null when the start-up or the dialog did not come in time.
inline HWND OpenSettings(const ServerProcess& server, int startupMs)
{
    const HWND main = server.WaitForStartup(startupMs);
    if (!main) return nullptr;
    PostMessageA(main, WM_COMMAND, CmdHardwareDlg, 0);
    return WaitDialog(server.Pid(), "KORV Settings");
}

// A button pressed as the dialog's own button would send it.
inline void PostClick(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The writes of the word-format register (0x0F, written when a module is programmed) that the
// simulated modules logged in the control block since *next, which moves on; of one module, or
// of all (-1).
inline uint32_t WordFormatWritesSince(const std::string& block, uint32_t* next, int module = -1)
{
    HANDLE map = OpenFileMappingA(FILE_MAP_READ, FALSE, block.c_str());
    if (!map) return 0;
    uint32_t count = 0;
    if (const auto* c = static_cast<const FerroxControlBlock*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0))) {
        const uint32_t last = c->WriteLogNext;
        const uint32_t from = std::max(*next, last > kFerroxWriteLogSize ? last - kFerroxWriteLogSize : 0u);
        for (uint32_t i = from; i < last; ++i) {
            const FerroxWriteLogEntry& e = c->WriteLog[i % kFerroxWriteLogSize];
            if (e.Reg == 0x0F && (module < 0 || e.Module == module)) ++count;
        }
        *next = last;
        UnmapViewOfFile(c);
    }
    CloseHandle(map);
    return count;
}
