/*
 * Runs a DDE client window on a thread of its own: the window procedure unpacks what servers send,
 * frees it and appends an entry to log_. The calling thread sends or posts with window_ as the
 * sender, then waits on that log, which lock_ guards. Executed commands stand in gCommands until
 * acknowledged, which tells a returned block from an item's atom. While Initiate runs,
 * acknowledgements are read in another form, so no execute or request should be awaiting its
 * answer then.
 */
#include "DdeClient.h"

#include <dde.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

constexpr char kClientClass[] = "KorvTestDdeClient";
constexpr uint16_t kReleaseBit = 1u << 13;

struct DataHead {
    uint16_t flags;
    int16_t format;
};

std::mutex gCommandsLock;
std::vector<HGLOBAL> gCommands; // executes sent and not yet acknowledged

// True hands the block to the caller, who has to free it; the entry is gone, so it is freed once.
// False means no command of ours, which WndProc takes as an atom.
bool TakeCommand(UINT_PTR handle)
{
    std::lock_guard<std::mutex> guard(gCommandsLock);
    auto it = std::find(gCommands.begin(), gCommands.end(), reinterpret_cast<HGLOBAL>(handle));
    if (it == gCommands.end()) return false;
    gCommands.erase(it);
    return true;
}

} // namespace

std::string GlobalAtomText(ATOM atom)
{
    char name[256] = {};
    if (atom == 0 || GlobalGetAtomNameA(atom, name, sizeof name) == 0) return "";
    return name;
}

RawDdeClient::RawDdeClient()
{
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, ready] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = WndProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClientClass;
        RegisterClassA(&wc);
        // Created on this thread because a window's messages go to the thread that made it, and
        // the loop below must get them. The object pointer reaches WndProc with WM_NCCREATE.
        window_ = CreateWindowExA(0, kClientClass, kClientClass, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                  wc.hInstance, this);
        SetEvent(ready);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    });
    // Holds the constructor back until window_ is set, since the other methods pass it as the
    // sender.
    WaitForSingleObject(ready, 10000);
    CloseHandle(ready);
}

RawDdeClient::~RawDdeClient()
{
    // Posted, as a window can be destroyed by its own thread alone: WM_CLOSE leads to WM_DESTROY,
    // whose quit message ends the loop and lets the join return.
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
    if (thread_.joinable()) thread_.join();
}

std::vector<HWND> RawDdeClient::Initiate(const char* service, const char* topic, HWND target)
{
    const ATOM app = service ? GlobalAddAtomA(service) : 0;
    const ATOM top = topic ? GlobalAddAtomA(topic) : 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        initiated_.clear();
        // Set before the send: servers answer while it is still under way, on the window's thread.
        initiating_ = true;
    }
    DWORD_PTR result = 0;
    SendMessageTimeoutA(target, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(window_), MAKELPARAM(app, top),
                        SMTO_ABORTIFHUNG, 5000, &result);
    if (app) GlobalDeleteAtom(app);
    if (top) GlobalDeleteAtom(top);
    std::lock_guard<std::mutex> guard(lock_);
    initiating_ = false;
    return initiated_;
}

bool RawDdeClient::Execute(HWND server, const std::string& command, size_t blockSize)
{
    // "roimin=45" without a block size takes 10 bytes, the last a zero; with size 8 the block
    // holds "roimin=4" and no terminator.
    const size_t size = blockSize ? blockSize : command.size() + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, size);
    if (!block) return false;
    char* text = static_cast<char*>(GlobalLock(block));
    std::memcpy(text, command.data(), std::min(size, command.size()));
    GlobalUnlock(block);
    {
        std::lock_guard<std::mutex> guard(gCommandsLock);
        // Listed before the post, because the acknowledgement may reach the window thread before
        // PostMessageA returns.
        gCommands.push_back(block);
    }
    if (PostMessageA(server, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(window_), reinterpret_cast<LPARAM>(block)))
        return true;
    TakeCommand(reinterpret_cast<UINT_PTR>(block));
    GlobalFree(block);
    return false;
}

bool RawDdeClient::Request(HWND server, const char* item, UINT format)
{
    const ATOM atom = GlobalAddAtomA(item);
    // A posted atom passes to the conversation and comes back with the answer, where WndProc
    // deletes it; after a failed post it is still ours.
    if (PostMessageA(server, WM_DDE_REQUEST, reinterpret_cast<WPARAM>(window_), MAKELPARAM(format, atom))) return true;
    GlobalDeleteAtom(atom);
    return false;
}

void RawDdeClient::Terminate(HWND server)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Noted before the post, so that WndProc takes the server's termination as the answer and
        // sends none back.
        terminatedByClient_.push_back(server);
    }
    PostMessageA(server, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(window_), 0);
}

std::vector<RawDdeClient::Received> RawDdeClient::Log()
{
    std::lock_guard<std::mutex> guard(lock_);
    return log_;
}

void RawDdeClient::ClearLog()
{
    std::lock_guard<std::mutex> guard(lock_);
    log_.clear();
}

// Searches the log from its oldest entry, so an earlier answer matches too unless ClearLog ran
// before. The match function runs with lock_ held and must not call methods that take it. A
// time-out of 0 still searches once.
bool RawDdeClient::WaitFor(const std::function<bool(const Received&)>& match, int timeoutMs, Received* found)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        for (const Received& r : log_)
            if (match(r)) {
                if (found) *found = r;
                return true;
            }
        // The server may run on this thread (in-process tests): its posts need this thread's
        // message loop, so wait in slices and pump between them.
        guard.unlock();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        guard.lock();
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Add wakes this early; a wake-up missed while unlocked costs about 10 ms before the next
        // search.
        changed_.wait_for(guard, std::chrono::milliseconds(10));
    }
}

bool RawDdeClient::WaitForMessage(UINT message, HWND server, int timeoutMs, Received* found)
{
    return WaitFor([&](const Received& r) { return r.message == message && (!server || r.server == server); },
                   timeoutMs, found);
}

void RawDdeClient::Settle(int ms)
{
    WaitFor([](const Received&) { return false; }, ms);
}

void RawDdeClient::Add(const Received& r)
{
    std::lock_guard<std::mutex> guard(lock_);
    log_.push_back(r);
    changed_.notify_all();
}

LRESULT CALLBACK RawDdeClient::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Still null for a message that comes before WM_NCCREATE; such a message goes on to
    // DefWindowProcA without touching it.
    auto* self = reinterpret_cast<RawDdeClient*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    Received r;
    r.message = message;
    r.server = reinterpret_cast<HWND>(wParam);
    switch (message) {
    case WM_DDE_ACK: {
        bool initiating;
        {
            std::lock_guard<std::mutex> guard(self->lock_);
            initiating = self->initiating_;
            if (initiating) self->initiated_.push_back(r.server);
        }
        if (initiating) {
            // The answer to an initiate is not packed; its atoms are the client's to delete.
            r.initiateAck = true;
            r.service = GlobalAtomText(LOWORD(lParam));
            r.topic = GlobalAtomText(HIWORD(lParam));
            if (LOWORD(lParam)) GlobalDeleteAtom(LOWORD(lParam));
            if (HIWORD(lParam)) GlobalDeleteAtom(HIWORD(lParam));
        } else {
            UINT_PTR lo = 0, hi = 0;
            UnpackDDElParam(WM_DDE_ACK, lParam, &lo, &hi);
            FreeDDElParam(WM_DDE_ACK, lParam);
            r.status = static_cast<uint16_t>(lo);
            // The second word is a block for an execute and an atom for a request; the list of
            // sent commands decides.
            if (TakeCommand(hi)) {
                r.commandReturned = true;
                GlobalFree(reinterpret_cast<HGLOBAL>(hi));
            } else {
                r.item = GlobalAtomText(static_cast<ATOM>(hi));
                if (hi) GlobalDeleteAtom(static_cast<ATOM>(hi));
            }
        }
        self->Add(r);
        return 0;
    }
    case WM_DDE_DATA: {
        UINT_PTR lo = 0, hi = 0;
        UnpackDDElParam(WM_DDE_DATA, lParam, &lo, &hi);
        FreeDDElParam(WM_DDE_DATA, lParam);
        const auto block = reinterpret_cast<HGLOBAL>(lo);
        if (const auto* head = block ? static_cast<const DataHead*>(GlobalLock(block)) : nullptr) {
            r.flags = head->flags;
            r.format = head->format;
            const size_t size = GlobalSize(block);
            const char* text = reinterpret_cast<const char*>(head + 1);
            // The text ends at its zero or with the block: 12 bytes leave at most 8 after the 4 of
            // the head, and 4 or fewer leave none.
            r.text.assign(text, strnlen(text, size > sizeof(DataHead) ? size - sizeof(DataHead) : 0));
            GlobalUnlock(block);
            if (r.flags & kReleaseBit) GlobalFree(block);
        }
        r.item = GlobalAtomText(static_cast<ATOM>(hi));
        if (hi) GlobalDeleteAtom(static_cast<ATOM>(hi));
        self->Add(r);
        return 0;
    }
    case WM_DDE_TERMINATE: {
        // A termination the server began is answered, as the protocol asks.
        bool answer;
        {
            std::lock_guard<std::mutex> guard(self->lock_);
            auto& mine = self->terminatedByClient_;
            auto it = std::find(mine.begin(), mine.end(), r.server);
            answer = it == mine.end();
            if (!answer) mine.erase(it);
        }
        if (answer && self->answerTerminate) PostMessageA(r.server, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(window), 0);
        // Logged after the answer is posted, so a test that sees the entry finds the answer
        // already on its way.
        self->Add(r);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
