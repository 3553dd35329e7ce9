// korv_closewindow <class> <ms>: closes the top-level window of the class as its close box does
// (WM_CLOSE) and answers the message boxes that its process shows meanwhile as the automatic
// answers of a scripted run do: OK, and No where the box asks Yes or No. Each answer is printed
// ("No: KORV Server: Save Settings ?"). Exit code 0 when the window's process has ended within
// the time, 1 when it has not, 2 when no window of the class exists. tools/run.sh uses it for
// Ctrl-C.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// The static control that holds a message box's text; the program's own dialogs (its messages
// that close by themselves, its pauses) have none and are left alone.
constexpr int kMessageBoxText = 0xFFFF;

struct Answering {
    DWORD pid;
    std::set<HWND> answered; // a box stays a moment after its answer was posted
};

BOOL CALLBACK AnswerBox(HWND box, LPARAM param)
{
    auto& a = *reinterpret_cast<Answering*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(box, &pid);
    char className[16] = {};
    if (pid != a.pid || !IsWindowVisible(box) || a.answered.count(box)) return TRUE;
    if (!GetClassNameA(box, className, sizeof className) || std::strcmp(className, "#32770") != 0) return TRUE;
    HWND text = GetDlgItem(box, kMessageBoxText);
    if (!text) return TRUE;
    const int answer = GetDlgItem(box, IDNO) ? IDNO : GetDlgItem(box, IDOK) ? IDOK : IDCANCEL;
    char caption[256] = {}, body[1024] = {};
    GetWindowTextA(box, caption, sizeof caption);
    GetWindowTextA(text, body, sizeof body);
    std::printf("%s: %s: %s\n", answer == IDNO ? "No" : answer == IDOK ? "OK" : "Cancel", caption, body);
    std::fflush(stdout);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));
    a.answered.insert(box);
    return TRUE;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) return 3;
    HWND window = FindWindowA(argv[1], nullptr);
    if (!window) return 2;
    Answering a{};
    GetWindowThreadProcessId(window, &a.pid);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, a.pid);
    const ULONGLONG end = GetTickCount64() + std::strtoull(argv[2], nullptr, 10);
    // A question that is open already is answered before the close comes.
    EnumWindows(AnswerBox, reinterpret_cast<LPARAM>(&a));
    PostMessageA(window, WM_CLOSE, 0, 0);
    for (;;) {
        const bool ended = process ? WaitForSingleObject(process, 50) == WAIT_OBJECT_0 : (Sleep(50), !IsWindow(window));
        if (ended) return 0;
        EnumWindows(AnswerBox, reinterpret_cast<LPARAM>(&a));
        if (GetTickCount64() >= end) return 1;
    }
}
