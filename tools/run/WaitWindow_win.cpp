// korv_waitwindow <class> <ms>: waits until a top-level window of the class exists. Exit code 0
// when it was found within the time, 1 otherwise. tools/run.sh uses it to see the server come up.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    const ULONGLONG end = GetTickCount64() + std::strtoull(argv[2], nullptr, 10);
    for (;;) {
        if (FindWindowA(argv[1], nullptr)) return 0;
        if (GetTickCount64() >= end) return 1;
        Sleep(50);
    }
}
