#include "Doubles.h"

#include "FakeSettingsPlatform.h"

std::vector<std::string>& DoubleLog()
{
    static std::vector<std::string> log;
    return log;
}

bool DoubleLogOff = false;

std::mutex& DoubleLogLock()
{
    static std::mutex lock;
    return lock;
}

void Log(const char* name, long long a)
{
    if (DoubleLogOff) return;
    std::string line = name;
    if (a != -1) line += " " + std::to_string(a);
    std::lock_guard<std::mutex> hold(DoubleLogLock());
    DoubleLog().push_back(line);
}

void Log(const char* name, long long a, long long b)
{
    if (DoubleLogOff) return;
    std::string line = std::string(name) + " " + std::to_string(a) + " " + std::to_string(b);
    std::lock_guard<std::mutex> hold(DoubleLogLock());
    DoubleLog().push_back(line);
}

std::atomic<bool> FakeMainWindowOn;
std::atomic<std::thread::id> FakeMainThreadId;

// The answers of the fakes live here, so that resetting them never pulls in a fake: a test
// that links the Win32 side of a seam would otherwise get both bodies.
int (*ExecCmdHook)(const char* line, int spectrum);
int DoubleCreateBuffersResult[4];
int DoubleStartThreadsResult[4];
bool DoubleReadoutThreads[4];
void (*CreateStatusDialogHook)();
int DoubleMessageBoxAnswer = 1;
void (*MessageBoxHook)();
bool DoubleFrameExists;
bool DoubleMainWindowShown;
int DoubleMainWindowRect[4];
int (*AskFileNameHook)(bool save, int code, char* name, const char* title);
intptr_t DoubleSendMainResult = 1;
intptr_t (*SendMainCommandHook)(uint32_t id, intptr_t lParam);
bool DoubleRemotePortOpen;
std::vector<std::string> DoubleCommTexts;
bool DoubleDdePostResult = true;
void (*ShowWaitInfoHook)(int ms, const char* text);
bool DoubleWinExecResult = true;
bool gFakeRatemeterShown;
int gFakeEvalBufCall[4];
