// A raw DDE client for the tests: a window on a thread of its own that initiates with global
// atoms, executes command strings from GMEM_DDESHARE blocks, requests items and terminates,
// and records every acknowledgement, data block and termination it receives (freeing what the
// protocol gives it to free).
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RawDdeClient {
public:
    // What the client received.
    struct Received {
        UINT message = 0;       // WM_DDE_ACK, WM_DDE_DATA or WM_DDE_TERMINATE
        HWND server = nullptr;  // wParam
        bool initiateAck = false; // the unpacked answer to an initiate
        uint16_t status = 0;    // WM_DDE_ACK: the status word (0x8000 positive)
        std::string service;    // initiate answer: the names of its atoms
        std::string topic;
        std::string item;       // WM_DDE_DATA, negative request acknowledgement: the item's name
        uint16_t flags = 0;     // WM_DDE_DATA: the head's flags word and format
        int16_t format = 0;
        std::string text;       // WM_DDE_DATA: the text after the head
        bool commandReturned = false; // WM_DDE_ACK of an execute: its command memory came back
    };

    RawDdeClient();
    ~RawDdeClient();
    RawDdeClient(const RawDdeClient&) = delete;
    RawDdeClient& operator=(const RawDdeClient&) = delete;

    HWND Window() const { return window_; }
    // Whether a termination that the server begins is answered (the protocol's rule).
    bool answerTerminate = true;
    // WM_DDE_INITIATE sent to `target` (HWND_BROADCAST: every top-level window) with atoms of
    // the names (null: atom 0, a wildcard). The servers that answered.
    std::vector<HWND> Initiate(const char* service, const char* topic, HWND target = HWND_BROADCAST);
    // WM_DDE_EXECUTE of `command` in a block of `blockSize` bytes (0: the text and its
    // terminator); a longer block is zero-filled, a shorter one cut. False when the post failed.
    bool Execute(HWND server, const std::string& command, size_t blockSize = 0);
    // WM_DDE_REQUEST of an item in a format; false when the post failed.
    bool Request(HWND server, const char* item, UINT format = CF_TEXT);
    // WM_DDE_TERMINATE from the client.
    void Terminate(HWND server);

    std::vector<Received> Log();
    void ClearLog();
    // Waits until a received entry matches, within the time-out; the entry, or none.
    bool WaitFor(const std::function<bool(const Received&)>& match, int timeoutMs, Received* found = nullptr);
    bool WaitForMessage(UINT message, HWND server, int timeoutMs, Received* found = nullptr);
    // Lets the messages that have been posted to the client arrive.
    void Settle(int ms);

private:
    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Add(const Received& r);
    HWND window_ = nullptr;
    bool initiating_ = false;
    std::vector<HWND> initiated_;
    std::vector<HWND> terminatedByClient_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Received> log_;
    std::thread thread_;
};

// The names of atoms as the client reads them (empty for atom 0).
std::string GlobalAtomText(ATOM atom);
