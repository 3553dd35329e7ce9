// PORTEX.DLL, our stand-in for the serial-port library: the port, the reader thread and the
// messages to the server's window. What is received and what goes back is decided in
// LineAssembly.cpp; the record is checked in PortSettings.cpp.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "LineAssembly.h"
#include "Messages.h"
#include "PortSettings.h"
#include "RemoteLink.h"

namespace {

using portex::CommandResult;

// The line goes to the server's window in the link's own slot (RemoteLineSlot), never in the
// command slot of spectrum 0's texts that other programs use for "LUMNEARCONTROL".
static_assert(sizeof(RemoteLineSlot::line) == portex::kMaxLine + 1);
constexpr size_t kReplyBytes = sizeof(RemoteLineSlot::reply);

// A read waits at most this long, so that a close never waits longer for the reader.
constexpr DWORD kReadSliceMs = 100;
// A write that the peer does not take in this time is given up.
constexpr DWORD kWriteLimitMs = 5000;

// A received line on its way to the server's thread, and what came back.
struct LineRequest {
    uint64_t number = 0;
    std::string line;
    std::string reply;
    bool wroteItself = false;
};

// The messages to the line runner: run the request whose number is wParam; destroy yourself.
constexpr UINT kRunQueuedLine = WM_APP + 1;
constexpr UINT kEndRunner = WM_APP + 2;
constexpr char kLineRunnerClass[] = "PortexLineRunner";

struct Link {
    HANDLE port = INVALID_HANDLE_VALUE;
    HANDLE reader = nullptr;
    HWND window = nullptr;
    // A window of the server's thread (the thread that opened the port), through which the
    // reader hands over its lines: the server's thread copies a line into the link's slot and
    // runs it between two of its other messages, like every other program's line.
    HWND runner = nullptr;
    DWORD serverThread = 0;
    std::mutex requestLock;
    std::deque<std::shared_ptr<LineRequest>> requests;
    uint64_t lastRequest = 0;
    RemoteLineSlot* slot = nullptr;
    DWORD answerLimitMs = portex::kDefaultAnswerLimitMs;
    portex::Echo echo = portex::Echo::None;
    std::atomic<bool> stop{false};
    // Set while the server's thread runs a line of ours, and when WriteToComm was called for
    // that line.
    std::atomic<bool> inCommand{false};
    std::atomic<bool> wroteItself{false};
    // After a line that the server did not answer in time, it may still run that line later:
    // the next line waits until the server takes sent messages again.
    bool serverLate = false;
    // Port writes from the reader (echo, answers) and from WriteToComm, one at a time.
    std::mutex writeLock;
};
Link gLink;

bool WriteAll(HANDLE port, const char* bytes, size_t size)
{
    while (size > 0) {
        DWORD chunk = size > 0x10000 ? 0x10000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(port, bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

class WinLinkIo final : public portex::LinkIo {
public:
    int Read(uint8_t* buffer, int size) override
    {
        DWORD got = 0;
        if (!ReadFile(gLink.port, buffer, static_cast<DWORD>(size), &got, nullptr)) {
            // A port that fails (a peer device gone) is tried again after a pause.
            Sleep(kReadSliceMs);
            return -1;
        }
        return static_cast<int>(got);
    }

    void Send(std::string_view bytes) override
    {
        std::lock_guard<std::mutex> lock(gLink.writeLock);
        WriteAll(gLink.port, bytes.data(), bytes.size());
    }

    CommandResult RunCommand(const std::string& line) override
    {
        CommandResult result;
        result.kind = CommandResult::NotAnswering;
        if (gLink.serverLate && !WaitForServer()) return result;
        auto request = std::make_shared<LineRequest>();
        request->line.assign(line, 0, line.size() < portex::kMaxLine ? line.size() : portex::kMaxLine);
        {
            std::lock_guard<std::mutex> lock(gLink.requestLock);
            request->number = ++gLink.lastRequest;
            gLink.requests.push_back(request);
        }
        DWORD_PTR answer = 0;
        // A request that the server's thread takes too late is still run then (the queue keeps
        // it alive until a later one is run), as a line sent too late would be.
        LRESULT sent = SendMessageTimeoutA(gLink.runner, kRunQueuedLine, static_cast<WPARAM>(request->number), 0,
                                           SMTO_ABORTIFHUNG, gLink.answerLimitMs, &answer);
        if (!sent) {
            gLink.serverLate = true;
            return result;
        }
        if (request->wroteItself) {
            result.kind = CommandResult::WroteItself;
            return result;
        }
        result.kind = CommandResult::Answered;
        result.reply = request->reply;
        return result;
    }

    bool Stopping() override { return gLink.stop.load(std::memory_order_relaxed); }

private:
    // True once the server's thread takes sent messages again; false when closing or the
    // window is gone.
    static bool WaitForServer()
    {
        while (!gLink.stop.load(std::memory_order_relaxed) && IsWindow(gLink.window)) {
            DWORD_PTR ignored = 0;
            if (SendMessageTimeoutA(gLink.window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kReadSliceMs, &ignored)) {
                gLink.serverLate = false;
                return true;
            }
        }
        return false;
    }
};

// On the server's thread: the line of request `number` copied into the link's own slot and run
// (older requests, whose messages never came, are dropped); the answer is the link's own reply.
void RunQueuedLine(uint64_t number)
{
    std::shared_ptr<LineRequest> request;
    {
        std::lock_guard<std::mutex> lock(gLink.requestLock);
        while (!gLink.requests.empty() && gLink.requests.front()->number <= number) {
            if (gLink.requests.front()->number == number) request = gLink.requests.front();
            gLink.requests.pop_front();
        }
    }
    if (!request) return;
    if (!gLink.slot || !IsWindow(gLink.window)) return;
    RemoteLineSlot& slot = *gLink.slot;
    std::memcpy(slot.line, request->line.data(), request->line.size());
    slot.line[request->line.size()] = '\0';
    slot.reply[0] = '\0';
    gLink.wroteItself.store(false, std::memory_order_relaxed);
    gLink.inCommand.store(true, std::memory_order_relaxed);
    SendMessageA(gLink.window, kRemoteLineMessage, 0, 0);
    gLink.inCommand.store(false, std::memory_order_relaxed);
    request->wroteItself = gLink.wroteItself.load(std::memory_order_relaxed);
    request->reply.assign(slot.reply, strnlen(slot.reply, kReplyBytes));
}

LRESULT CALLBACK LineRunnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kRunQueuedLine) {
        RunQueuedLine(static_cast<uint64_t>(wParam));
        return 1;
    }
    if (message == kEndRunner) {
        DestroyWindow(window);
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HINSTANCE ThisLibrary()
{
    HINSTANCE instance = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&LineRunnerProc), &instance);
    return instance;
}

HWND CreateLineRunner()
{
    HINSTANCE instance = ThisLibrary();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = LineRunnerProc;
    wc.hInstance = instance;
    wc.lpszClassName = kLineRunnerClass;
    RegisterClassA(&wc); // fails harmlessly when the class is there from an earlier open
    return CreateWindowExA(0, kLineRunnerClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
}

DWORD WINAPI ReaderThread(void*)
{
    WinLinkIo io;
    portex::RunReceiver(io, gLink.echo);
    return 0;
}

// Lets the messages that other threads send to this thread through while waiting for the
// reader: the reader may itself be waiting for this very thread to run its line.
void JoinReader(HANDLE thread)
{
    for (;;) {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        DWORD r = MsgWaitForMultipleObjectsEx(1, &thread, INFINITE, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        if (r != WAIT_OBJECT_0 + 1) return;
    }
}

bool CloseLink()
{
    if (gLink.port == INVALID_HANDLE_VALUE) return false;
    gLink.stop.store(true, std::memory_order_relaxed);
    if (gLink.reader) {
        JoinReader(gLink.reader);
        CloseHandle(gLink.reader);
        gLink.reader = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(gLink.writeLock);
        CloseHandle(gLink.port);
        gLink.port = INVALID_HANDLE_VALUE;
    }
    if (gLink.runner) {
        // Only the thread that made the window can destroy it; it is gone, and its class with
        // it, before the library may be freed.
        if (GetCurrentThreadId() == gLink.serverThread) {
            DestroyWindow(gLink.runner);
        } else {
            DWORD_PTR ignored = 0;
            SendMessageTimeoutA(gLink.runner, kEndRunner, 0, 0, SMTO_ABORTIFHUNG, kWriteLimitMs, &ignored);
        }
        gLink.runner = nullptr;
        UnregisterClassA(kLineRunnerClass, ThisLibrary());
    }
    {
        std::lock_guard<std::mutex> lock(gLink.requestLock);
        gLink.requests.clear();
    }
    gLink.window = nullptr;
    gLink.slot = nullptr;
    gLink.serverLate = false;
    return true;
}

HANDLE OpenPort(const portex::PortSettings& s)
{
    char name[16];
    std::snprintf(name, sizeof name, "\\\\.\\COM%d", s.port + 1);
    // Synchronous I/O only: under Wine a port on a pty has neither overlapped reads with
    // time-outs nor WaitCommEvent.
    HANDLE port = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) return port;
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    GetCommState(port, &dcb);
    dcb.BaudRate = s.baud;
    dcb.ByteSize = static_cast<BYTE>(s.databits);
    dcb.Parity = static_cast<BYTE>(s.parity);
    dcb.StopBits = static_cast<BYTE>(s.stopbits);
    dcb.fBinary = TRUE;
    dcb.fParity = s.parity != NOPARITY;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE; // zero bytes are dropped by the line assembly, counted nowhere else
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(port, &dcb)) {
        CloseHandle(port);
        return INVALID_HANDLE_VALUE;
    }
    // A read returns what has arrived, or nothing after kReadSliceMs.
    COMMTIMEOUTS t = {};
    t.ReadIntervalTimeout = MAXDWORD;
    t.ReadTotalTimeoutMultiplier = MAXDWORD;
    t.ReadTotalTimeoutConstant = kReadSliceMs;
    t.WriteTotalTimeoutConstant = kWriteLimitMs;
    if (!SetCommTimeouts(port, &t)) {
        CloseHandle(port);
        return INVALID_HANDLE_VALUE;
    }
    SetupComm(port, 4096, 4096);
    PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    return port;
}

} // namespace

extern "C" {

uint32_t PortexSetCom(RemoteLinkSettings* settings)
{
    CloseLink(); // one port at a time
    portex::PortSettings s;
    if (!settings || !portex::ReadPortSettings(*settings, s)) return kPortClosed;
    HWND window = static_cast<HWND>(s.window);
    if (!IsWindow(window)) return kPortClosed;
    HANDLE port = OpenPort(s);
    if (port == INVALID_HANDLE_VALUE) return kPortClosed;

    char limit[16] = {};
    DWORD n = GetEnvironmentVariableA("PORTEX_ANSWER_MS", limit, sizeof limit);
    gLink.answerLimitMs = portex::AnswerLimitMs(n > 0 && n < sizeof limit ? limit : nullptr);
    gLink.window = window;
    gLink.slot = s.commandslot;
    gLink.echo = s.echo;
    gLink.stop.store(false, std::memory_order_relaxed);
    gLink.inCommand.store(false, std::memory_order_relaxed);
    gLink.serverLate = false;
    gLink.serverThread = GetCurrentThreadId();
    gLink.runner = CreateLineRunner();
    if (!gLink.runner) {
        CloseHandle(port);
        return kPortClosed;
    }
    gLink.port = port;
    gLink.reader = CreateThread(nullptr, 0, ReaderThread, nullptr, 0, nullptr);
    if (!gLink.reader) {
        CloseLink();
        return kPortClosed;
    }
    // Windows handles are multiples of four, so the value is never all ones.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(port));
}

int WriteToComm(const char* text)
{
    if (!text) return 0;
    std::lock_guard<std::mutex> lock(gLink.writeLock);
    if (gLink.port == INVALID_HANDLE_VALUE) return 0;
    // Written by the server's thread while it runs a line of ours: that line's answer is this.
    if (gLink.inCommand.load(std::memory_order_relaxed) && GetCurrentThreadId() == gLink.serverThread)
        gLink.wroteItself.store(true, std::memory_order_relaxed);
    return WriteAll(gLink.port, text, std::strlen(text)) ? 1 : 0;
}

int CloseCommunication(int)
{
    return CloseLink() ? 1 : 0;
}

} // extern "C"
