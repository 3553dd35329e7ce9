// The serial remote-link setting, handed by address to the serial-port library PORTEX.DLL, and
// the library's three functions as the server binds them by name.
#pragma once

#include <cstddef>
#include <cstdint>

// The serial link's own command and reply buffers, owned by the server: the library copies a
// received line (at most 79 characters, terminated) into `line`, sends the server's window
// kRemoteLineMessage from the window's own thread, and takes the answer from `reply`. Nothing
// of another program's "LUMNEARCONTROL" exchange is in them.
struct RemoteLineSlot {
    char line[80];
    char reply[15360];
};
static_assert(sizeof(RemoteLineSlot) == 15440);
static_assert(offsetof(RemoteLineSlot, reply) == 80);

struct RemoteLinkSettings {
    int32_t use;        // 1 remote control on
    int32_t port;       // 0 = COM1 .. 3 = COM4
    uint32_t baud;
    int32_t databits;   // 7 or 8
    int32_t stopbits;   // 1 one, 2 two, 3 one and a half
    int32_t parity;     // 'n', 'o', 'e', 'm' or 's'
    int32_t echo;       // bit 0 echo each line, bit 1 echo each character
    int32_t reserved;
    void* window;       // the server's main window
    RemoteLineSlot* commandslot; // the link's own command and reply buffers
};
static_assert(sizeof(RemoteLinkSettings) == 48);
static_assert(offsetof(RemoteLinkSettings, port) == 4);
static_assert(offsetof(RemoteLinkSettings, baud) == 8);
static_assert(offsetof(RemoteLinkSettings, databits) == 12);
static_assert(offsetof(RemoteLinkSettings, stopbits) == 16);
static_assert(offsetof(RemoteLinkSettings, parity) == 20);
static_assert(offsetof(RemoteLinkSettings, echo) == 24);
static_assert(offsetof(RemoteLinkSettings, window) == 32);
static_assert(offsetof(RemoteLinkSettings, commandslot) == 40);

// Echo bits of `RemoteLinkSettings::echo`.
inline constexpr int32_t kEchoLine = 1;
inline constexpr int32_t kEchoCharacter = 2;

// PORTEX.DLL's functions.
// PortexSetCom: opens the port the record names; the port handle, kPortClosed on failure.
using PortexSetComFn = uint32_t (*)(RemoteLinkSettings* settings);
// WriteToComm: sends a zero-terminated text over the link; 1 when all of it went out.
using WriteToCommFn = int (*)(const char* text);
// CloseCommunication(0): closes the port; 1 when one was open.
using CloseCommunicationFn = int (*)(int reserved);
inline constexpr uint32_t kPortClosed = 0xFFFFFFFFu;
