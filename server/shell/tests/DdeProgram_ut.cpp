// korv.exe as a DDE server for other programs: the test kit's raw client (initiate by
// broadcast, execute, request, the server's termination at shut-down) and a client of the
// system's DDE management library; and the control file of a scripted run ("/run=").
#include <windows.h>
#include <dde.h>
#include <ddeml.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DdeClient.h"
#include "ServerTestKit.h"

namespace {

constexpr int kStartMs = 20000;
constexpr int kEndMs = 30000;
constexpr int kWaitMs = 10000;
constexpr uint16_t kPositive = 0x8000;

// Waits for an acknowledgement that brought a command block back, which sets it apart from the
// answers to initiates and requests. 0xFFFF means none came in time and differs from kPositive.
// The oldest match wins, so the log has to be cleared between two executes.
uint16_t ExecuteAck(RawDdeClient& client, HWND server)
{
    RawDdeClient::Received r;
    if (!client.WaitFor([&](const RawDdeClient::Received& x) { return x.message == WM_DDE_ACK && x.commandReturned; },
                        kWaitMs, &r))
        return 0xFFFF;
    return r.status;
}

// Clears the log first, so that data from an earlier request cannot match. Failures come back as
// texts in parentheses, which the comparison then prints. A refused request ends as "(no data)"
// after the whole of kWaitMs, as the wait looks for WM_DDE_DATA alone.
std::string Requested(RawDdeClient& client, HWND server, const char* item)
{
    client.ClearLog();
    if (!client.Request(server, item)) return "(not posted)";
    RawDdeClient::Received r;
    if (!client.WaitForMessage(WM_DDE_DATA, server, kWaitMs, &r)) return "(no data)";
    return r.text;
}

// DdeInitializeA requires a callback; a client that uses synchronous transactions has nothing to
// answer in it.
HDDEDATA CALLBACK DdemlCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    return nullptr;
}

} // namespace

TEST(DdeProgram, ARawClientExecutesRequestsAndIsToldAtShutDown)
{
    ServerProcess server;
    HWND window = server.WaitForWindow(kStartMs);
    ASSERT_NE(window, nullptr);

    RawDdeClient client;
    const std::vector<HWND> servers = client.Initiate("KORV", "KORV-");
    // The broadcast reaches every top-level window, so a second server running on the desktop
    // would fail here.
    ASSERT_EQ(servers.size(), 1u);
    const HWND conversation = servers[0];
    EXPECT_EQ(GetParent(conversation), window);
    EXPECT_TRUE(client.Initiate("KORV", "other").empty());

    ASSERT_TRUE(client.Execute(conversation, "range=128"));
    EXPECT_EQ(ExecuteAck(client, conversation), kPositive);
    EXPECT_EQ(Requested(client, conversation, "RANGE"), "128\r\n");
    std::string zeros;
    // 128 channels of three characters: 384 in all, the length set by the range command above.
    for (int c = 0; c < 128; ++c) zeros += "0\r\n";
    EXPECT_EQ(Requested(client, conversation, "DATA"), zeros);

    // "exit" is acknowledged, then the server ends the conversation on its way out.
    client.ClearLog();
    ASSERT_TRUE(client.Execute(conversation, "exit"));
    EXPECT_EQ(ExecuteAck(client, conversation), kPositive);
    EXPECT_TRUE(client.WaitForMessage(WM_DDE_TERMINATE, conversation, kEndMs));
    // Starts as a failure, so that a code left unset cannot pass for 0.
    DWORD code = 1;
    ASSERT_TRUE(server.WaitExit(kEndMs, &code));
    EXPECT_EQ(code, 0u);
}

TEST(DdeProgram, AClientOfTheDdeManagementLibrary)
{
    ServerProcess server;
    ASSERT_NE(server.WaitForWindow(kStartMs), nullptr);

    DWORD instance = 0;
    // The instance must be 0 on the first call, which fills it in.
    ASSERT_EQ(DdeInitializeA(&instance, DdemlCallback, APPCMD_CLIENTONLY, 0), static_cast<UINT>(DMLERR_NO_ERROR));
    HSZ service = DdeCreateStringHandleA(instance, "KORV", CP_WINANSI);
    HSZ topic = DdeCreateStringHandleA(instance, "KORV-", CP_WINANSI);
    HCONV conversation = DdeConnect(instance, service, topic, nullptr);
    ASSERT_NE(conversation, nullptr) << DdeGetLastError(instance);

    char command[] = "range=256";
    DWORD result = 0;
    // The size counts the terminator: 10 bytes for "range=256". An execute has neither item nor
    // format, hence the null and the 0.
    EXPECT_NE(DdeClientTransaction(reinterpret_cast<BYTE*>(command), sizeof command, conversation, nullptr, 0,
                                   XTYP_EXECUTE, 10000, &result),
              nullptr);
    HSZ item = DdeCreateStringHandleA(instance, "RANGE", CP_WINANSI);
    HDDEDATA data = DdeClientTransaction(nullptr, 0, conversation, item, CF_TEXT, XTYP_REQUEST, 10000, &result);
    ASSERT_NE(data, nullptr) << DdeGetLastError(instance);
    char text[32] = {};
    // At most 31 bytes are copied, so the last zero of the buffer ends the text.
    DdeGetData(data, reinterpret_cast<BYTE*>(text), sizeof text - 1, 0);
    EXPECT_STREQ(text, "256\r\n");
    DdeFreeDataHandle(data);

    // An unknown item: the request fails.
    HSZ other = DdeCreateStringHandleA(instance, "COUNTS", CP_WINANSI);
    EXPECT_EQ(DdeClientTransaction(nullptr, 0, conversation, other, CF_TEXT, XTYP_REQUEST, 5000, &result), nullptr);

    EXPECT_TRUE(DdeDisconnect(conversation));
    // The string handles belong to the instance, so they are freed before it is given up.
    for (HSZ h : {service, topic, item, other}) DdeFreeStringHandle(instance, h);
    DdeUninitialize(instance);
}

// "/run=": the file runs once the start-up has ended; its "exit" ends the server cleanly.
TEST(DdeProgram, TheControlFileOfAScriptedRunRunsAndEndsTheServer)
{
    ServerRun run;
    run.files = {{"script.ctl", "; a scripted run\nalert from the control file\nexit\n"}};
    run.arguments = "/run=script.ctl";
    ServerProcess server(run);
    DWORD code = 1;
    ASSERT_TRUE(server.WaitExit(kEndMs, &code));
    EXPECT_EQ(code, 0u);
    // The whole log is compared: the line that begins with a semicolon and the exit leave no entry
    // of their own.
    EXPECT_EQ(server.UiLog(), (std::vector<std::string>{"1|ALERT|from the control file"}));
}
