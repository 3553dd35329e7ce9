// korv.exe remote-controlled over a serial line: tools/serial-pair.sh points COM1 of the Wine
// session at one end of a pty pair and COM2 at the other; the server opens COM1 through our
// PORTEX.DLL as "PORTEX.INF" says, and the test is the peer on COM2.
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "Messages.h"
#include "SerialPeer.h"
#include "ServerTestKit.h"
#include "../resource.h"

namespace {

constexpr int kStartMs = 20000;
constexpr int kEndMs = 30000;

std::string FileText(const std::string& path)
{
    std::string text;
    for (const std::string& line : ReadLines(path)) text += line + "\n";
    return text;
}

// The server's dialog with this caption, or null after the time-out.
HWND WaitForDialog(DWORD pid, const char* caption, int timeoutMs)
{
    HWND found = nullptr;
    WaitUntil(
        [&] {
            found = FindWindowA("#32770", caption);
            DWORD owner = 0;
            if (found) GetWindowThreadProcessId(found, &owner);
            return found && owner == pid;
        },
        timeoutMs);
    return found;
}

void Command(HWND dialog, int id)
{
    DWORD_PTR result;
    SendMessageTimeoutA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)),
                        SMTO_ABORTIFHUNG, 10000, &result);
}

} // namespace

// Lines with line echo and then, after the dialog's OK has closed and reopened the port, with
// character echo: one answer per line, a line too long refused, and a shut-down that does not
// wait for the reader.
TEST(RemoteProgram, EveryLineGetsOneAnswerAndTheDialogReopensThePort)
{
    SerialPeer peer;
    ASSERT_TRUE(peer.open()) << "COM2 (run through tools/serial-pair.sh)";
    ServerRun run;
    run.files = {{"PORTEX.INF", "/use=1\r\n/com1\r\n/echo=1\r\n"}};
    ServerProcess server(run);
    HWND window = server.WaitForWindow(kStartMs);
    ASSERT_NE(window, nullptr);
    // The port is opened before the main window is shown.
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }, kStartMs));

    // An unknown keyword answers an empty line.
    EXPECT_EQ(peer.Exchange("hello\r", 9), "hello\r\n\r\n");
    EXPECT_EQ(peer.Exchange(std::string(100, 'x') + "\r\n", 15), "line too long\r\n");

    PostMessageA(window, WM_COMMAND, CmdRemoteDlg, 0);
    HWND dialog = WaitForDialog(server.Pid(), "Remote Control", kStartMs);
    ASSERT_NE(dialog, nullptr);
    Command(dialog, IDC_PORTEX_ECHOCHAR);
    Command(dialog, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, kStartMs));
    EXPECT_EQ(FileText(server.Folder() + "portex.inf"),
              "/echo=2\n/com1\n/baud=9600\n/dbits=8\n/sbits=1\n/par=n\n/use=1\n");
    EXPECT_EQ(peer.Exchange("ab\r", 6), "ab\r\n\r\n");

    PostMessageA(window, WM_COMMAND, CmdExit, 0);
    DWORD code = 1;
    ASSERT_TRUE(server.WaitExit(kEndMs, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(server.UiLog(), (std::vector<std::string>{"1|KORV Server|Save Settings ?"}));
}

// Remote control asked for, but the library is missing or the port cannot be opened: the
// message, and the server runs on without the link.
TEST(RemoteProgram, AMissingLibraryOrPortSwitchesRemoteControlOff)
{
    const struct {
        const char* omit;
        const char* port;
        const char* message;
    } cases[] = {
        {"PORTEX.dll", "/com1", "1|KORV Server|PORTEX.DLL not found"},
        {nullptr, "/com3", "1|KORV Server|Com Port not available!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ServerRun run;
        if (c.omit) run.omit = {c.omit};
        run.files = {{"PORTEX.INF", std::string("/use=1\n") + c.port + "\n"}};
        run.arguments = "/exitafter=300";
        ServerProcess server(run);
        DWORD code = 1;
        ASSERT_TRUE(server.WaitExit(kEndMs, &code));
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(server.UiLog(), (std::vector<std::string>{c.message}));
    }
}

// "?" and "sendfile" write their answers over the link themselves, line by line; nothing more
// follows for their lines.
TEST(RemoteProgram, ReportsAnswerOverTheLinkThemselves)
{
    SerialPeer peer;
    ASSERT_TRUE(peer.open()) << "COM2 (run through tools/serial-pair.sh)";
    ServerRun run;
    run.files = {{"PORTEX.INF", "/use=1\r\n/com1\r\n/echo=1\r\n"}, {"notes.txt", "one\ntwo\r\n\nlast"}};
    ServerProcess server(run);
    // After the start-up: the module is identified, the report names its unit number.
    HWND window = server.WaitForStartup(kStartMs);
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(peer.Exchange("sendfile notes.txt\r", 45), "sendfile notes.txt\r\none\r\ntwo\r\n\r\nlast\r\n");
    EXPECT_EQ(peer.Exchange("sendfile gone.txt\r", 35), "sendfile gone.txt\r\nfile not found\r\n");
    peer.Send("?\r");
    const std::string status = peer.Receive(SIZE_MAX, 1500);
    EXPECT_TRUE(std::regex_match(status, std::regex("\\?\r\nA #100\tOFF\t\r\nSweeps: 0\tStarts: 0\tTime:  0\\.00\r\n"
                                                    "(A[1-8]:\tTotal: 0\tROI:   0\tRate:  0\\.00\r\n)+")))
        << status;

    PostMessageA(window, WM_COMMAND, CmdExit, 0);
    DWORD code = 1;
    ASSERT_TRUE(server.WaitExit(kEndMs, &code));
    EXPECT_EQ(code, 0u);
}

// Replies that end their own last line ("senddat", "sendkey" with CR LF, "failed" with LF) reach
// the peer with one line end, never an empty line after them. A ROI that was deleted gets no
// sums of its left-over pair: the answer of a ROI number out of range, an empty line.
TEST(RemoteProgram, RepliesEndOnceAndADeletedRoiHasNoSums)
{
    SerialPeer peer;
    ASSERT_TRUE(peer.open()) << "COM2 (run through tools/serial-pair.sh)";
    ServerRun run;
    run.files = {{"PORTEX.INF", "/use=1\r\n/com1\r\n/echo=0\r\n"}};
    ServerProcess server(run);
    HWND window = server.WaitForStartup(kStartMs);
    ASSERT_NE(window, nullptr);

    const std::string key = peer.Exchange("sendkey 0\r", 24);
    EXPECT_TRUE(std::regex_match(key, std::regex("A #100\t[0-9a-f]+\t[0-9a-f]+\t[0-9a-f]+ -?[0-9]+\r\n"))) << key;
    EXPECT_EQ(peer.Exchange("senddat 0\r", 12), "[A #100 0]\r\n");
    EXPECT_EQ(peer.Exchange("lumname=NOSUCH.lum\r", 4), "OK\r\n");
    EXPECT_EQ(peer.Exchange("loadlum\r", 8), "failed\r\n");

    EXPECT_EQ(peer.Exchange("roi=10 20 ;pk\r", 4), "OK\r\n");
    const std::string sums = peer.Exchange("RROI(0,1)\r", 64);
    EXPECT_TRUE(std::regex_match(sums, std::regex("RROI\\(0,1\\): SUM=0 +, MEAN=0\\.000 +\\+0 +0 +\r\n"))) << sums;
    EXPECT_EQ(peer.Exchange("DELNAMEDROI pk\r", 4), "OK\r\n");
    EXPECT_EQ(peer.Exchange("RROI(0,1)\r", 2), "\r\n");
    EXPECT_EQ(peer.Exchange("RROI(0,129)\r", 2), "\r\n");

    PostMessageA(window, WM_COMMAND, CmdExit, 0);
    DWORD code = 1;
    ASSERT_TRUE(server.WaitExit(kEndMs, &code));
    EXPECT_EQ(code, 0u);
}
