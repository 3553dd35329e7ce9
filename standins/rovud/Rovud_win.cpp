// Our stand-in for the data-exchange library ROVUD.DLL: one record store shared by the server,
// the display program and the ratemeter, and the relay of the clients' requests to the server
// window. Every export is a C function with the signature of its typedef in Rovud.h; none lets
// an exception out (nothing here throws).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "Messages.h"
#include "Rovud.h"
#include "RovudStore.h"

using rovud::Request;
using rovud::Slot;

namespace {

// Names of the shared objects. The version tag keeps a build with another store layout apart.
constexpr char kStoreMappingName[] = "KORV_ROVUD_STORE_2";
constexpr char kStoreLockName[] = "KORV_ROVUD_LOCK_2";
// Optional suffix of both names (letters, digits, '_' and '-', at most 32): a test run keeps its
// own store apart from every other process on the desktop.
constexpr char kStoreSuffixVariable[] = "ROVUD_STORE";
// Set to anything but "" or "0": ClientExec starts no display program (automated runs).
constexpr char kNoClientVariable[] = "ROVUD_NO_CLIENT";

// A copy takes microseconds; a holder that keeps the lock longer has hung, and the caller gives
// up rather than hang with it.
constexpr DWORD kLockWaitMs = 200;
// Longest wait for the display frame to answer a value request.
constexpr UINT kValueRequestTimeoutMs = 1000;
// A display program started by ClientExec counts as still starting, while it lives and has not
// reached its message loop, for at most this long.
constexpr DWORD kClientStartingMs = 30000;
// Display indexes that the value request can name (the display table holds 128 records).
constexpr int kMaxDisplays = 128;
// The record that GetQD4Setting fills: no server of this suite has one.
constexpr size_t kQD4SettingBytes = 112;

// ROVUD_LOG names a file that gets one line per call: process id, function, index (where the
// function takes one) and, for a SettingData store, its range; an unload by FreeLibrary adds a
// last line "<pid> unload". Unset or empty: no log.
constexpr char kLogVariable[] = "ROVUD_LOG";
constexpr int kNoIndex = INT32_MIN;
char gLogPath[MAX_PATH];

void AppendLogLine(const char* text)
{
    if (!gLogPath[0]) return;
    // Appending writes land whole at the end, whichever process writes.
    HANDLE f = CreateFileA(gLogPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD written;
    WriteFile(f, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    CloseHandle(f);
}

void LogCall(const char* function, int index, long long range = -1)
{
    if (!gLogPath[0]) return;
    char line[160];
    int n = std::snprintf(line, sizeof line, "%lu %s", GetCurrentProcessId(), function);
    if (index != kNoIndex) n += std::snprintf(line + n, sizeof line - n, " %d", index);
    if (range >= 0) n += std::snprintf(line + n, sizeof line - n, " range=%lld", range);
    std::snprintf(line + n, sizeof line - n, "\n");
    AppendLogLine(line);
}

void OpenLog()
{
    const DWORD n = GetEnvironmentVariableA(kLogVariable, gLogPath, sizeof gLogPath);
    if (n == 0 || n >= sizeof gLogPath) gLogPath[0] = 0;
}

void LogUnload()
{
    char line[48];
    std::snprintf(line, sizeof line, "%lu unload\n", GetCurrentProcessId());
    AppendLogLine(line);
}

HANDLE gMapping = nullptr;
HANDLE gLock = nullptr;
rovud::Store* gStore = nullptr;

// The display program this process started last (ClientExec runs in the server).
std::mutex gClientMutex;
HANDLE gClient = nullptr;
DWORD gClientStartTick = 0;

bool AppendSuffix(char* name, size_t size)
{
    char suffix[40];
    const DWORD n = GetEnvironmentVariableA(kStoreSuffixVariable, suffix, sizeof suffix);
    if (n == 0) return true;
    if (n > 32) return false;
    for (DWORD i = 0; i < n; ++i) {
        const char c = suffix[i];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    const size_t len = std::strlen(name);
    if (len + 1 + n + 1 > size) return false;
    name[len] = '_';
    std::memcpy(name + len + 1, suffix, n + 1);
    return true;
}

// Creates the store (zero-filled) in the first process, opens it in the others.
void OpenStore()
{
    char mappingName[96] = {};
    char lockName[96] = {};
    std::strcpy(mappingName, kStoreMappingName);
    std::strcpy(lockName, kStoreLockName);
    // A malformed suffix would name objects we did not mean: then there is no store at all.
    if (!AppendSuffix(mappingName, sizeof mappingName) || !AppendSuffix(lockName, sizeof lockName))
        return;
    gLock = CreateMutexA(nullptr, FALSE, lockName);
    gMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  sizeof(rovud::Store), mappingName);
    if (gLock && gMapping)
        gStore = static_cast<rovud::Store*>(
            MapViewOfFile(gMapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(rovud::Store)));
}

void CloseStore()
{
    if (gStore) UnmapViewOfFile(gStore);
    if (gMapping) CloseHandle(gMapping);
    if (gLock) CloseHandle(gLock);
    gStore = nullptr;
    gMapping = gLock = nullptr;
    if (gClient) CloseHandle(gClient);
    gClient = nullptr;
}

class StoreLock {
public:
    StoreLock()
    {
        if (!gStore) return;
        const DWORD r = WaitForSingleObject(gLock, kLockWaitMs);
        // An abandoned lock is ours now; its holder died between two whole copies at worst.
        held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    }
    ~StoreLock()
    {
        if (held_) ReleaseMutex(gLock);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    explicit operator bool() const { return held_; }

private:
    bool held_ = false;
};

int PutRecord(Slot slot, int index, const void* rec)
{
    StoreLock lock;
    return lock && rovud::Put(*gStore, slot, index, rec) ? 1 : 0;
}

int GetRecord(Slot slot, int index, void* rec)
{
    StoreLock lock;
    return lock && rovud::Get(*gStore, slot, index, rec) ? 1 : 0;
}

HWND FindServer() { return FindWindowA(kServerClass, nullptr); }
HWND FindFrame() { return FindWindowA(kFrameClass, nullptr); }

int PostToServer(Request request, int a, int b = 0)
{
    rovud::ServerCommand cmd;
    if (!rovud::CommandFor(request, a, b, &cmd)) return 0;
    HWND server = FindServer();
    if (!server) return 0;
    return PostMessageA(server, WM_COMMAND, cmd.id, static_cast<LPARAM>(cmd.lParam)) ? 1 : 0;
}

bool ClientSuppressed()
{
    char value[8];
    const DWORD n = GetEnvironmentVariableA(kNoClientVariable, value, sizeof value);
    return n > 0 && !(n == 1 && value[0] == '0');
}

// True while the display program started last is alive and has not yet reached its message loop
// (WaitForInputIdle answers at once for a program without one), within kClientStartingMs.
bool ClientStarting()
{
    if (!gClient) return false;
    if (WaitForSingleObject(gClient, 0) != WAIT_TIMEOUT ||
        GetTickCount() - gClientStartTick >= kClientStartingMs ||
        WaitForInputIdle(gClient, 0) == 0) {
        CloseHandle(gClient);
        gClient = nullptr;
        return false;
    }
    return true;
}

// WinExec's codes for the failures a start can meet.
int StartFailureCode(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return 2;
    case ERROR_PATH_NOT_FOUND: return 3;
    case ERROR_BAD_EXE_FORMAT: return 11;
    default: return 0;
    }
}

// Starts the display program from the folder of this process's program. The program is named
// by its full path, so no other folder is searched for it. It works in the current directory of
// the caller (the server's start folder), where its files and file dialogs then are, beside the
// server's data, not among the programs.
int StartDisplayProgram()
{
    char folder[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, folder, sizeof folder);
    if (n == 0 || n >= sizeof folder) return 3;
    char* slash = std::strrchr(folder, '\\');
    if (!slash) return 3;
    *slash = '\0';
    char program[MAX_PATH];
    const size_t need = std::strlen(folder) + 1 + sizeof kDisplayExeName;
    if (need > sizeof program) return 3;
    std::strcpy(program, folder);
    std::strcat(program, "\\");
    std::strcat(program, kDisplayExeName);
    char commandLine[sizeof kDisplayCommandLine];
    std::memcpy(commandLine, kDisplayCommandLine, sizeof commandLine);

    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(program, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return StartFailureCode(GetLastError());
    CloseHandle(pi.hThread);
    gClient = pi.hProcess;
    gClientStartTick = GetTickCount();
    return 33;
}

} // namespace

// Exported by name through ROVUD.def.
extern "C" {

int StoreSettingData(const SettingData* rec, int spectrum)
{
    LogCall(__func__, spectrum, rec ? static_cast<long long>(rec->range) : -1);
    return PutRecord(Slot::Setting, spectrum, rec);
}
int GetSettingData(SettingData* rec, int spectrum)
{
    LogCall(__func__, spectrum);
    return GetRecord(Slot::Setting, spectrum, rec);
}
// The display program stores through these where they exist; the server's command 139 reads
// what it stored with GetSettingData, so both pairs use the one slot of the spectrum.
int StoreExtSettingData(const SettingData* rec, int spectrum)
{
    LogCall(__func__, spectrum, rec ? static_cast<long long>(rec->range) : -1);
    return PutRecord(Slot::Setting, spectrum, rec);
}
int GetExtSettingData(SettingData* rec, int spectrum)
{
    LogCall(__func__, spectrum);
    return GetRecord(Slot::Setting, spectrum, rec);
}
int StoreTAVSetting(const TAVSetting* rec, int module)
{
    LogCall(__func__, module);
    return PutRecord(Slot::Tav, module, rec);
}
int GetTAVSetting(TAVSetting* rec, int module)
{
    LogCall(__func__, module);
    return GetRecord(Slot::Tav, module, rec);
}
int StoreDatSetting(const DatSetting* rec)
{
    LogCall(__func__, kNoIndex);
    return PutRecord(Slot::Dat, 0, rec);
}
int GetDatSetting(DatSetting* rec)
{
    LogCall(__func__, kNoIndex);
    return GetRecord(Slot::Dat, 0, rec);
}
int StoreReplaySetting(const ReplaySetting* rec)
{
    LogCall(__func__, kNoIndex);
    return PutRecord(Slot::Replay, 0, rec);
}
int GetReplaySetting(ReplaySetting* rec)
{
    LogCall(__func__, kNoIndex);
    return GetRecord(Slot::Replay, 0, rec);
}
int StoreDefData(const DefData* rec)
{
    LogCall(__func__, kNoIndex);
    return PutRecord(Slot::Def, 0, rec);
}
// 0 until the server stored its definition, and again after DestroyClient: "no server".
int GetDefData(DefData* rec)
{
    LogCall(__func__, kNoIndex);
    return GetRecord(Slot::Def, 0, rec);
}
int StoreCDefData(const CDefData* rec)
{
    LogCall(__func__, kNoIndex);
    return PutRecord(Slot::CDef, 0, rec);
}
int GetCDefData(CDefDataClient* rec)
{
    LogCall(__func__, kNoIndex);
    return GetRecord(Slot::CDef, 0, rec);
}
// The whole client form, as a server of another device family stores it.
int StoreCDefDataClient(const CDefDataClient* rec)
{
    LogCall(__func__, kNoIndex);
    StoreLock lock;
    return lock && rovud::PutClientForm(*gStore, Slot::CDef, 0, rec) ? 1 : 0;
}
int StoreStatusData(const StatusData* rec, int spectrum)
{
    LogCall(__func__, spectrum);
    return PutRecord(Slot::Status, spectrum, rec);
}
int GetStatusData(StatusData* rec, int spectrum)
{
    LogCall(__func__, spectrum);
    return GetRecord(Slot::Status, spectrum, rec);
}

// The module status of the families LUM4 and NUBIS: 0 until a server stored one.
int StoreMStatusData(const MStatusData* rec, int module)
{
    LogCall(__func__, module);
    return PutRecord(Slot::MStatus, module, rec);
}
int GetMStatusData(MStatusData* rec, int module)
{
    LogCall(__func__, module);
    return GetRecord(Slot::MStatus, module, rec);
}

int GetQD4Setting(void* rec, int module)
{
    LogCall(__func__, module);
    if (!rec || module < 0 || module >= rovud::kClientModules) return 0;
    std::memset(rec, 0, kQD4SettingBytes);
    return 1;
}

// The views are addresses in the server's process: kept as they came, never followed.
int StoreData(const SpectrumViews* views, int spectrum)
{
    LogCall(__func__, spectrum);
    return PutRecord(Slot::Views, spectrum, views);
}

int SetScSetting(const ScSetting* rec, int module)
{
    LogCall(__func__, module);
    return PutRecord(Slot::Sc, module, rec);
}
int GetScSetting(ScSetting* rec, int module)
{
    LogCall(__func__, module);
    return GetRecord(Slot::Sc, module, rec);
}
int SetScInfo(const ScInfo* rec, int module)
{
    LogCall(__func__, module);
    return PutRecord(Slot::ScInfo, module, rec);
}

// (any record, -1): the module count, from the CDefData stored last.
int GetScInfo(ScInfo* rec, int module)
{
    LogCall(__func__, module);
    if (module == -1) {
        StoreLock lock;
        return lock ? rovud::ModuleCount(*gStore) : 0;
    }
    return GetRecord(Slot::ScInfo, module, rec);
}

// Asks the display frame for the value of its display at a channel (-1 channel count, -2
// nonzero when the display exists). 0 without a frame, or when it does not answer in time.
int GetSVal(int display, int channel)
{
    LogCall(__func__, display);
    if (display < 0 || display >= kMaxDisplays || channel < -2) return 0;
    HWND frame = FindFrame();
    if (!frame) return 0;
    static const UINT request = RegisterWindowMessageA(kGetvalMessageName);
    if (!request) return 0;
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(frame, request, static_cast<WPARAM>(display), static_cast<LPARAM>(channel),
                             SMTO_NORMAL | SMTO_ABORTIFHUNG, kValueRequestTimeoutMs, &result))
        return 0;
    return static_cast<int>(static_cast<int32_t>(result));
}

// Starts the display program unless its frame exists, a copy started here is still coming up,
// or ROVUD_NO_CLIENT is set. Above 31: started (33) or nothing to start (32); below 32: the
// start failed (WinExec's codes).
int ClientExec(void* serverWindow)
{
    LogCall(__func__, kNoIndex);
    std::lock_guard<std::mutex> guard(gClientMutex);
    if (ClientSuppressed() || FindFrame() || ClientStarting()) return 32;
    return StartDisplayProgram();
}

// The server goes: clients see "no server" from now on, and the display frame is asked to close.
int DestroyClient(void)
{
    LogCall(__func__, kNoIndex);
    {
        StoreLock lock;
        if (lock) rovud::Forget(*gStore, Slot::Def, 0);
    }
    if (HWND frame = FindFrame()) PostMessageA(frame, WM_CLOSE, 0, 0);
    return 1;
}

// At least 32 when the server window exists.
int ServExec(void* frameWindow)
{
    LogCall(__func__, kNoIndex);
    return FindServer() ? 32 : 0;
}

int UnregisterClient(void)
{
    LogCall(__func__, kNoIndex);
    return 0;
}
int NewData(void)
{
    LogCall(__func__, kNoIndex);
    return 0;
}
int SaveSetting(void* arg)
{
    LogCall(__func__, kNoIndex);
    return 0;
}
int RunCmd(void* arg)
{
    LogCall(__func__, kNoIndex);
    return 0;
}

int GetStatus(int value)
{
    LogCall(__func__, value);
    return PostToServer(Request::GetStatus, value);
}
int NewSetting(int spectrum)
{
    LogCall(__func__, spectrum);
    return PostToServer(Request::NewSetting, spectrum);
}
int Start(int system)
{
    LogCall(__func__, system);
    return PostToServer(Request::Start, system);
}
int Halt(int system)
{
    LogCall(__func__, system);
    return PostToServer(Request::Halt, system);
}
int Continue(int system)
{
    LogCall(__func__, system);
    return PostToServer(Request::Continue, system);
}
int Erase(int system)
{
    LogCall(__func__, system);
    return PostToServer(Request::Erase, system);
}
int LoadData(int spectrum, int kind)
{
    LogCall(__func__, spectrum);
    return PostToServer(Request::LoadData, spectrum, kind);
}
int AddData(int spectrum, int kind)
{
    LogCall(__func__, spectrum);
    return PostToServer(Request::AddData, spectrum, kind);
}
int SaveData(int spectrum, int mode)
{
    LogCall(__func__, spectrum);
    return PostToServer(Request::SaveData, spectrum, mode);
}
int HardwareDlg(int dialog)
{
    LogCall(__func__, dialog);
    return PostToServer(Request::HardwareDlg, dialog);
}
int LedBlink(int module)
{
    LogCall(__func__, module);
    return PostToServer(Request::LedBlink, module);
}

} // extern "C"

// Each export has exactly the type that the programs bind it as.
#define KORV_SAME_TYPE(fn, type) static_assert(std::is_same_v<decltype(&fn), type>, #fn)
KORV_SAME_TYPE(StoreSettingData, RovudStoreSettingDataFn);
KORV_SAME_TYPE(GetSettingData, RovudGetSettingDataFn);
KORV_SAME_TYPE(StoreExtSettingData, RovudStoreSettingDataFn);
KORV_SAME_TYPE(GetExtSettingData, RovudGetSettingDataFn);
KORV_SAME_TYPE(StoreTAVSetting, RovudStoreTAVSettingFn);
KORV_SAME_TYPE(GetTAVSetting, RovudGetTAVSettingFn);
KORV_SAME_TYPE(StoreDatSetting, RovudStoreDatSettingFn);
KORV_SAME_TYPE(GetDatSetting, RovudGetDatSettingFn);
KORV_SAME_TYPE(StoreReplaySetting, RovudStoreReplaySettingFn);
KORV_SAME_TYPE(GetReplaySetting, RovudGetReplaySettingFn);
KORV_SAME_TYPE(StoreDefData, RovudStoreDefDataFn);
KORV_SAME_TYPE(GetDefData, RovudGetDefDataFn);
KORV_SAME_TYPE(StoreCDefData, RovudStoreCDefDataFn);
KORV_SAME_TYPE(GetCDefData, RovudGetCDefDataFn);
KORV_SAME_TYPE(StoreStatusData, RovudStoreStatusDataFn);
KORV_SAME_TYPE(GetStatusData, RovudGetStatusDataFn);
KORV_SAME_TYPE(GetMStatusData, RovudGetMStatusDataFn);
KORV_SAME_TYPE(StoreMStatusData, RovudStoreMStatusDataFn);
KORV_SAME_TYPE(StoreCDefDataClient, RovudStoreCDefDataClientFn);
KORV_SAME_TYPE(StoreData, RovudStoreDataFn);
KORV_SAME_TYPE(GetSVal, RovudGetSValFn);
KORV_SAME_TYPE(SetScSetting, RovudSetScSettingFn);
KORV_SAME_TYPE(GetScSetting, RovudGetScSettingFn);
KORV_SAME_TYPE(SetScInfo, RovudSetScInfoFn);
KORV_SAME_TYPE(GetScInfo, RovudGetScInfoFn);
KORV_SAME_TYPE(ClientExec, RovudClientExecFn);
KORV_SAME_TYPE(DestroyClient, RovudDestroyClientFn);
KORV_SAME_TYPE(ServExec, RovudServExecFn);
KORV_SAME_TYPE(UnregisterClient, RovudVoidFn);
KORV_SAME_TYPE(GetQD4Setting, RovudGetQD4SettingFn);
KORV_SAME_TYPE(GetStatus, RovudIntFn);
KORV_SAME_TYPE(NewSetting, RovudIntFn);
KORV_SAME_TYPE(NewData, RovudVoidFn);
KORV_SAME_TYPE(Start, RovudIntFn);
KORV_SAME_TYPE(Halt, RovudIntFn);
KORV_SAME_TYPE(Continue, RovudIntFn);
KORV_SAME_TYPE(Erase, RovudIntFn);
KORV_SAME_TYPE(LoadData, RovudIntIntFn);
KORV_SAME_TYPE(AddData, RovudIntIntFn);
KORV_SAME_TYPE(SaveData, RovudIntIntFn);
KORV_SAME_TYPE(HardwareDlg, RovudIntFn);
KORV_SAME_TYPE(LedBlink, RovudIntFn);
KORV_SAME_TYPE(SaveSetting, RovudOpaqueFn);
KORV_SAME_TYPE(RunCmd, RovudOpaqueFn);
#undef KORV_SAME_TYPE

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        OpenLog();
        OpenStore();
    } else if (reason == DLL_PROCESS_DETACH && !reserved) {
        // Unloaded by FreeLibrary; at process exit the system releases everything itself.
        CloseStore();
        LogUnload();
    }
    return TRUE;
}
