// The DDE server's Win32 side: the conversation windows, atoms, global memory and the packed
// lParams of 64-bit Windows. The table, the deferred acknowledgements and the texts are
// Dde.cpp's.
#include <windows.h>
#include <dde.h>

#include <cstddef>
#include <cstring>

#include "DataLib.h"
#include "Dde.h"
#include "Operations.h"
#include "Notify.h"
#include "Settings.h"
#include "Shell.h"
#include "ShellWin.h"
#include "SpectrumMemory.h"

namespace {

constexpr char kServiceName[] = "KORV";
constexpr char kTopicName[] = "KORV-";
constexpr char kDdeClass[] = "KORVDDEServer";
// Characters read of the names in atoms: service, topic, item.
constexpr int kServiceChars = 7;
constexpr int kTopicChars = 49;
constexpr int kItemChars = 19;
// Characters of an executed command; the rest of a longer string is not run.
constexpr size_t kExecuteChars = 100;
constexpr uint16_t kAckPositive = 0x8000;
// fResponse (bit 12) and fRelease (bit 13): the client frees the block and sends no
// acknowledgement (fAckReq, bit 15, clear).
constexpr uint16_t kDataFlags = (1u << 12) | (1u << 13);
constexpr DWORD kTerminateDeadlineMs = 20000;
constexpr UINT kCmdRunDatText = 1123;
constexpr int kItemData = 1, kItemRange = 2, kItemNone = 3;

HWND Main()
{
    return static_cast<HWND>(gShell.MainWindow);
}

HWND AsWindow(void* w)
{
    return static_cast<HWND>(w);
}

// The name of an atom, at most `chars` characters (empty for atom 0 or an unknown atom).
void AtomName(ATOM atom, char* name, int chars)
{
    name[0] = '\0';
    if (atom != 0 && GlobalGetAtomNameA(atom, name, chars + 1) == 0) name[0] = '\0';
}

// The head of every block the server sends: a 16-bit flags word and the 16-bit format.
struct DataHead {
    uint16_t flags;
    int16_t format;
};
static_assert(sizeof(DataHead) == 4, "the DDEDATA head: flags word and cfFormat");
static_assert(offsetof(DDEDATA, Value) == sizeof(DataHead), "the text follows the head");

// Allocates a block of the head and `textBytes`; the text is written by `fill`, which returns
// false when the block is to be dropped. The block, or null.
template <typename Fill>
HGLOBAL MakeDataBlock(size_t textBytes, Fill fill)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(DataHead) + textBytes);
    if (!block) return nullptr;
    auto* head = static_cast<DataHead*>(GlobalLock(block));
    if (!head) {
        GlobalFree(block);
        return nullptr;
    }
    head->flags = kDataFlags;
    head->format = CF_TEXT;
    fill(reinterpret_cast<char*>(head + 1));
    GlobalUnlock(block);
    return block;
}

// WM_DDE_DATA of the block under a new atom of the item's name; a failed post frees both.
void PostData(HWND server, HWND client, HGLOBAL block, const char* item)
{
    const ATOM atom = GlobalAddAtomA(item);
    const LPARAM packed = PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(block), atom);
    if (PostMessageA(client, WM_DDE_DATA, reinterpret_cast<WPARAM>(server), packed)) return;
    FreeDDElParam(WM_DDE_DATA, packed);
    GlobalFree(block);
    if (atom) GlobalDeleteAtom(atom);
}

int RemoteSpectrum()
{
    const int s = gShell.CurrentSelection;
    return IsSpectrum(s) ? s : 0;
}

void SendRange(HWND server, HWND client, const char* item)
{
    char text[16];
    const int n = wsprintfA(text, "%d", static_cast<int>(gSetting[RemoteSpectrum()].range));
    HGLOBAL block = MakeDataBlock(static_cast<size_t>(n) + 3, [&](char* out) {
        std::memcpy(out, text, static_cast<size_t>(n));
        std::memcpy(out + n, "\r\n", 3);
    });
    if (block) PostData(server, client, block, item);
}

void SendCounts(HWND server, HWND client, const char* item)
{
    // The block holds the lines that the mapped section has: a control file may have changed
    // "range=" and let messages run before its re-layout.
    const int s = RemoteSpectrum();
    const uint32_t* counts = SpecCounts(s);
    const size_t lines = DdeDataLines(gSetting[s].range, gSections.MappedChannels[s], counts);
    HGLOBAL block = MakeDataBlock(DdeDataTextBytes(lines), [&](char* out) { BuildDdeDataText(counts, lines, out); });
    if (!block) {
        MainWindowToFront();
        ServerMessageBox("Cannot allocate memory for DDE send data", MB_ICONEXCLAMATION);
        return;
    }
    PostData(server, client, block, item);
}

void DdeExecute(HWND server, HWND client, LPARAM lParam)
{
    // The command memory is the lParam itself (WM_DDE_EXECUTE is never packed).
    const auto command = reinterpret_cast<HGLOBAL>(lParam);
    const char* text = command ? static_cast<const char*>(GlobalLock(command)) : nullptr;
    if (!text) {
        if (!DdePostAck(server, client, false, reinterpret_cast<uintptr_t>(command)))
            DdeFreeCommand(reinterpret_cast<uintptr_t>(command));
        return;
    }
    // The client's block need not hold a terminator: the copy stays within its size.
    size_t limit = GlobalSize(command);
    if (limit > kExecuteChars) limit = kExecuteChars;
    const size_t n = strnlen(text, limit);
    std::memcpy(gDat.cmdtext, text, n);
    gDat.cmdtext[n] = '\0';
    GlobalUnlock(command);

    SendMainCommand(kCmdRunDatText, 0);

    const auto handle = reinterpret_cast<uintptr_t>(command);
    // A control file that waits for a run answers the execute when it ends.
    if (gShell.SuspendedCmdFile.state != 0 && DdeDeferAck(server, client, handle)) return;
    // A client that vanished cannot free its command memory.
    if (!DdePostAck(server, client, true, handle)) DdeFreeCommand(handle);
}

void DdeRequest(HWND server, HWND client, LPARAM lParam)
{
    const auto format = static_cast<int16_t>(LOWORD(lParam));
    const auto atom = static_cast<ATOM>(HIWORD(lParam));
    char item[kItemChars + 1];
    AtomName(atom, item, kItemChars);
    const int number = DdeItemNumber(item);
    if (number == 0 || format != CF_TEXT) {
        const LPARAM packed = PackDDElParam(WM_DDE_ACK, 0, atom);
        if (!PostMessageA(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(server), packed)) {
            FreeDDElParam(WM_DDE_ACK, packed);
            if (atom) GlobalDeleteAtom(atom);
        }
        return;
    }
    if (number == kItemData) SendCounts(server, client, item);
    else if (number == kItemRange) SendRange(server, client, item);
    static_assert(kItemNone == 3, "ITEM3 is answered with nothing");
    if (atom) GlobalDeleteAtom(atom);
}

void DdeOnAck(LPARAM lParam)
{
    UINT_PTR status = 0, item = 0;
    UnpackDDElParam(WM_DDE_ACK, lParam, &status, &item);
    FreeDDElParam(WM_DDE_ACK, lParam);
    if ((status & kAckPositive) == 0) {
        MainWindowToFront();
        ServerMessageBox("DDE send data failed", MB_ICONEXCLAMATION);
    }
    if (item != 0) GlobalDeleteAtom(static_cast<ATOM>(item));
}

void DdeOnTerminate(HWND server, HWND client)
{
    if (!DdeIsTerminating(server)) PostMessageA(client, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(server), 0);
    DdeRemoveConversation(server);
    DestroyWindow(server);
}

} // namespace

bool DdePostAck(void* server, void* client, bool positive, uintptr_t command)
{
    const LPARAM packed = PackDDElParam(WM_DDE_ACK, positive ? kAckPositive : 0, command);
    if (PostMessageA(AsWindow(client), WM_DDE_ACK, reinterpret_cast<WPARAM>(server), packed)) return true;
    FreeDDElParam(WM_DDE_ACK, packed);
    return false;
}

void DdeFreeCommand(uintptr_t command)
{
    if (command) GlobalFree(reinterpret_cast<HGLOBAL>(command));
}

void DdeInitiate(void* client, intptr_t lParam)
{
    HWND server = CreateWindowExA(0, kDdeClass, kDdeClass, WS_CHILD, 0, 0, 0, 0, Main(), nullptr,
                                  static_cast<HINSTANCE>(gShell.ServerInstance), nullptr);
    if (!server) return;
    // Atom 0 is a wildcard; an atom whose name cannot be read matches nothing.
    char name[kTopicChars + 1];
    AtomName(LOWORD(lParam), name, kServiceChars);
    const bool service = LOWORD(lParam) == 0 || DdeServiceMatches(name);
    AtomName(HIWORD(lParam), name, kTopicChars);
    const bool topic = HIWORD(lParam) == 0 || DdeTopicMatches(name);
    if (!service || !topic || !DdeAddConversation(server, client)) {
        DestroyWindow(server);
        return;
    }
    const ATOM application = GlobalAddAtomA(kServiceName);
    const ATOM topicAtom = GlobalAddAtomA(kTopicName);
    // The answer to an initiate is never packed.
    SendMessageA(AsWindow(client), WM_DDE_ACK, reinterpret_cast<WPARAM>(server), MAKELPARAM(application, topicAtom));
}

LRESULT CALLBACK DdeServerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto client = reinterpret_cast<HWND>(wParam);
    switch (message) {
    case WM_DDE_EXECUTE:
        // An operation: one that arrives inside another's message loop runs after it. A
        // conversation that ended meanwhile gets no answer; its command memory is freed.
        RunOrQueueOperation([window, client, lParam] {
            if (IsWindow(window)) DdeExecute(window, client, lParam);
            else DdeFreeCommand(static_cast<uintptr_t>(lParam));
        });
        return 0;
    case WM_DDE_REQUEST:
        DdeRequest(window, client, lParam);
        return 0;
    case WM_DDE_ACK:
        DdeOnAck(lParam);
        return 0;
    case WM_DDE_TERMINATE:
        DdeOnTerminate(window, client);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void DdeTerminateAll()
{
    for (void* server = DdeNextConversation(nullptr); server; server = DdeNextConversation(server)) {
        DdeSetTerminating(server);
        PostMessageA(AsWindow(DdeGetClient(server)), WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(server), 0);
    }
    const DWORD deadline = GetTickCount() + kTerminateDeadlineMs;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_DDE_INITIATE, WM_DDE_EXECUTE, PM_REMOVE)) {
        DispatchMessageA(&msg);
        if (msg.message == WM_DDE_TERMINATE && !DdeAnyConversation()) break;
        if (static_cast<LONG>(GetTickCount() - deadline) > 0) break;
    }
}
