/*
 * Puts a server with one module in place before each command test and takes it down afterwards.
 * SetUp clears the state, installs the fake library, then creates the sections and lays out the
 * modules. Run keeps the reply for the test to check, and the lookup functions search the doubles'
 * shared log.
 */
#include "CommandFixture.h"

#include <algorithm>

#include "DataLib.h"
#include "Dialogs.h"
#include "Doubles.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "ProiLib.h"
#include "ServerState.h"
#include "Settings.h"
#include "Shell.h"
#include "SpectrumMemory.h"

void CommandTest::SetUp()
{
    ResetServerState();
    rovud = &InstallFakeRovud();
    gRovud.StoreStatusData = [](const StatusData*, int s) {
        Log("StoreStatusData", s);
        return 1;
    };
    // A failure here returns from SetUp, so SetModules runs only once the sections exist.
    ASSERT_EQ(CreateSharedSections(), 1);
    SetModules(1);
}

void CommandTest::TearDown()
{
    UnbindLoggingModules();
    ReleaseSections();
    RemoveFakeRovud();
    ResetServerState();
}

void CommandTest::SetModules(int devices)
{
    ResetServer(devices, true); // the fixed sections of SetUp stay
    gDef.nused = gDef.nbase;
    gDef.sysdef = 0;
}

int CommandTest::Run(const std::string& line, int index, size_t size)
{
    // The extra zero byte makes reply an empty string at size 0, when ExecCmd gets a null buffer.
    std::vector<char> buffer(size + 1, '\0');
    const int r = ExecCmd(line.c_str(), index, size ? buffer.data() : nullptr, size);
    reply = buffer.data();
    return r;
}

const std::vector<std::string>& Calls()
{
    return DoubleLog();
}

bool CallsInOrder(const std::vector<std::string>& expected)
{
    auto at = Calls().begin();
    for (const std::string& line : expected) {
        // Resumes after the previous match: expecting A, B against a log of B, A fails, as nothing
        // follows A.
        at = std::find(at, Calls().end(), line);
        if (at == Calls().end()) return false;
        ++at;
    }
    return true;
}

bool Called(const std::string& line)
{
    return std::find(Calls().begin(), Calls().end(), line) != Calls().end();
}

namespace {

std::string IdLine(const char* name, uint32_t id, intptr_t lParam)
{
    // Numbers are written in decimal, so 0x10000 must be logged as 65536.
    return std::string(name) + " " + std::to_string(id) + " " + std::to_string(lParam);
}

} // namespace

std::string Posted(uint32_t id, intptr_t lParam) { return IdLine("PostMainCommand", id, lParam); }
std::string Sent(uint32_t id, intptr_t lParam) { return "SendMainCommand " + std::to_string(id) + " " + std::to_string(lParam); }
std::string ToFrame(uint32_t id, intptr_t lParam) { return IdLine("SendFrameCommand", id, lParam); }
std::string Broadcast(uint32_t code, intptr_t lParam) { return IdLine("PostStatusToAll", code, lParam); }
