// An evaluation library of our own for the tests of DLL spectra: "EvalInit" takes a number
// from its text (an init text starting with "fail" answers -3), "EvalSum" returns a + b + c,
// "EvalExit" counts its calls in the process's environment ("EVALTEST_EXITS"), where a test
// reads them after the library is gone.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
int32_t gOffset;
int32_t gExits;
}

extern "C" {

__declspec(dllexport) int32_t EvalInit(const char* text)
{
    if (!text || std::strncmp(text, "fail", 4) == 0) return -3;
    gOffset = static_cast<int32_t>(std::strtol(text, nullptr, 10));
    return 0;
}

__declspec(dllexport) int32_t EvalSum(int32_t a, int32_t b, int32_t c)
{
    return a + b + c + gOffset;
}

__declspec(dllexport) int32_t EvalExit(void)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(++gExits));
    SetEnvironmentVariableA("EVALTEST_EXITS", text);
    return 0;
}
}
