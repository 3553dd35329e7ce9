// The second process of the ROVUD.DLL tests. It loads the library like any program of the
// suite and does one job, named by its first argument, writing what it saw to a file:
//   store <base>       store a pattern record into every slot
//   dump <file>        read every slot back and write the bytes
//   commands <file>    ServExec, then every client request of the command table
//   getsval <file>     every value request of the value table
//   getsval-one <file> one value request, with the time it took
//   server <file> <start folder>
//                      as the server: its start folder made current, ClientExec and
//                      DestroyClient against a display program
// Started as "VORLIX.EXE /device=KORV" (a copy under that name), it plays the display program:
// it logs its start, shows a frame "zekframe-KORV" and ends on WM_CLOSE.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Messages.h"
#include "RovudBind.h"
#include "RovudTestSupport.h"

using namespace rovud_test;

namespace {

constexpr UINT_PTR kGiveUpTimer = 1;
constexpr UINT kGiveUpMs = 30000; // a fake display left behind ends by itself

LRESULT CALLBACK FakeFrameProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_TIMER:
    case WM_CLOSE:
        DestroyWindow(w);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(w, msg, wp, lp);
    }
}

int RunFakeDisplay()
{
    char log[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA(kDisplayLogVariable, log, sizeof log);
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    if (n > 0 && n < sizeof log) {
        if (FILE* f = std::fopen(log, "ab")) {
            std::fprintf(f, "%lu|%s|%s\n", static_cast<unsigned long>(GetCurrentProcessId()),
                         GetCommandLineA(), cwd);
            std::fclose(f);
        }
    }
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FakeFrameProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kFrameClass;
    if (!RegisterClassA(&wc)) return 4;
    HWND frame = CreateWindowA(kFrameClass, "VORLIX", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                               nullptr, wc.hInstance, nullptr);
    if (!frame) return 4;
    SetTimer(frame, kGiveUpTimer, kGiveUpMs, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}

bool WaitForFrame(bool present, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while ((FindWindowA(kFrameClass, nullptr) != nullptr) != present) {
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

// ClientExec and DestroyClient as the server uses them, with its start folder current; run from
// a folder that holds a copy of this program as the display program.
std::string RunServer(const RovudApi& api, const char* startFolder)
{
    if (!SetCurrentDirectoryA(startFolder)) return "no start folder\n";
    std::string out;
    auto line = [&out](const char* key, long long value) {
        out += key;
        out += '=';
        out += std::to_string(value);
        out += '\n';
    };
    SetEnvironmentVariableA("ROVUD_NO_CLIENT", "1");
    line("suppressed", api.ClientExec(nullptr));
    SetEnvironmentVariableA("ROVUD_NO_CLIENT", "0");
    line("first", api.ClientExec(nullptr));
    line("second", api.ClientExec(nullptr));
    line("frame", WaitForFrame(true, 10000));
    line("third", api.ClientExec(nullptr));
    DefData def = {};
    def.nbase = 8;
    DefData got = {};
    line("stored", api.StoreDefData(&def));
    line("before", api.GetDefData(&got));
    line("destroy", api.DestroyClient());
    got.nbase = -5;
    line("after", api.GetDefData(&got));
    line("untouched", got.nbase == -5);
    line("closed", WaitForFrame(false, 10000));
    line("again", api.StoreDefData(&def) && api.GetDefData(&got));
    return out;
}

std::string RunCommands(const RovudApi& api)
{
    std::string out = std::to_string(api.ServExec(nullptr)) + "\n";
    for (const CommandCase& c : CommandCases()) out += std::to_string(CallRequest(api, c)) + "\n";
    return out;
}

std::string RunValues(const RovudApi& api)
{
    std::string out;
    for (const ValueCase& c : ValueCases())
        out += std::to_string(api.GetSVal(c.display, c.channel)) + "\n";
    return out;
}

std::string RunOneValue(const RovudApi& api)
{
    const DWORD start = GetTickCount();
    const int value = api.GetSVal(0, 0);
    return std::to_string(value) + " " + std::to_string(GetTickCount() - start) + "\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "/device=KORV") == 0) return RunFakeDisplay();
    if (argc < 3) return 3;
    RovudApi api;
    HMODULE lib = LoadRovud(&api);
    if (!lib || !RovudHasFunctions(api, sizeof kRovudEntries / sizeof kRovudEntries[0])) return 2;
    const std::string mode = argv[1];
    const std::string arg = argv[2];
    if (mode == "store") return StoreAll(api, static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10))) ? 0 : 1;
    std::string out;
    int rc = 0;
    if (mode == "dump") {
        rc = DumpAll(api, &out) ? 0 : 1;
    } else if (mode == "commands") {
        out = RunCommands(api);
    } else if (mode == "getsval") {
        out = RunValues(api);
    } else if (mode == "getsval-one") {
        out = RunOneValue(api);
    } else if (mode == "server") {
        if (argc < 4) return 3;
        out = RunServer(api, argv[3]);
    } else {
        return 3;
    }
    return WriteWholeFile(arg, out) ? rc : 5;
}
