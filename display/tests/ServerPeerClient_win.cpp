/*
 * Starts the server peer as a child process and talks to it over two paths: directives go out as
 * WM_COPYDATA and return a number, while all text comes back through a log file that is read in
 * full each time. The constructor waits for that log to say "ready" before it looks up the window
 * that Send and the destructor use.
 */
#include "ServerPeer.h"

#include <cstdio>
#include <fstream>

#include "DisplayTestSupport.h"
#include "Messages.h"

namespace vorlix_test {

ServerPeer::ServerPeer(const std::string& scenario, const std::string& device)
{
    WriteFile("peerA.set", scenario);
    log_ = "peer.log";
    DeleteFileA(log_.c_str());
    if (!process_.Start(rovud_test::ProgramFolder() + "\\vorlix_server_peer.exe", "peerA.set " + log_ + " " + device)) return;
    PumpUntil(
        [&] {
            // A logged failure or the end of the process also stops the wait, so a peer that dies
            // early doesn't cost the full 30 seconds.
            const std::vector<std::string> log = Log();
            for (const std::string& line : log)
                if (line == "ready" || line.rfind("failed", 0) == 0) return true;
            return WaitForSingleObject(process_.Handle(), 0) == WAIT_OBJECT_0;
        },
        30000);
    for (const std::string& line : Log()) ready = ready || line == "ready";
    if (ready) window = FindWindowA(kServerClass, nullptr);
    ready = ready && window;
}

ServerPeer::~ServerPeer()
{
    if (window && IsWindow(window)) PostMessageA(window, WM_CLOSE, 0, 0);
    process_.WaitPumping(10000);
}

LRESULT ServerPeer::Send(const std::string& directive)
{
    COPYDATASTRUCT data{};
    // The size includes the terminating null, so the peer receives a complete C string.
    data.cbData = static_cast<DWORD>(directive.size() + 1);
    data.lpData = const_cast<char*>(directive.c_str());
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 30000, &answer))
        return -2;
    return static_cast<LRESULT>(answer);
}

void ServerPeer::WriteFile(const std::string& name, const std::string& text)
{
    std::ofstream f(name, std::ios::binary);
    f << text;
}

std::vector<std::string> ServerPeer::Log() const
{
    std::ifstream f(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
}

std::string ServerPeer::Rois(int s, bool sums)
{
    const std::string head = "rois " + std::to_string(s) + " ";
    Send("rois " + std::to_string(s));
    const std::vector<std::string> log = Log();
    // Searched from the end, since earlier answers for the same spectrum stay in the log.
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->rfind(head, 0) == 0) return sums ? *it : it->substr(0, it->find(" sums"));
    return {};
}

std::vector<std::string> ServerPeer::Commands() const
{
    std::vector<std::string> out;
    for (const std::string& line : Log())
        if (line.rfind("command ", 0) == 0) out.push_back(line);
    return out;
}

} // namespace vorlix_test
