// The DDE server in process: the main window and its conversation windows with the real
// interpreter, against the test kit's raw client on a thread of its own.
#include <windows.h>
#include <dde.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "DdeClient.h"
#include "Doubles.h"
#include "MainWindowFixture.h"
#include "Messages.h"
#include "Settings.h"
#include "Shell.h"
#include "SpectrumMemory.h"
#include "StatusRecords.h"

namespace {

constexpr int kWaitMs = 5000;
constexpr uint16_t kPositive = 0x8000;

class DdeWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        DdeResetTables();
        gShell.SuspendedCmdFile = SuspendedCmdFile{};
        gShell.AutomationState = 0;
        gShell.CurrentSelection = 0;
        for (int s = 0; s < kMaxInputs; ++s) gSetting[s].range = gSetting[s].roimax = 4096;
    }
    void TearDown() override
    {
        for (int s = kMaxSpectra - 1; s >= 0; --s) FreeSpectrumMemory(s);
        CloseSharedSections();
        if (!file_.empty()) std::remove(file_.c_str());
        MainWindowTest::TearDown();
        DdeResetTables();
    }
    // One conversation with the main window; its server window.
    HWND Connect(RawDdeClient& client)
    {
        const std::vector<HWND> servers = client.Initiate("KORV", "KORV-", window);
        return servers.size() == 1 ? servers[0] : nullptr;
    }
    // The acknowledgement of an execute, or status 0xFFFF when none came in time.
    static uint16_t ExecuteAck(RawDdeClient& client, HWND server, int timeoutMs = kWaitMs)
    {
        RawDdeClient::Received r;
        if (!client.WaitFor([&](const RawDdeClient::Received& x) { return x.message == WM_DDE_ACK && x.server == server && x.commandReturned; },
                            timeoutMs, &r))
            return 0xFFFF;
        return r.status;
    }
    std::string ControlFile(const std::string& text)
    {
        file_ = "korv_dde_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".ctl";
        std::ofstream(file_, std::ios::binary) << text;
        return file_;
    }
    std::string file_;
};

} // namespace

TEST_F(DdeWindowTest, InitiateTakesServiceAndTopicInAnyCaseOrAsWildcardsUpToTenConversations)
{
    RawDdeClient client;
    const struct {
        const char* service;
        const char* topic;
        bool answered;
    } cases[] = {
        {"KORV", "KORV-", true}, {"korv", "Korv-", true}, {nullptr, nullptr, true}, {nullptr, "korv-", true},
        {"KORV", nullptr, true}, {"KORVX", "KORV-", false}, {"KORV", "KORV", false}, {"OTHER", nullptr, false},
    };
    int open = 0;
    for (const auto& c : cases) {
        const std::vector<HWND> servers = client.Initiate(c.service, c.topic, window);
        EXPECT_EQ(servers.size(), c.answered ? 1u : 0u) << (c.service ? c.service : "-") << " " << (c.topic ? c.topic : "-");
        open += c.answered;
    }
    std::vector<RawDdeClient::Received> acks = client.Log();
    ASSERT_EQ(acks.size(), 5u);
    EXPECT_TRUE(acks[0].initiateAck);
    EXPECT_EQ(acks[0].service, "KORV");
    EXPECT_EQ(acks[0].topic, "KORV-");

    // A flood: the table and the windows stop at ten.
    for (int i = 0; i < 20; ++i) open += static_cast<int>(client.Initiate(nullptr, nullptr, window).size());
    EXPECT_EQ(open, kMaxDdeConversations);
    int windows = 0;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[32] = {};
        GetClassNameA(child, name, sizeof name);
        windows += std::string(name) == "KORVDDEServer";
    }
    EXPECT_EQ(windows, kMaxDdeConversations);
}

TEST_F(DdeWindowTest, ExecuteRunsTheFirstHundredCharactersAndAcknowledgesAtOnce)
{
    RawDdeClient client;
    HWND server = Connect(client);
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(client.Execute(server, "roimin=12"));
    EXPECT_EQ(ExecuteAck(client, server), kPositive);
    EXPECT_EQ(gSetting[0].roimin, 12);

    // "start": the command runs, nothing waits.
    client.ClearLog();
    DoubleLog().clear();
    ASSERT_TRUE(client.Execute(server, "start"));
    EXPECT_EQ(ExecuteAck(client, server), kPositive);
    EXPECT_EQ(gShell.SuspendedCmdFile.state, 0);

    // 150 characters: the setting's value ends at the 100th.
    client.ClearLog();
    const std::string line = "roimin=" + std::string(92, '0') + "3" + std::string(50, '4');
    ASSERT_TRUE(client.Execute(server, line));
    EXPECT_EQ(ExecuteAck(client, server), kPositive);
    EXPECT_EQ(gSetting[0].roimin, 3);
    EXPECT_EQ(std::string(gDat.cmdtext), line.substr(0, 100));

    // A block without a terminator: the copy ends with the block.
    client.ClearLog();
    ASSERT_TRUE(client.Execute(server, "roimin=45", 8));
    EXPECT_EQ(ExecuteAck(client, server), kPositive);
    EXPECT_EQ(gSetting[0].roimin, 4);

    // Memory that cannot be locked: a negative acknowledgement. (Sent: the system may refuse
    // to post an execute without memory.)
    client.ClearLog();
    SendMessageA(server, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(client.Window()), 0);
    RawDdeClient::Received r;
    EXPECT_TRUE(client.WaitForMessage(WM_DDE_ACK, server, kWaitMs, &r));
    EXPECT_EQ(r.status, 0);
}

TEST_F(DdeWindowTest, AnExecuteThatRunsAWaitingControlFileIsAcknowledgedWhenTheFileEnds)
{
    RawDdeClient client;
    HWND server = Connect(client);
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(client.Execute(server, "run " + ControlFile("start\nroimin=33\n")));
    EXPECT_EQ(ExecuteAck(client, server, 500), 0xFFFF);
    ASSERT_EQ(gShell.SuspendedCmdFile.state, 1);
    EXPECT_EQ(DdeDeferredCount(), 1);

    // The end of the run resumes the file; its end answers the execute.
    RunCmdFile(nullptr, gShell.SuspendedCmdFile.index);
    EXPECT_EQ(ExecuteAck(client, server), kPositive);
    EXPECT_EQ(gSetting[0].roimin, 33);
    ASSERT_EQ(gStatus[0].state, 1u) << "the file's start began a run";

    // A user's Halt answers negatively. The first run has ended, so that the next start begins
    // one (a start refused while it measures lets the file go on at once).
    gStatus[0].state = 0;
    client.ClearLog();
    ASSERT_TRUE(client.Execute(server, "run " + ControlFile("start\nroimin=34\n")));
    EXPECT_EQ(ExecuteAck(client, server, 300), 0xFFFF);
    DropSuspendedCmdFile();
    EXPECT_EQ(ExecuteAck(client, server), 0);
    EXPECT_EQ(gSetting[0].roimin, 33);
}

TEST_F(DdeWindowTest, RequestsOfDataRangeItem3AndOthers)
{
    ASSERT_EQ(CreateSharedSections(), 1);
    gSetting[0].range = 4;
    ASSERT_EQ(AllocSpectra(), 0);
    uint32_t* counts = SpecCounts(0);
    ASSERT_NE(counts, nullptr);
    // The section holds at least the range; the text follows the range.
    const uint64_t mapped = gSections.MappedChannels[0];
    ASSERT_GE(mapped, 4u);
    gSetting[0].range = 4;
    std::string whole = "5\r\n0\r\n4294967295\r\n17\r\n";
    for (uint64_t c = 4; c < mapped; ++c) whole += "0\r\n";
    counts[0] = 5;
    counts[1] = 0;
    counts[2] = 4294967295u;
    counts[3] = 17;

    RawDdeClient client;
    HWND server = Connect(client);
    ASSERT_NE(server, nullptr);
    RawDdeClient::Received r;
    ASSERT_TRUE(client.Request(server, "data"));
    ASSERT_TRUE(client.WaitForMessage(WM_DDE_DATA, server, kWaitMs, &r));
    EXPECT_EQ(r.text, "5\r\n0\r\n4294967295\r\n17\r\n");
    EXPECT_EQ(r.format, CF_TEXT);
    EXPECT_EQ(r.flags, (1u << 12) | (1u << 13)); // fResponse, fRelease; no fAckReq
    EXPECT_EQ(r.item, "data");

    client.ClearLog();
    ASSERT_TRUE(client.Request(server, "RANGE"));
    ASSERT_TRUE(client.WaitForMessage(WM_DDE_DATA, server, kWaitMs, &r));
    EXPECT_EQ(r.text, "4\r\n");

    // A range that the section does not hold (changed, not yet laid out), and range 0.
    for (uint32_t range : {4096u, 0u}) {
        gSetting[0].range = range;
        client.ClearLog();
        ASSERT_TRUE(client.Request(server, "DATA"));
        ASSERT_TRUE(client.WaitForMessage(WM_DDE_DATA, server, kWaitMs, &r));
        EXPECT_EQ(r.text, range ? whole : "") << range;
    }
    // An unmapped spectrum.
    gShell.CurrentSelection = 3;
    FreeSpectrumMemory(3);
    gSetting[3].range = 64;
    client.ClearLog();
    ASSERT_TRUE(client.Request(server, "DATA"));
    ASSERT_TRUE(client.WaitForMessage(WM_DDE_DATA, server, kWaitMs, &r));
    EXPECT_EQ(r.text, "");

    // ITEM3: nothing at all; other items and formats: negative.
    client.ClearLog();
    ASSERT_TRUE(client.Request(server, "ITEM3"));
    ASSERT_TRUE(client.Request(server, "COUNTS"));
    ASSERT_TRUE(client.Request(server, "DATA", CF_BITMAP));
    client.Settle(300);
    const std::vector<RawDdeClient::Received> log = client.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].message, static_cast<UINT>(WM_DDE_ACK));
    EXPECT_EQ(log[0].status, 0);
    EXPECT_EQ(log[0].item, "COUNTS");
    EXPECT_EQ(log[1].item, "DATA");
    EXPECT_EQ(log[1].status, 0);
}

TEST_F(DdeWindowTest, TerminationFromEitherSide)
{
    RawDdeClient client;
    HWND first = Connect(client);
    HWND second = Connect(client);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // The client ends one: the server answers and its window goes.
    client.Terminate(first);
    EXPECT_TRUE(client.WaitForMessage(WM_DDE_TERMINATE, first, kWaitMs));
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(DdeFindConversation(first), -1);
    EXPECT_EQ(DdeFindConversation(second), 0);

    // The server ends the rest at shut-down and takes the client's answer.
    const ULONGLONG start = GetTickCount64();
    DdeTerminateAll();
    EXPECT_LT(GetTickCount64() - start, 2000u);
    EXPECT_TRUE(client.WaitForMessage(WM_DDE_TERMINATE, second, kWaitMs));
    client.Settle(200);
    EXPECT_FALSE(DdeAnyConversation());
    EXPECT_FALSE(IsWindow(second));
}

// A client that refuses a data block (a negative WM_DDE_ACK) is told about on the main window;
// a positive one passes quietly.
TEST_F(DdeWindowTest, ARefusedDataBlockIsShown)
{
    RawDdeClient client;
    HWND server = Connect(client);
    ASSERT_NE(server, nullptr);
    for (UINT status : {0x8000u, 0u}) {
        const ATOM item = GlobalAddAtomA("DATA");
        SendMessageA(server, WM_DDE_ACK, reinterpret_cast<WPARAM>(client.Window()),
                     PackDDElParam(WM_DDE_ACK, status, item));
        EXPECT_EQ(GlobalFindAtomA("DATA"), 0) << status; // the item's atom is deleted
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{"DDE send data failed"}));
}
