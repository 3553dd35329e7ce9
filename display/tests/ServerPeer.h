// The server peer (vorlix_server_peer.exe) seen from a test: started in the current folder with a
// scenario, driven by directives, its log read back. See ServerPeer_win.cpp for the directives.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "RovudTestSupport.h"

namespace vorlix_test {

class ServerPeer {
public:
    // Writes the scenario (the server's settings lines with ";@" directives) as module A's
    // settings file "peerA.set" into the current folder and starts the peer there ("peerB.set"
    // and so on, written before, are the other modules' files); `ready` once it has started.
    // `device` names the device family whose server the peer plays.
    explicit ServerPeer(const std::string& scenario, const std::string& device = "KORV");
    // Closes the peer's window and waits for its end (ended by force otherwise).
    ~ServerPeer();
    ServerPeer(const ServerPeer&) = delete;
    ServerPeer& operator=(const ServerPeer&) = delete;

    // Runs a directive in the peer; its answer (-1 not understood, -2 the peer did not answer).
    // Messages sent to this thread meanwhile (the display frame's in a test) are handled.
    LRESULT Send(const std::string& directive);
    // Writes a further settings file (for "load") into the current folder.
    static void WriteFile(const std::string& name, const std::string& text);
    std::vector<std::string> Log() const;
    // The WM_COMMANDs the peer received, as "command <id> <lParam>".
    std::vector<std::string> Commands() const;
    // Spectrum s's ROIs as the server reads them ("rois" directive): the line it logs, from
    // "rois <s>" up to the sums (with them when `sums`); empty when none came.
    std::string Rois(int s, bool sums = false);

    bool ready = false;
    HWND window = nullptr;

private:
    std::string log_;
    rovud_test::ChildProcess process_;
};

} // namespace vorlix_test
