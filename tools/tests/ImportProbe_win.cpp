// The programs of the import check's own test (tools/tests/check-imports-test.sh): built with
// KORV_PROBE_NEWER, a program that imports what Windows 7 lacks (WaitOnAddress from the
// synchronization API set, GetSystemTimePreciseAsFileTime of Windows 8 from KERNEL32.dll);
// without, one that imports only what Windows 7 has.
#ifdef KORV_PROBE_NEWER
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0602
#endif
#include <windows.h>

int main(int argc, char**)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
#ifdef KORV_PROBE_NEWER
    GetSystemTimePreciseAsFileTime(&now);
    LONG value = 0;
    LONG compare = 1;
    if (argc > 5) WaitOnAddress(&value, &compare, sizeof value, 0);
#endif
    return static_cast<int>(now.dwLowDateTime & 1) + argc;
}
