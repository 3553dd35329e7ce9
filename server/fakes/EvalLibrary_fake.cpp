/*
 * Stands in for loading evaluation DLLs: an open hands out the address of a static int as the
 * library handle, and the entry lookup compares that address before it matches the function name.
 * The entries returned are real functions, so calls through them land in the log or the call
 * counter, and the init function answers with a result set beforehand.
 */
#include "FakeEvalLibrary.h"

#include <cstring>
#include <string>

#include "Doubles.h"
#include "EvalLibrary.h"

int32_t gFakeEvalInitResult;
long long gFakeEvalCalls;

namespace {

int gSpectrumLibrary;
// Only its address matters: it differs from that of gSpectrumLibrary, so EvalLibraryEntry finds no
// function in it.
int gDataExchange;

extern "C" int32_t FakeEvalInit(const char* text)
{
    DoubleLog().push_back(std::string("EvalInit ") + (text ? text : ""));
    return gFakeEvalInitResult;
}
extern "C" int32_t FakeEvalSum(int32_t a, int32_t b, int32_t c)
{
    ++gFakeEvalCalls;
    return a + b + c;
}
extern "C" int32_t FakeEvalNegative(int32_t, int32_t, int32_t)
{
    ++gFakeEvalCalls;
    return -1;
}
extern "C" int32_t FakeEvalExit()
{
    Log("EvalExit");
    return 0;
}

} // namespace

void* OpenEvalSpectrumLibrary(const char* fileName)
{
    DoubleLog().push_back(std::string("OpenEvalSpectrumLibrary ") + fileName);
    return std::strcmp(fileName, kFakeSpectrumLibrary) == 0 ? &gSpectrumLibrary : nullptr;
}

void* DataExchangeModule()
{
    return &gDataExchange;
}

void* EvalLibraryEntry(void* library, const char* name)
{
    if (library != &gSpectrumLibrary) return nullptr;
    if (std::strcmp(name, "EvalInit") == 0) return reinterpret_cast<void*>(&FakeEvalInit);
    if (std::strcmp(name, "EvalSum") == 0) return reinterpret_cast<void*>(&FakeEvalSum);
    if (std::strcmp(name, "EvalNegative") == 0) return reinterpret_cast<void*>(&FakeEvalNegative);
    if (std::strcmp(name, "EvalExit") == 0) return reinterpret_cast<void*>(&FakeEvalExit);
    return nullptr;
}

void CloseEvalSpectrumLibrary(void*)
{
    Log("CloseEvalSpectrumLibrary");
}
