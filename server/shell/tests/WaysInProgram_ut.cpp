// korv.exe driven by every way in at once, as other programs drive it: a control file, a
// "LUMNEARCONTROL" client, a DDE client and a peer on the serial line (tools/serial-pair.sh).
// The same lines give the same server whichever way they came, and the same counts in a run
// after them; while a module acquires, what would lay out or reprogram it is refused by every way
// in and the run loses nothing; the serial peer and a "LUMNEARCONTROL" client that talk at once
// never get each other's replies.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DdeClient.h"
#include "ListFileKit.h"
#include "Messages.h"
#include "SerialPeer.h"
#include "ServerTestKit.h"

namespace {

constexpr int kStartMs = 30000;
constexpr int kWaitMs = 20000;
constexpr int kCopy = 8; // the derived spectra of the set-up, after the eight inputs
constexpr int kSum = 9;

// The set-up of every server: a copy of A1 and a sum of A1 and A2, a run of 400 sweeps.
const char kSetup[] = "prena=4\r\nswpreset=400\r\n[COP0]\r\nactive=8\r\nparam=8000\r\nrange=4096\r\n"
                      "[SUM1]\r\nactive=5\r\nparam=80018000\r\nrange=8192\r\n";

ServerRun Session(bool serial)
{
    ServerRun run;
    run.ini = "devices=1\nupdaterate=200\n";
    run.simulation = "devices=1\n" + kPeakSimulation;
    run.files = {{"setup.ctl", kSetup}};
    if (serial) run.files.push_back({"PORTEX.INF", "/use=1\r\n/com1\r\n/echo=0\r\n"});
    run.arguments = "/run=setup.ctl";
    return run;
}

enum class Way { ControlFile, NearControl, Dde, Serial };
const char* WayName(Way w)
{
    switch (w) {
    case Way::ControlFile: return "control file";
    case Way::NearControl: return "LUMNEARCONTROL";
    case Way::Dde: return "DDE";
    case Way::Serial: return "serial link";
    }
    return "";
}

// One server and the clients of every way in.
class Clients {
public:
    Clients(ServerProcess& server, HWND window) : server_(server), window_(window), nearClient_(window) {}

    bool Ready()
    {
        if (!nearClient_.WaitForSection(kStartMs)) return false;
        const std::vector<HWND> servers = dde_.Initiate("KORV", "KORV-");
        if (servers.size() != 1) return false;
        conversation_ = servers[0];
        return true;
    }
    // Lines by a way in, and their replies ("" for the ways without one): a control file holds
    // them all and is run once.
    std::vector<std::string> SendAll(Way way, const std::vector<std::string>& lines)
    {
        std::vector<std::string> replies;
        if (way != Way::ControlFile) {
            for (const std::string& line : lines) replies.push_back(Send(way, line));
            return replies;
        }
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        const std::string name = server_.Folder() + "lines.ctl";
        HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n = 0;
        WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
        CloseHandle(f);
        const std::string ran = nearClient_.RunWhenFree("run lines.ctl").reply;
        for (size_t i = 0; i < lines.size(); ++i) replies.push_back(ran == "OK" ? "" : "run: " + ran);
        return replies;
    }
    // A line by a way in and its reply ("" for the ways without one).
    std::string Send(Way way, const std::string& line)
    {
        switch (way) {
        case Way::ControlFile: return SendAll(way, {line})[0];
        case Way::NearControl: return nearClient_.Run(line).reply;
        case Way::Dde: {
            dde_.ClearLog();
            if (!dde_.Execute(conversation_, line)) return "not posted";
            RawDdeClient::Received r;
            const bool acked = dde_.WaitFor(
                [](const RawDdeClient::Received& x) { return x.message == WM_DDE_ACK && x.commandReturned; }, kWaitMs, &r);
            return acked ? "" : "no acknowledgement";
        }
        case Way::Serial: {
            // One answer per line, ended by CR LF (a refusal's message holds it for 3 s).
            peer_.Send(line + "\r");
            std::string reply;
            while (reply.size() < 2 || reply.compare(reply.size() - 2, 2, "\r\n") != 0) {
                const std::string more = peer_.Receive(1, 10000);
                if (more.empty()) return reply + " (no line end)";
                reply += more;
            }
            reply.resize(reply.size() - 2);
            return reply;
        }
        }
        return "";
    }
    // A line of the "LUMNEARCONTROL" client sent again while another operation's message holds
    // the server (a refusal's message shows after the refused line has been answered).
    std::string SendWhenFree(const std::string& line) { return nearClient_.RunWhenFree(line).reply; }
    NearControlClient& Near() { return nearClient_; }
    SerialPeer& Peer() { return peer_; }

private:
    ServerProcess& server_;
    HWND window_;
    NearControlClient nearClient_;
    RawDdeClient dde_;
    HWND conversation_ = nullptr;
    SerialPeer peer_;
};

// A run of system 1 to its sweep preset; false when it did not run or did not end.
bool RunToPreset(const ServerProcess& server, HWND window)
{
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    if (!WaitPublishedStates(server, 1, 1, kWaitMs)) return false;
    return WaitPublishedStates(server, 1, 0, kWaitMs);
}

std::vector<std::vector<uint32_t>> Counts(const PublishedRecords& r)
{
    std::vector<std::vector<uint32_t>> out;
    for (int s : {0, 1, 2, kCopy, kSum}) out.push_back(SpectrumCounts(s, r.setting[s].range));
    return out;
}

uint64_t Total(const std::vector<uint32_t>& counts)
{
    uint64_t sum = 0;
    for (uint32_t c : counts) sum += c;
    return sum;
}

bool SameBytes(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

} // namespace

// Tags switched on line by line after a run without them, and a range that derived spectra
// follow, sent by each way in to a server of its own: the published records are byte for byte
// those of the control file's server, every tag block is laid out, the derived spectra follow,
// and a run after the lines counts the same (every event) in every server.
TEST(WaysInProgram, TheSameLinesByEveryWayGiveTheSameServerAndTheSameCounts)
{
    const std::vector<std::string> lines = {"sweepmode=b080", "tagbits=2", "sweepmode=b180", "range=2048"};
    const Way ways[] = {Way::ControlFile, Way::NearControl, Way::Dde, Way::Serial};
    PublishedRecords first;
    std::vector<std::vector<uint32_t>> firstCounts;
    for (const Way way : ways) {
        SCOPED_TRACE(WayName(way));
        ServerProcess server(Session(way == Way::Serial));
        HWND window = server.WaitForStartup(kStartMs);
        ASSERT_NE(window, nullptr);
        Clients clients(server, window);
        ASSERT_TRUE(clients.Ready());
        ASSERT_TRUE(WaitUntil([&] { return ReadPublishedRecords(server.Store()).setting[kSum].active == 5; }, kWaitMs))
            << "the set-up's derived spectra";
        const std::vector<std::string> replies = clients.SendAll(way, lines);
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(replies[i], way == Way::NearControl || way == Way::Serial ? "OK" : "") << lines[i];
        const PublishedRecords r = ReadPublishedRecords(server.Store());
        ASSERT_TRUE(r.read);
        // Four tag blocks of 2048 channels; the derived spectra at their sources' new range.
        EXPECT_EQ(r.tav[0].cycles, 4);
        EXPECT_EQ(r.setting[0].range, 4u * 2048u);
        EXPECT_EQ(r.setting[kCopy].range, 2048u);
        EXPECT_EQ(r.setting[kSum].range, 4096u);
        ASSERT_TRUE(RunToPreset(server, window));
        const std::vector<std::vector<uint32_t>> counts = Counts(r);
        EXPECT_GT(Total(counts[0]), 0u);
        if (way == Way::ControlFile) {
            first = r;
            firstCounts = counts;
            continue;
        }
        for (int s = 0; s < kMaxSpectra; ++s)
            EXPECT_TRUE(SameBytes(&r.setting[s], &first.setting[s], sizeof r.setting[s])) << "spectrum " << s;
        EXPECT_TRUE(SameBytes(&r.tav, &first.tav, sizeof r.tav));
        EXPECT_TRUE(SameBytes(&r.def, &first.def, sizeof r.def));
        DatSetting a = r.dat, b = first.dat;
        std::memset(a.cmdtext, 0, sizeof a.cmdtext);
        std::memset(b.cmdtext, 0, sizeof b.cmdtext);
        EXPECT_TRUE(SameBytes(&a, &b, sizeof a));
        EXPECT_TRUE(SameBytes(&r.sc, &first.sc, sizeof r.sc));
        EXPECT_EQ(counts, firstCounts);
    }
}

// A run with a list file, and lines sent during it by every way in: those that would lay out
// the spectra anew or reprogram the module are refused with the message of KORV Settings
// ("failed" to the ways that wait for a reply); a ROI line is taken. The run goes on to its
// preset untouched: its layout as it was, every sweep in its list file and in the status.
TEST(WaysInProgram, DuringARunLayoutAndHardwareLinesAreRefusedByEveryWay)
{
    ServerRun run = Session(true);
    // 20 s at the simulation's 2000 sweeps a second: longer than the refusals' messages.
    run.files[0].second = std::string("savedata=2\r\nautoinc=0\r\nlumname=RUN.lum\r\nprena=4\r\nswpreset=40000\r\n");
    ServerProcess server(run);
    HWND window = server.WaitForStartup(kStartMs);
    ASSERT_NE(window, nullptr);
    Clients clients(server, window);
    ASSERT_TRUE(clients.Ready());
    const PublishedRecords before = ReadPublishedRecords(server.Store());
    ASSERT_TRUE(before.read);
    InfoWatcher messages(server.Pid());

    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    const struct {
        Way way;
        const char* line;
        const char* reply;
    } cases[] = {
        {Way::NearControl, "range=2048", "failed\n"},
        {Way::Serial, "tagbits=3", "failed"},
        {Way::Dde, "cycles=2", ""},
        {Way::ControlFile, "sweepmode=b180", ""},
        {Way::NearControl, "roimin=5", "OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A line that is taken may meet the message of an earlier refusal: sent again then.
        const bool taken = std::string(c.reply) == "OK";
        EXPECT_EQ(taken ? clients.SendWhenFree(c.line) : clients.Send(c.way, c.line), c.reply);
    }
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, 60000)) << "the run ends at its preset";
    const PublishedRecords after = ReadPublishedRecords(server.Store());
    EXPECT_EQ(after.setting[0].range, before.setting[0].range);
    EXPECT_EQ(after.tav[0].tagbits, before.tav[0].tagbits);
    EXPECT_EQ(after.tav[0].cycles, before.tav[0].cycles);
    EXPECT_EQ(after.tav[0].sweepmode, before.tav[0].sweepmode);
    EXPECT_EQ(after.setting[0].roimin, 5);
    // The refusals told by the message (one shown for those that come while it shows).
    int told = 0;
    for (const std::string& text : messages.Texts()) told += text == "Measurement is running! Please stop first!";
    EXPECT_GE(told, 1);
    // Every sweep of the run in its list file and its status.
    StatusData status{};
    ASSERT_TRUE(StoredStatusRecord(server.Store(), 0, &status));
    EXPECT_EQ(status.sweeps, 40000.0);
    EXPECT_EQ(StartMarkers(ReadWholeFile(server.Folder() + "RUN.lst")), 40000u);
}

// The serial peer and a "LUMNEARCONTROL" client at once, a few thousand lines each: every line
// gets its own reply, none is swapped or lost. A "run" of a file that is not there says so.
TEST(WaysInProgram, TwoClientsAtOnceNeverGetEachOthersReplies)
{
    ServerProcess server(Session(true));
    HWND window = server.WaitForStartup(kStartMs);
    ASSERT_NE(window, nullptr);
    Clients clients(server, window);
    ASSERT_TRUE(clients.Ready());
    EXPECT_EQ(clients.Send(Way::NearControl, "run gone.ctl"), "file not found");
    EXPECT_EQ(clients.Send(Way::Serial, "run gone.ctl"), "file not found");

    // The serial line takes about 0.1 s a line here; the other client sends as fast as the server
    // answers for as long as the serial lines go, at least a few thousand.
    constexpr int kSerialLines = 300;
    constexpr int kNearLines = 3000;
    std::atomic<bool> serialDone{false};
    std::atomic<int> nearLines{0}, nearWrong{0};
    std::thread nearThread([&] {
        NearControlClient other(window);
        if (!other.WaitForSection(kStartMs)) {
            nearWrong = 1;
            return;
        }
        for (int i = 0; !serialDone || i < kNearLines; ++i) {
            const bool report = i % 2 == 0;
            const NearControlClient::Answer a = other.Run(report ? "Sversion" : "swpreset=1234");
            if (!a.answered || a.reply != (report ? "1.235" : "OK")) ++nearWrong;
            ++nearLines;
        }
    });
    int serialWrong = 0;
    for (int i = 0; i < kSerialLines; ++i) {
        const bool report = i % 2 == 0;
        const std::string reply = clients.Send(Way::Serial, report ? "sendkey 0" : "roimin=3");
        if (report ? reply.rfind("A #", 0) != 0 : reply != "OK") ++serialWrong;
    }
    serialDone = true;
    nearThread.join();
    EXPECT_GE(nearLines.load(), kNearLines);
    EXPECT_EQ(nearWrong.load(), 0);
    EXPECT_EQ(serialWrong, 0);
}
