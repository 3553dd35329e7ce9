// What the stand-in takes from the caller's RemoteLinkSettings record when it opens the port.
// Standard C++: the Win32 side turns it into a DCB.
#pragma once

#include <cstdint>

#include "LineAssembly.h"
#include "RemoteLink.h"

namespace portex {

struct PortSettings {
    int port = 0;        // 0 = COM1 .. 3 = COM4
    uint32_t baud = 0;
    int databits = 8;    // 7 or 8
    int stopbits = 0;    // the DCB's code: 0 one, 1 one and a half, 2 two
    int parity = 0;      // the DCB's code: 0 none, 1 odd, 2 even, 3 mark, 4 space
    Echo echo = Echo::None;
    void* window = nullptr;
    RemoteLineSlot* commandslot = nullptr; // the server's own buffers of the link
};

// Takes the record apart; false when it is refused: remote control off, a port outside 0 to 3,
// data bits other than 7 and 8, an unknown stop-bit code or parity letter (either case), no
// window or no command slot.
bool ReadPortSettings(const RemoteLinkSettings& record, PortSettings& out);

// How long a line may take in the server before the peer is told it is not answering:
// a decimal count of milliseconds (1 to 86400000), else the default.
inline constexpr uint32_t kDefaultAnswerLimitMs = 600000;
uint32_t AnswerLimitMs(const char* text);

} // namespace portex
