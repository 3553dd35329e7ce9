// ROVUD.DLL between the programs' windows: client requests posted to the server window, value
// requests answered by the display frame, and the start and release of the display program.
// These tests create windows of the suite's own classes, which every process finds by name;
// ctest runs them under one resource lock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Messages.h"
#include "RovudBind.h"
#include "RovudTestSupport.h"

using namespace rovud_test;

namespace {

class RovudWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseFreshStore();
        lib_ = LoadRovud(&api_);
        ASSERT_NE(lib_, nullptr);
        ASSERT_TRUE(RovudHasFunctions(api_, sizeof kRovudEntries / sizeof kRovudEntries[0]));
    }
    void TearDown() override
    {
        if (lib_) FreeLibrary(lib_);
    }

    RovudApi api_ = {};
    HMODULE lib_ = nullptr;
};

// A hidden top-level window of a given class; it records WM_COMMANDs and answers the value
// request with FrameAnswer.
class ClassWindow {
public:
    explicit ClassWindow(const char* className) : className_(className)
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = className;
        RegisterClassA(&wc);
        window_ = CreateWindowA(className, className, WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr,
                                nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ClassWindow()
    {
        if (window_) DestroyWindow(window_);
        UnregisterClassA(className_, GetModuleHandleA(nullptr));
    }
    ClassWindow(const ClassWindow&) = delete;
    ClassWindow& operator=(const ClassWindow&) = delete;

    HWND window() const { return window_; }
    std::vector<std::pair<uint32_t, uint32_t>> commands;
    int valueRequests = 0;
    int closes = 0;

private:
    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
    {
        static const UINT valueRequest = RegisterWindowMessageA(kGetvalMessageName);
        auto* self = reinterpret_cast<ClassWindow*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        if (self && msg == WM_COMMAND) {
            self->commands.emplace_back(static_cast<uint32_t>(wp), static_cast<uint32_t>(lp));
            return 0;
        }
        if (self && msg == valueRequest) {
            ++self->valueRequests;
            return FrameAnswer(static_cast<int>(wp), static_cast<int>(lp));
        }
        if (self && msg == WM_CLOSE) {
            ++self->closes;
            return 0;
        }
        return DefWindowProcA(w, msg, wp, lp);
    }

    const char* className_;
    HWND window_ = nullptr;
};

std::vector<long long> ReadNumbers(const std::string& file)
{
    std::istringstream in(ReadWholeFile(file));
    std::vector<long long> out;
    long long v;
    while (in >> v) out.push_back(v);
    return out;
}

// Every request a client makes through the library arrives at the server window of another
// process as the server's own WM_COMMAND; an argument out of range sends nothing.
TEST_F(RovudWindows, ClientRequestsReachTheServerWindow)
{
    EXPECT_LT(api_.ServExec(nullptr), 32) << "no server window yet";
    ClassWindow server(kServerClass);
    ASSERT_NE(server.window(), nullptr);

    const std::string file = TempFileName("commands");
    ASSERT_EQ(RunPeer("commands " + file), 0);
    PumpMessages();
    const std::vector<long long> results = ReadNumbers(file);
    DeleteFileA(file.c_str());

    const std::vector<CommandCase>& cases = CommandCases();
    ASSERT_EQ(results.size(), cases.size() + 1);
    EXPECT_GE(results[0], 32) << "ServExec with the server window present";
    std::vector<std::pair<uint32_t, uint32_t>> expected;
    for (size_t i = 0; i < cases.size(); ++i) {
        const CommandCase& c = cases[i];
        EXPECT_EQ(results[i + 1], c.id ? 1 : 0) << c.function << "(" << c.a << ", " << c.b << ")";
        if (c.id) expected.emplace_back(c.id, c.lParam);
    }
    EXPECT_EQ(server.commands, expected);
}

// Value requests go to the display frame with the display in wParam and the channel in lParam;
// indexes out of range never reach it; without a frame the answer is 0.
TEST_F(RovudWindows, ValueRequestsReachTheDisplayFrame)
{
    EXPECT_EQ(api_.GetSVal(0, 0), 0) << "no frame yet";
    ClassWindow frame(kFrameClass);
    ASSERT_NE(frame.window(), nullptr);

    const std::string file = TempFileName("values");
    ASSERT_EQ(RunPeer("getsval " + file), 0);
    const std::vector<long long> results = ReadNumbers(file);
    DeleteFileA(file.c_str());

    const std::vector<ValueCase>& cases = ValueCases();
    ASSERT_EQ(results.size(), cases.size());
    int sent = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const ValueCase& c = cases[i];
        EXPECT_EQ(results[i], c.sent ? FrameAnswer(c.display, c.channel) : 0)
            << "GetSVal(" << c.display << ", " << c.channel << ")";
        sent += c.sent;
    }
    EXPECT_EQ(frame.valueRequests, sent);
}

// A frame that does not answer makes the request give up with 0 instead of holding the caller.
TEST_F(RovudWindows, ValueRequestToAFrameThatDoesNotAnswerGivesUp)
{
    ClassWindow frame(kFrameClass);
    ASSERT_NE(frame.window(), nullptr);
    const std::string file = TempFileName("value");
    ChildProcess peer;
    ASSERT_TRUE(peer.Start(ProgramFolder() + "\\" + kPeerExe, "getsval-one " + file));
    // This thread does not pump: the frame is as good as hung.
    ASSERT_TRUE(peer.Wait(30000)) << "the value request blocked its caller";
    EXPECT_EQ(peer.ExitCode(), 0u);
    const std::vector<long long> results = ReadNumbers(file);
    DeleteFileA(file.c_str());
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], 0);
    PumpMessages();
}

// DestroyClient closes the display frame without waiting for it.
TEST_F(RovudWindows, DestroyClientClosesTheFrameAndEndsTheServer)
{
    ClassWindow frame(kFrameClass);
    const DefData def = {};
    ASSERT_EQ(api_.StoreDefData(&def), 1);
    DefData got;
    EXPECT_EQ(api_.GetDefData(&got), 1);
    EXPECT_EQ(api_.DestroyClient(), 1);
    EXPECT_EQ(api_.GetDefData(&got), 0);
    EXPECT_EQ(frame.closes, 0) << "posted, not sent";
    PumpMessages();
    EXPECT_EQ(frame.closes, 1);
}

// A folder that holds a copy of the library, the peer as a server program and the peer as the
// display program VORLIX.EXE, removed with everything in it at the end.
class ServerFolder {
public:
    ServerFolder()
    {
        path_ = TempFileName("server");
        if (!CreateDirectoryA(path_.c_str(), nullptr)) return;
        const std::string bin = ProgramFolder();
        ok_ = Copy(bin + "\\ROVUD.dll", "ROVUD.dll") && Copy(bin + "\\" + kPeerExe, "server_peer.exe") &&
              Copy(bin + "\\" + kPeerExe, kDisplayExeName);
    }
    ~ServerFolder()
    {
        for (const std::string& f : files_) DeleteFileA(f.c_str());
        RemoveDirectoryA(path_.c_str());
    }
    ServerFolder(const ServerFolder&) = delete;
    ServerFolder& operator=(const ServerFolder&) = delete;

    bool ok() const { return ok_; }
    const std::string& path() const { return path_; }
    std::string File(const std::string& name)
    {
        files_.push_back(path_ + "\\" + name);
        return files_.back();
    }

private:
    bool Copy(const std::string& from, const std::string& name) { return CopyFileA(from.c_str(), File(name).c_str(), FALSE); }

    std::string path_;
    std::vector<std::string> files_;
    bool ok_ = false;
};

// Ends the display programs that the log names, whatever happened to the test.
struct LoggedProcesses {
    std::string log;
    ~LoggedProcesses()
    {
        std::istringstream in(ReadWholeFile(log));
        std::string line;
        while (std::getline(in, line)) {
            const DWORD pid = std::strtoul(line.c_str(), nullptr, 10);
            if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
                if (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) TerminateProcess(h, 99);
                CloseHandle(h);
            }
        }
    }
};

// The server's ClientExec starts "VORLIX.EXE /device=KORV" from the server's folder once, in the
// server's current directory (its start folder, where its data are): not while ROVUD_NO_CLIENT is
// set, not again while that copy is coming up or its frame exists. DestroyClient then ends the
// server for the clients and closes the display program.
TEST_F(RovudWindows, ClientExecStartsTheDisplayProgramOnce)
{
    ASSERT_EQ(FindWindowA(kFrameClass, nullptr), nullptr) << "a display frame is left from elsewhere";
    ServerFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string startFolder = TempFileName("start");
    ASSERT_TRUE(CreateDirectoryA(startFolder.c_str(), nullptr));
    struct Removed {
        std::string path;
        ~Removed() { RemoveDirectoryA(path.c_str()); }
    } removed{startFolder};
    LoggedProcesses started{folder.File("display.log")};
    const std::string results = folder.File("results.txt");
    SetEnvironmentVariableA(kDisplayLogVariable, started.log.c_str());

    ChildProcess server;
    ASSERT_TRUE(server.Start(folder.path() + "\\server_peer.exe", "server " + results + " " + startFolder));
    ASSERT_TRUE(server.WaitPumping(60000));
    EXPECT_EQ(server.ExitCode(), 0u);
    SetEnvironmentVariableA(kDisplayLogVariable, nullptr);

    EXPECT_EQ(ReadWholeFile(results),
              "suppressed=32\n"  // ROVUD_NO_CLIENT=1: nothing started
              "first=33\n"       // started
              "second=32\n"      // still starting: not a second copy
              "frame=1\n"
              "third=32\n"       // the frame exists
              "stored=1\nbefore=1\ndestroy=1\n"
              "after=0\n"        // the server is gone for the clients
              "untouched=1\n"
              "closed=1\n"       // the display program got WM_CLOSE
              "again=1\n");      // a new server's definition counts again

    std::istringstream log(ReadWholeFile(started.log));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << "one display program started";
    const std::string& line = lines[0];
    const size_t a = line.find('|');
    const size_t b = line.find('|', a + 1);
    ASSERT_NE(b, std::string::npos);
    EXPECT_EQ(line.substr(a + 1, b - a - 1), "VORLIX.EXE /device=KORV");
    EXPECT_EQ(_stricmp(line.substr(b + 1).c_str(), startFolder.c_str()), 0) << "started in " << line.substr(b + 1);
}

} // namespace
