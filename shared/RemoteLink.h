// The serial remote-link setting, handed by address to the serial-port library PORTEX.DLL.
#pragma once

#include <cstddef>
#include <cstdint>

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
    char* commandslot;  // command-line slot of spectrum 0's texts
};
static_assert(sizeof(RemoteLinkSettings) == 48);
static_assert(offsetof(RemoteLinkSettings, window) == 32);
static_assert(offsetof(RemoteLinkSettings, commandslot) == 40);
