// korv.exe driven over "LUMNEARCONTROL" as another program drives it: the command slot of
// "KORV_CM_0", the codes, the replies, and the simulated module's registers behind them.
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "FerroxSimControl.h"
#include "Messages.h"
#include "ServerTestKit.h"

namespace {

constexpr int kStartMs = 20000;
constexpr int kEndMs = 30000;

// The simulation's log of register writes: (module, register, value).
std::vector<std::vector<int>> RegisterWrites(const std::string& control)
{
    std::vector<std::vector<int>> writes;
    HANDLE map = OpenFileMappingA(FILE_MAP_READ, FALSE, control.c_str());
    if (!map) return writes;
    auto* block = static_cast<const FerroxControlBlock*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0));
    if (block && block->Magic == kFerroxControlMagic) {
        const uint32_t n = block->WriteLogNext;
        for (uint32_t i = n > kFerroxWriteLogSize ? n - kFerroxWriteLogSize : 0; i < n; ++i) {
            const FerroxWriteLogEntry& e = block->WriteLog[i % kFerroxWriteLogSize];
            writes.push_back({e.Module, e.Reg, e.Value});
        }
    }
    if (block) UnmapViewOfFile(block);
    CloseHandle(map);
    return writes;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// "exit" over the slot: the server answers, then ends cleanly.
void ExitOverTheSlot(ServerProcess& server, NearControlClient& client)
{
    EXPECT_EQ(client.Run("exit").reply, "OK");
    DWORD code = 1;
    ASSERT_TRUE(server.WaitExit(kEndMs, &code));
    EXPECT_EQ(code, 0u);
    const auto log = server.RovudLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "unload");
}

} // namespace

TEST(NearControlProgram, SettingsLinesKeywordsAndEveryCode)
{
    // Two modules: spectrum 1 is module B's first input, whose range is its own.
    ServerRun run;
    run.ini = "devices=2\n";
    run.simulation = "devices=2\n";
    ServerProcess server(run);
    HWND window = server.WaitForStartup(kStartMs);
    ASSERT_NE(window, nullptr);
    NearControlClient client(window);
    ASSERT_TRUE(client.WaitForSection(kStartMs));

    // A settings line for spectrum 1, applied and published; "OK" only with lParam 1.
    NearControlClient::Answer a = client.Run("range=1024", 1124, 1);
    ASSERT_TRUE(a.answered);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.reply, "OK");
    EXPECT_TRUE(Contains(server.RovudLog(), "StoreSettingData 1 range=1024"));
    a = client.Run("roimin=3", 1124, 0);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.reply, "");

    // Keywords and their replies.
    EXPECT_EQ(client.Run("Sversion").reply, "1.235");
    EXPECT_TRUE(std::regex_match(client.Run("Fversion").reply, std::regex("[0-9a-f]+\\.[0-9a-f]{2}")));
    a = client.Run("start", 1123, 0);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.reply, "OK");
    a = client.Run("no such command");
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.reply, "");
    EXPECT_EQ(client.Run("sendconf 3").reply, "module not found");

    // Codes the handler does not know, and 777 with an empty line, leave the reply area alone.
    ASSERT_TRUE(client.WriteReply("keep"));
    for (UINT code : {0u, 999u, 1127u, 1140u}) {
        a = client.Send(code, 1);
        EXPECT_TRUE(a.answered) << code;
        EXPECT_EQ(a.result, 0) << code;
        EXPECT_EQ(a.reply, "keep") << code;
    }
    a = client.Run("", 777);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.reply, "keep");

    // 1139: the third named ROI of spectrum 2.
    for (const char* roi : {"roi=10 20 ;alpha", "roi=30 40 ;beta", "roi=50 60 ;gamma"}) client.Run(roi, 1125);
    EXPECT_EQ(client.Run("gamma", 1139).result, 2 | (3 << 16));
    EXPECT_EQ(client.Run("nobody", 1139).result, 0);
    EXPECT_TRUE(client.Send(1137, 0x00FF).answered);

    // References of no spectrum, or of one not in use, give 0.
    for (LPARAM bad : {LPARAM((1 << 16) | 64), LPARAM((1 << 16) | 0xFFFF), LPARAM(2), LPARAM(-1),
                       LPARAM((6500LL << 16) | 1), LPARAM((1 << 16) | 40)}) {
        EXPECT_EQ(client.Send(1141, bad).result, 0) << bad;
        EXPECT_EQ(client.Send(1301, bad).result, 0) << bad;
    }
    ExitOverTheSlot(server, client);
}

TEST(NearControlProgram, RegisterWritesReachTheSimulatedModuleAndReadsComeBack)
{
    ServerProcess server;
    HWND window = server.WaitForStartup(kStartMs);
    ASSERT_NE(window, nullptr);
    NearControlClient client(window);
    ASSERT_TRUE(client.WaitForSection(kStartMs));

    EXPECT_EQ(client.Run("w 39 5").reply, "ok\n");
    const auto writes = RegisterWrites(server.ControlBlock());
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), (std::vector<int>{0, 0x39, 5}));
    EXPECT_EQ(client.Run("r 39").reply, "0005\n");
    const std::string group = client.Run("rx 3").reply;
    ASSERT_EQ(group.size(), 16u * 5);
    EXPECT_EQ(group.substr(9 * 5, 5), "0005\n");
    EXPECT_EQ(client.Run("w 70 1").reply, "invalid parameter");
    EXPECT_EQ(RegisterWrites(server.ControlBlock()).size(), writes.size());
    ExitOverTheSlot(server, client);
}

// The slot is another process's: 80 bytes without a terminator are taken as 79 characters.
TEST(NearControlProgram, AnUnterminatedCommandLineIsCutAt79Characters)
{
    ServerProcess server;
    HWND window = server.WaitForStartup(kStartMs);
    ASSERT_NE(window, nullptr);
    InfoWatcher watcher(server.Pid(), InfoWatcher::Press::Ok);
    NearControlClient client(window);
    ASSERT_TRUE(client.WaitForSection(kStartMs));
    ASSERT_TRUE(client.WriteSlot("waitinfo 5000 " + std::string(66, 'a'), std::string(80, 'b')));
    const NearControlClient::Answer a = client.Send(777, 1, 20000);
    ASSERT_TRUE(a.answered);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.reply, "OK");
    EXPECT_EQ(watcher.Texts(), (std::vector<std::string>{std::string(65, 'a')}));
    ExitOverTheSlot(server, client);
}
