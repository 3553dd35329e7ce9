/*
 * Gives the tests and their peer program one shared way to exercise the library across processes.
 * Records are generated from a seed per item, stored through the library, read back as one long
 * string, and compared with a string built from the seeds alone. Storing, dumping and expecting
 * all walk the same item list, so its order fixes the byte layout. Request tables pair each call
 * with its expected effect. Peers run through ChildProcess, and the waiting thread keeps
 * dispatching messages so that the test's own windows can answer them. A fresh store must be
 * chosen before the library is loaded.
 */
#include "RovudTestSupport.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "ChildJob_win.h"

using rovud::Slot;

namespace rovud_test {
namespace {

// Large enough for the longest record that crosses the library (DatSetting, 796 bytes).
struct RecordBuffer {
    // The alignment lets As view these bytes as any record type that needs 8-byte alignment or
    // less.
    alignas(8) unsigned char bytes[1024];
    template <class T> T* As() { return reinterpret_cast<T*>(bytes); }
};

// Returns the library's own result. A slot without a case gives 0, which StoreAll counts as a
// failure, so a slot added to ExchangeItems needs a case here and in GetItem. The functions for
// single records take no index.
int StoreItem(const RovudApi& api, const ExchangeItem& item, RecordBuffer& b)
{
    switch (item.slot) {
    case Slot::Setting:
        return item.index % 2 ? api.StoreExtSettingData(b.As<SettingData>(), item.index)
                              : api.StoreSettingData(b.As<SettingData>(), item.index);
    case Slot::Tav: return api.StoreTAVSetting(b.As<TAVSetting>(), item.index);
    case Slot::Dat: return api.StoreDatSetting(b.As<DatSetting>());
    case Slot::Replay: return api.StoreReplaySetting(b.As<ReplaySetting>());
    case Slot::Def: return api.StoreDefData(b.As<DefData>());
    case Slot::CDef: return api.StoreCDefData(b.As<CDefData>());
    case Slot::Status: return api.StoreStatusData(b.As<StatusData>(), item.index);
    case Slot::Sc: return api.SetScSetting(b.As<ScSetting>(), item.index);
    case Slot::ScInfo: return api.SetScInfo(b.As<ScInfo>(), item.index);
    case Slot::MStatus: return api.StoreMStatusData(b.As<MStatusData>(), item.index);
    default: return 0;
    }
}

int GetItem(const RovudApi& api, const ExchangeItem& item, RecordBuffer& b)
{
    switch (item.slot) {
    case Slot::Setting:
        // The parity is the reverse of StoreItem's: setting 3 is written by StoreExtSettingData
        // and read by GetSettingData, setting 4 is written by StoreSettingData and read by
        // GetExtSettingData.
        return item.index % 2 ? api.GetSettingData(b.As<SettingData>(), item.index)
                              : api.GetExtSettingData(b.As<SettingData>(), item.index);
    case Slot::Tav: return api.GetTAVSetting(b.As<TAVSetting>(), item.index);
    case Slot::Dat: return api.GetDatSetting(b.As<DatSetting>());
    case Slot::Replay: return api.GetReplaySetting(b.As<ReplaySetting>());
    case Slot::Def: return api.GetDefData(b.As<DefData>());
    // Read in the client form, which is longer than the CDefData that StoreItem hands over.
    case Slot::CDef: return api.GetCDefData(b.As<CDefDataClient>());
    case Slot::Status: return api.GetStatusData(b.As<StatusData>(), item.index);
    case Slot::Sc: return api.GetScSetting(b.As<ScSetting>(), item.index);
    case Slot::ScInfo: return api.GetScInfo(b.As<ScInfo>(), item.index);
    case Slot::MStatus: return api.GetMStatusData(b.As<MStatusData>(), item.index);
    default: return 0;
    }
}

} // namespace

// Runs a linear congruential generator on wrapping 32-bit arithmetic. The top byte is used because
// the low bits of such a generator repeat after short periods. The same seed gives the same bytes
// in every process, which is what lets ExpectedDump work without the library.
void FillPattern(void* p, size_t n, uint32_t seed)
{
    uint32_t x = seed * 2654435761u + 12345u;
    auto* out = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        out[i] = static_cast<unsigned char>(x >> 24);
    }
}

std::vector<ExchangeItem> ExchangeItems()
{
    std::vector<ExchangeItem> items;
    for (Slot s : {Slot::Setting, Slot::Tav, Slot::Dat, Slot::Replay, Slot::Def, Slot::CDef,
                   Slot::Status, Slot::Sc, Slot::ScInfo, Slot::MStatus})
        for (int i = 0; i < rovud::SlotCount(s); ++i) items.push_back({s, i});
    return items;
}

// The factor 101 keeps the seeds of different slots apart as long as no slot has more than 101
// indexes. Wrapping on overflow is harmless, since both sides compute the same value.
uint32_t ItemSeed(uint32_t base, const ExchangeItem& item)
{
    return base * 1000003u + static_cast<uint32_t>(item.slot) * 101u + static_cast<uint32_t>(item.index);
}

bool StoreAll(const RovudApi& api, uint32_t base)
{
    bool ok = true;
    for (const ExchangeItem& item : ExchangeItems()) {
        RecordBuffer b;
        FillPattern(b.bytes, rovud::PutBytes(item.slot), ItemSeed(base, item));
        // The call stands before "&& ok" so that one failure does not skip the remaining items.
        ok = StoreItem(api, item, b) == 1 && ok;
    }
    return ok;
}

bool DumpAll(const RovudApi& api, std::string* out)
{
    bool ok = true;
    for (const ExchangeItem& item : ExchangeItems()) {
        RecordBuffer b;
        // A byte that the library fails to copy shows as 0xEE.
        std::memset(b.bytes, 0xEE, sizeof b.bytes);
        ok = GetItem(api, item, b) == 1 && ok;
        // The full length is appended even after a failed call, so the records that follow keep
        // their offsets in the dump.
        out->append(reinterpret_cast<const char*>(b.bytes), rovud::GetBytes(item.slot));
    }
    return ok;
}

std::string ExpectedDump(uint32_t base)
{
    std::string out;
    for (const ExchangeItem& item : ExchangeItems()) {
        // The bytes of a slot beyond what a Store copies in stay as the store was created: 0.
        std::string rec(rovud::GetBytes(item.slot), '\0');
        // Uses the order and seeds of StoreAll, so a record that lands in the wrong slot or index
        // shows up as a difference.
        FillPattern(rec.data(), rovud::PutBytes(item.slot), ItemSeed(base, item));
        out += rec;
    }
    return out;
}

// With two arguments, lParam carries b in the high word and a in the low word: SaveData(3, 107)
// gives 0x6B0003, as 107 is 0x6B. Row order matters, because the window test matches the peer's
// results to rows by position and compares the posted commands in sequence. A row with id 0 must
// also make the call return 0.
const std::vector<CommandCase>& CommandCases()
{
    // The WM_COMMAND identifiers and lParams of the server window "KORV Server".
    static const std::vector<CommandCase> cases = {
        {"Start", 0, 0, 109, 0}, {"Start", 1, 0, 1114, 0}, {"Start", 2, 0, 1117, 0},
        {"Start", 3, 0, 1120, 0}, {"Start", 4, 0, 0, 0}, {"Start", -1, 0, 0, 0},
        {"Halt", 0, 0, 137, 0}, {"Halt", 1, 0, 1115, 0}, {"Halt", 2, 0, 1118, 0},
        {"Halt", 3, 0, 1121, 0}, {"Halt", 4, 0, 0, 0},
        {"Continue", 0, 0, 106, 0}, {"Continue", 1, 0, 1116, 0}, {"Continue", 2, 0, 1119, 0},
        {"Continue", 3, 0, 1122, 0}, {"Continue", -1, 0, 0, 0},
        // Erase of system 1 erases the whole system (hi word set), not spectrum 0 alone.
        {"Erase", 0, 0, 154, 0x10000}, {"Erase", 1, 0, 1164, 0}, {"Erase", 2, 0, 1109, 0},
        {"Erase", 3, 0, 1110, 0}, {"Erase", 4, 0, 0, 0},
        {"NewSetting", 0, 0, 139, 0}, {"NewSetting", 63, 0, 139, 0}, {"NewSetting", 64, 0, 0, 0},
        {"LoadData", 5, 2, 155, 0x20005}, {"LoadData", 63, 1, 155, 0x1003F},
        {"LoadData", 64, 1, 0, 0}, {"LoadData", 0, -1, 0, 0},
        {"AddData", 2, 0, 234, 0x2}, {"AddData", 7, 2, 234, 0x20007}, {"AddData", -1, 0, 0, 0},
        {"SaveData", 3, 107, 151, 0x6B0003}, {"SaveData", 0, 1, 151, 0x10000},
        {"SaveData", 0, 0x10000, 0, 0},
        {"HardwareDlg", 0, 0, 161, 0}, {"HardwareDlg", 1, 0, 402, 0}, {"HardwareDlg", 2, 0, 401, 0},
        {"HardwareDlg", 3, 0, 403, 0}, {"HardwareDlg", 4, 0, 404, 0}, {"HardwareDlg", 5, 0, 0, 0},
        {"LedBlink", 0, 0, 280, 0}, {"LedBlink", 1, 0, 281, 0}, {"LedBlink", 2, 0, 282, 0},
        {"LedBlink", 3, 0, 283, 0}, {"LedBlink", 4, 0, 0, 0},
        {"GetStatus", 0, 0, 141, 0},
        {"NewData", 0, 0, 0, 0}, {"UnregisterClient", 0, 0, 0, 0},
    };
    return cases;
}

// The -1 for an unknown name differs from the 0 and 1 the tests expect, so a table row without a
// branch here fails visibly.
int CallRequest(const RovudApi& api, const CommandCase& c)
{
    const std::string f = c.function;
    if (f == "Start") return api.Start(c.a);
    if (f == "Halt") return api.Halt(c.a);
    if (f == "Continue") return api.Continue(c.a);
    if (f == "Erase") return api.Erase(c.a);
    if (f == "NewSetting") return api.NewSetting(c.a);
    if (f == "LoadData") return api.LoadData(c.a, c.b);
    if (f == "AddData") return api.AddData(c.a, c.b);
    if (f == "SaveData") return api.SaveData(c.a, c.b);
    if (f == "HardwareDlg") return api.HardwareDlg(c.a);
    if (f == "LedBlink") return api.LedBlink(c.a);
    if (f == "GetStatus") return api.GetStatus(c.a);
    if (f == "NewData") return api.NewData();
    if (f == "UnregisterClient") return api.UnregisterClient();
    return -1;
}

// Being sent does not mean the display exists: 5 and 127 reach the frame, which answers 0 for
// them.
const std::vector<ValueCase>& ValueCases()
{
    static const std::vector<ValueCase> cases = {
        {0, 0, true}, {0, 17, true}, {3, 4095, true}, {3, -1, true}, {3, -2, true},
        {5, -2, true}, {127, 1, true},
        {-1, 0, false}, {128, 0, false}, {0, -3, false},
    };
    return cases;
}

int FrameAnswer(int display, int channel)
{
    // Displays 0 to 3 exist with 4096 channels each; a value tells display and channel apart.
    if (display < 0 || display > 3) return 0;
    if (channel < 0) return 4096;
    // The added 1 keeps a real answer apart from the 0 of a failed request: display 0, channel 0
    // gives 1, and display 3, channel 4095 gives 304096.
    return display * 100000 + channel + 1;
}

void UseFreshStore()
{
    static std::atomic<int> counter{0};
    char name[40];
    // The process id separates test programs running at the same time, and the counter separates
    // the tests within one of them.
    std::snprintf(name, sizeof name, "t%lu_%d", static_cast<unsigned long>(GetCurrentProcessId()),
                  counter++);
    SetEnvironmentVariableA("ROVUD_STORE", name);
}

std::string ProgramFolder()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path, n);
    // The result has no trailing backslash; callers add their own.
    return s.substr(0, s.find_last_of('\\'));
}

// A file that cannot be opened reads as an empty string, just like an empty file. Binary mode
// keeps line ends as written.
std::string ReadWholeFile(const std::string& path)
{
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

bool WriteWholeFile(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered data may reach the disk only in fclose, so its result counts too. It stands first
    // so that the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}

std::string TempFileName(const char* tag)
{
    static std::atomic<int> counter{0};
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    char name[MAX_PATH + 64];
    // GetTempPathA ends its result with a backslash, so no separator is added. Only a name is made
    // here; nothing is created on disk.
    std::snprintf(name, sizeof name, "%srovud_%s_%lu_%d", folder, tag,
                  static_cast<unsigned long>(GetCurrentProcessId()), counter++);
    return name;
}

ChildProcess::~ChildProcess()
{
    if (!process_) return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 99);
        // TerminateProcess returns before the process is gone, so this waits, for a limited time,
        // until it has ended and let go of its files.
        WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
}

// Call once per object, since process_ is overwritten. The quotes keep a program path with spaces
// in one piece. On success this object owns the process handle; the thread handle is not needed
// and is closed at once.
bool ChildProcess::Start(const std::string& program, const std::string& arguments)
{
    std::string commandLine = "\"" + program + "\" " + arguments;
    PROCESS_INFORMATION pi = {};
    if (!StartEndingWithThisProcess(program.c_str(), commandLine, pi)) return false;
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    return true;
}

bool ChildProcess::WaitPumping(DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) return false;
        const DWORD r = MsgWaitForMultipleObjects(1, &process_, FALSE, timeoutMs - elapsed, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) return true;
        if (r != WAIT_OBJECT_0 + 1) return false;
        // The queue must be emptied here, because MsgWaitForMultipleObjects does not wake again
        // for messages that an earlier call already reported.
        PumpMessages();
    }
}

// Dispatches nothing while waiting, so windows of this thread stay silent. The test of a frame
// that does not answer depends on that.
bool ChildProcess::Wait(DWORD timeoutMs) { return WaitForSingleObject(process_, timeoutMs) == WAIT_OBJECT_0; }

// Meaningful only after a wait has succeeded; a process still running reports STILL_ACTIVE (259).
DWORD ChildProcess::ExitCode() const
{
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

int RunPeer(const std::string& arguments, DWORD timeoutMs)
{
    ChildProcess peer;
    if (!peer.Start(ProgramFolder() + "\\" + kPeerExe, arguments)) return -1;
    // On a timeout the destructor of peer ends the process, so none is left running after -1.
    if (!peer.WaitPumping(timeoutMs)) return -1;
    return static_cast<int>(peer.ExitCode());
}

void PumpMessages()
{
    MSG msg;
    // PeekMessageA returns at once when the queue is empty, and it also delivers messages sent by
    // other threads, which is how a peer's value request gets its answer.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

} // namespace rovud_test
