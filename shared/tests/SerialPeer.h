// The peer at the far end of the serial line of tools/serial-pair.sh: COM2 of the Wine session,
// 9600 baud, 8 data bits, no parity, one stop bit, reads that wait at most 50 ms.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class SerialPeer {
public:
    SerialPeer()
    {
        port_ = CreateFileA("\\\\.\\COM2", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (port_ == INVALID_HANDLE_VALUE) return;
        DCB dcb = {};
        dcb.DCBlength = sizeof dcb;
        GetCommState(port_, &dcb);
        dcb.BaudRate = 9600;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fBinary = TRUE;
        dcb.fParity = FALSE;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fNull = FALSE;
        SetCommState(port_, &dcb);
        COMMTIMEOUTS t = {MAXDWORD, MAXDWORD, 50, 0, 2000};
        SetCommTimeouts(port_, &t);
    }
    ~SerialPeer()
    {
        if (port_ != INVALID_HANDLE_VALUE) CloseHandle(port_);
    }
    bool open() const { return port_ != INVALID_HANDLE_VALUE; }

    void Send(const std::string& bytes)
    {
        DWORD n = 0;
        WriteFile(port_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    }
    // What arrives until `want` bytes have come, or nothing more for `quietMs`.
    std::string Receive(size_t want, DWORD quietMs = 3000)
    {
        std::string got;
        DWORD last = GetTickCount();
        while (got.size() < want && GetTickCount() - last < quietMs) {
            char buf[256];
            DWORD n = 0;
            if (ReadFile(port_, buf, sizeof buf, &n, nullptr) && n > 0) {
                got.append(buf, n);
                last = GetTickCount();
            }
        }
        return got;
    }
    // Sends a line and returns exactly the bytes of the expected answer's length (plus whatever
    // else arrives within a short quiet time, so that an extra answer shows).
    std::string Exchange(const std::string& bytes, size_t want)
    {
        Send(bytes);
        std::string got = Receive(want);
        return got + Receive(SIZE_MAX, 300);
    }

private:
    HANDLE port_ = INVALID_HANDLE_VALUE;
};

