#include "Doubles.h"

#include "FakeSettingsPlatform.h"

std::vector<std::string>& DoubleLog()
{
    static std::vector<std::string> log;
    return log;
}

void Log(const char* name, long long a)
{
    std::string line = name;
    if (a != -1) line += " " + std::to_string(a);
    DoubleLog().push_back(line);
}

// The answers of the doubles (server/testdoubles) and of the fakes live here, so that
// resetting them never pulls in a double or a fake: a test that links the Win32 side of a seam
// would otherwise get both bodies.
bool DoubleOnStopActive;
int (*ExecCmdHook)(const char* line, int spectrum);
int DoubleFindProiResult;
int DoubleStartHardwareResult = 1;
void (*HaltSystemHook)(int system);
void (*PollDigInputsHook)();
long long DoublePollCount;
void (*CreateStatusDialogHook)();
int DoubleMessageBoxAnswer = 1;
bool DoubleFrameExists;
bool DoubleMainWindowShown;
int DoubleMainWindowRect[4];
int (*AskFileNameHook)(bool save, int code, char* name, const char* title);
bool gFakeRatemeterShown;
int gFakeEvalBufCall[4];
