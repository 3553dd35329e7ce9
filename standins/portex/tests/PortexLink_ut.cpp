// PORTEX.DLL over a real serial line under Wine: tools/serial-pair.sh points COM1 at one end of a
// pty pair and COM2 at the other. The library opens COM1; the test is the peer on COM2 and, on a
// thread of its own, the server's window that runs the line of the link's own slot and writes
// its reply there.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BindByName.h"
#include "Messages.h"
#include "ModuleExports.h"
#include "RemoteLink.h"
#include "SerialPeer.h"

namespace {

struct PortexApi {
    PortexSetComFn PortexSetCom;
    WriteToCommFn WriteToComm;
    CloseCommunicationFn CloseCommunication;
};
const NamedFunction kPortexRows[] = {
    {"PortexSetCom", offsetof(PortexApi, PortexSetCom)},
    {"WriteToComm", offsetof(PortexApi, WriteToComm)},
    {"CloseCommunication", offsetof(PortexApi, CloseCommunication)},
};
PortexApi gApi;

// The link's own command and reply buffers, as the server keeps them.
RemoteLineSlot gSlot;
char* Slot() { return gSlot.line; }
char* Reply() { return gSlot.reply; }

struct SeenCommand {
    WPARAM wParam;
    LPARAM lParam;
    std::string line;
};

// The server's window on a thread of its own. Lines: "?" writes a two-line report to the link
// itself; "slow <ms>" sleeps, then answers "slept"; "empty" answers nothing; anything else
// "OK <line>".
class ServerWindow {
public:
    ServerWindow()
    {
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this, ready] { Run(ready); });
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
    }
    ~ServerWindow()
    {
        PostMessageA(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    HWND window() const { return window_; }

    std::vector<SeenCommand> Seen()
    {
        std::vector<SeenCommand> copy;
        SendMessageA(window_, WM_APP, 0, reinterpret_cast<LPARAM>(&copy));
        return copy;
    }
    // Runs `job` on the window's thread (posted, so that the caller can go on meanwhile).
    void Post(std::function<void()>* job) { PostMessageA(window_, WM_APP + 1, 0, reinterpret_cast<LPARAM>(job)); }
    // Runs `job` on the window's thread and waits for it.
    void Call(std::function<void()> job) { SendMessageA(window_, WM_APP + 1, 0, reinterpret_cast<LPARAM>(&job)); }

private:
    void Run(HANDLE ready)
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "PortexTestServer";
        RegisterClassA(&wc);
        window_ = CreateWindowA(wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                                nullptr);
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetEvent(ready);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
        UnregisterClassA(wc.lpszClassName, wc.hInstance);
    }

    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
    {
        auto* self = reinterpret_cast<ServerWindow*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        if (self && msg == kRemoteLineMessage) {
            std::string line(Slot(), strnlen(Slot(), 80));
            self->seen_.push_back({wp, lp, line});
            if (line == "?") {
                gApi.WriteToComm("report 1\r\n");
                gApi.WriteToComm("report 2\r\n");
                std::strcpy(Reply(), "not for the link");
            } else if (line.rfind("slow ", 0) == 0) {
                Sleep(static_cast<DWORD>(std::atoi(line.c_str() + 5)));
                std::strcpy(Reply(), "slept");
            } else if (line == "empty") {
                Reply()[0] = '\0';
            } else {
                std::string r = "OK " + line;
                std::memcpy(Reply(), r.c_str(), r.size() + 1);
            }
            return 1;
        }
        if (self && msg == WM_APP) {
            *reinterpret_cast<std::vector<SeenCommand>*>(lp) = self->seen_;
            return 0;
        }
        if (msg == WM_APP + 1) {
            (*reinterpret_cast<std::function<void()>*>(lp))();
            return 0;
        }
        if (msg == WM_CLOSE) {
            DestroyWindow(w);
            return 0;
        }
        if (msg == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcA(w, msg, wp, lp);
    }

    std::thread thread_;
    HWND window_ = nullptr;
    std::vector<SeenCommand> seen_;
};

class PortexLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        lib_ = LoadLibraryNear(kPortexDllName);
        ASSERT_NE(lib_, nullptr);
        ASSERT_EQ(BindFunctions(lib_, &gApi, sizeof gApi, kPortexRows, 3), 3);
        std::memset(&gSlot, 0, sizeof gSlot);
        ASSERT_TRUE(peer_.open()) << "COM2 (run through tools/serial-pair.sh)";
    }
    void TearDown() override
    {
        if (lib_) {
            gApi.CloseCommunication(0);
            FreeLibrary(lib_);
        }
        SetEnvironmentVariableA("PORTEX_ANSWER_MS", nullptr);
    }

    RemoteLinkSettings Record(int echo)
    {
        RemoteLinkSettings r = {};
        r.use = 1;
        r.port = 0;
        r.baud = 9600;
        r.databits = 8;
        r.stopbits = 1;
        r.parity = 'n';
        r.echo = echo;
        r.window = server_.window();
        r.commandslot = &gSlot;
        return r;
    }
    // Opened on the server window's thread, as the server does: the library hands its lines to
    // that thread.
    uint32_t Open(int echo)
    {
        RemoteLinkSettings r = Record(echo);
        uint32_t handle = kPortClosed;
        server_.Call([&] { handle = gApi.PortexSetCom(&r); });
        return handle;
    }

    HMODULE lib_ = nullptr;
    ServerWindow server_;
    SerialPeer peer_;
};

TEST_F(PortexLink, ExportsExactlyTheThreeFunctions)
{
    DWORD functions = 0;
    EXPECT_EQ(ExportedNames(lib_, &functions),
              (std::set<std::string>{"PortexSetCom", "WriteToComm", "CloseCommunication"}));
    EXPECT_EQ(functions, 3u);
}

// Each echo mode: what the peer gets for a line, and how the line reached the server.
TEST_F(PortexLink, LinesEchoesAndAnswers)
{
    struct Case {
        int echo;
        const char* send;
        const char* peerGets;
    } cases[] = {
        {0, "start\r", "OK start\r\n"},
        {1, "start\r\n", "start\r\nOK start\r\n"},
        {2, "start\r", "start\r\nOK start\r\n"},
        {3, "start\n", "start\r\nOK start\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "echo " << c.echo);
        ASSERT_NE(Open(c.echo), kPortClosed);
        EXPECT_EQ(peer_.Exchange(c.send, std::strlen(c.peerGets)), c.peerGets);
        ASSERT_TRUE(gApi.CloseCommunication(0));
    }
    std::vector<SeenCommand> seen = server_.Seen();
    ASSERT_EQ(seen.size(), 4u);
    for (const SeenCommand& s : seen) {
        EXPECT_EQ(s.wParam, 0u);
        EXPECT_EQ(s.lParam, 0);
        EXPECT_EQ(s.line, "start");
    }
}

// One answer per line: an empty reply is CR LF alone; a command that wrote to the link itself
// gets nothing more; a line too long is refused without reaching the server.
TEST_F(PortexLink, OneAnswerPerLine)
{
    ASSERT_NE(Open(0), kPortClosed);
    EXPECT_EQ(peer_.Exchange("empty\r", 2), "\r\n");
    EXPECT_EQ(peer_.Exchange("?\r", 20), "report 1\r\nreport 2\r\n");
    EXPECT_EQ(peer_.Exchange(std::string(80, 'x') + "\r", 15), "line too long\r\n");
    EXPECT_EQ(peer_.Exchange("next\r", 9), "OK next\r\n");
    std::vector<SeenCommand> seen = server_.Seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].line, "next");
}

// Every byte value but zero, CR and LF reaches the command slot unchanged, zero-terminated.
TEST_F(PortexLink, EveryByteValueButTheLineEndsPasses)
{
    ASSERT_NE(Open(0), kPortClosed);
    std::string low, high;
    for (int b = 1; b < 0x80; ++b)
        if (b != '\r' && b != '\n') low += static_cast<char>(b);
    for (int b = 0x80; b < 0x100; ++b) high += static_cast<char>(b);
    const std::string lines[] = {low.substr(0, 79), low.substr(79), high.substr(0, 79), high.substr(79)};
    std::string withZeros = lines[0].substr(0, 10) + std::string(3, '\0') + lines[0].substr(10);
    peer_.Exchange(withZeros + "\r", lines[0].size() + 5);
    for (int i = 1; i < 4; ++i) peer_.Exchange(lines[i] + "\n", lines[i].size() + 5);
    std::vector<SeenCommand> seen = server_.Seen();
    ASSERT_EQ(seen.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(seen[i].line, lines[i]) << i;
}

// A peer that sends while a command runs: the next line is taken, and echoed, only after the
// first line's answer has gone.
TEST_F(PortexLink, LinesWaitWhileACommandRuns)
{
    ASSERT_NE(Open(2), kPortClosed);
    const std::string want = "slow 300\r\nslept\r\nnext\r\nOK next\r\n";
    EXPECT_EQ(peer_.Exchange("slow 300\rnext\r", want.size()), want);
}

// A server that does not answer within the limit: the peer is told, the slow line's reply is
// never sent, and the next line waits until the server takes messages again.
TEST_F(PortexLink, ServerNotAnswering)
{
    SetEnvironmentVariableA("PORTEX_ANSWER_MS", "300");
    ASSERT_NE(Open(0), kPortClosed);
    peer_.Send("slow 1500\r");
    EXPECT_EQ(peer_.Receive(22), "server not answering\r\n");
    EXPECT_EQ(peer_.Exchange("after\r", 10), "OK after\r\n");
    std::vector<SeenCommand> seen = server_.Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].line, "slow 1500");
    EXPECT_EQ(seen[1].line, "after");
}

// The server's own thread closes the link while the reader waits for that very thread to run a
// line: the close lets the line through, joins the reader, and after it returns the command slot
// is never touched again.
TEST_F(PortexLink, CloseFromTheServersThreadWhileALineWaits)
{
    ASSERT_NE(Open(0), kPortClosed);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> closed{-1};
    std::function<void()> job = [&] {
        Sleep(500); // the line arrives meanwhile; its message waits for this thread
        closed = gApi.CloseCommunication(0);
        std::strcpy(Slot(), "canary");
        SetEvent(done);
    };
    server_.Post(&job);
    Sleep(100);
    peer_.Send("x\r");
    ASSERT_EQ(WaitForSingleObject(done, 20000), WAIT_OBJECT_0) << "CloseCommunication hangs";
    CloseHandle(done);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(peer_.Receive(6), "OK x\r\n");
    peer_.Send("y\r");
    Sleep(400);
    EXPECT_STREQ(Slot(), "canary");
    EXPECT_EQ(server_.Seen().size(), 1u);
    EXPECT_EQ(peer_.Receive(SIZE_MAX, 300), "");
}

// A peer that stops in the middle of a line: nothing reaches the server, and a close returns
// while the reader waits.
TEST_F(PortexLink, HalfALineNeverRuns)
{
    ASSERT_NE(Open(2), kPortClosed);
    EXPECT_EQ(peer_.Exchange("half", 4), "half");
    Sleep(300);
    EXPECT_EQ(gApi.CloseCommunication(0), 1);
    EXPECT_TRUE(server_.Seen().empty());
    EXPECT_EQ(gApi.CloseCommunication(0), 0); // nothing open any more
    EXPECT_EQ(gApi.WriteToComm("late\r\n"), 0);
}

// Open and close repeat (every dialog OK does both); a second open replaces the first.
TEST_F(PortexLink, OpenAndCloseRepeat)
{
    for (int i = 0; i < 15; ++i) {
        ASSERT_NE(Open(i % 3), kPortClosed) << i;
        if (i % 5 == 0) {
            const std::string want = std::string(i % 3 ? "n\r\n" : "") + "OK n\r\n";
            EXPECT_EQ(peer_.Exchange("n\r", want.size()), want) << i;
        }
        ASSERT_EQ(gApi.CloseCommunication(0), 1) << i;
    }
    ASSERT_NE(Open(0), kPortClosed);
    ASSERT_NE(Open(2), kPortClosed); // closes the first: COM1 is opened exclusively
    EXPECT_EQ(peer_.Exchange("b\r", 9), "b\r\nOK b\r\n");
    EXPECT_EQ(gApi.WriteToComm("text\r\n"), 1);
    EXPECT_EQ(peer_.Receive(6), "text\r\n");
}

// Refusals reach the caller as all ones with nothing opened (the record's rules are tested in
// portex_lines_ut): a record value, a window that is none, a port that cannot be opened.
TEST_F(PortexLink, Refusals)
{
    struct Case {
        const char* name;
        void (*change)(RemoteLinkSettings&);
    } cases[] = {
        {"port 4", [](RemoteLinkSettings& r) { r.port = 4; }},
        {"not a window", [](RemoteLinkSettings& r) { r.window = reinterpret_cast<void*>(0x1234); }},
        {"COM3 cannot be opened", [](RemoteLinkSettings& r) { r.port = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteLinkSettings r = Record(1);
        c.change(r);
        EXPECT_EQ(gApi.PortexSetCom(&r), kPortClosed);
        EXPECT_EQ(gApi.CloseCommunication(0), 0);
    }
    EXPECT_EQ(gApi.PortexSetCom(nullptr), kPortClosed);
    RemoteLinkSettings upper = Record(1);
    upper.parity = 'N';
    EXPECT_NE(gApi.PortexSetCom(&upper), kPortClosed);
}

} // namespace
