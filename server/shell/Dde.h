// The DDE server: service "KORV", topic "KORV-". Each conversation has a hidden window of
// class "KORVDDEServer"; a client executes control-language lines and requests the counts
// ("DATA") or the range ("RANGE") of the current remote spectrum as text. Windows and memory
// handles are passed as opaque values here; their Win32 side is Dde_win.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

// WM_DDE_INITIATE to the main window: `client` is the initiating window (HWND, wParam).
void DdeInitiate(void* client, intptr_t lParam);
// Ends every conversation (WM_DESTROY of the main window, before WM_QUIT).
void DdeTerminateAll();

// The table of conversations, in the order of their creation (user-interface thread only).
inline constexpr int kMaxDdeConversations = 10;
struct DdeConversation {
    void* server;      // the conversation's "KORVDDEServer" window
    void* client;      // the client's window
    bool terminating;  // the server posted WM_DDE_TERMINATE first
};
// 1 added; 0 the table is full or the server window is in it already.
int DdeAddConversation(void* server, void* client);
// Removes it (the later ones move down); a window not in the table changes nothing.
void DdeRemoveConversation(void* server);
// Its place in the table, or -1.
int DdeFindConversation(void* server);
void* DdeGetClient(void* server);
// The server window of the first conversation (server null) or of the one after `server`;
// null at the end.
void* DdeNextConversation(void* server);
bool DdeAnyConversation();
void DdeSetTerminating(void* server);
bool DdeIsTerminating(void* server);
// Empties the table and forgets the deferred acknowledgements (tests).
void DdeResetTables();

// Executes that wait for a suspended control file: each gets exactly one acknowledgement, in
// the order they came. The list holds at most one per conversation that the protocol allows
// and a margin for clients that do not wait; a deferral beyond it is answered at once.
inline constexpr int kMaxDeferredAcks = 4 * kMaxDdeConversations;
struct DdeDeferredAck {
    void* server;
    void* client;
    uintptr_t command; // the WM_DDE_EXECUTE's command memory (HGLOBAL)
};
// Keeps the execute's acknowledgement until the control file ends; false when the list is
// full (the caller answers at once).
bool DdeDeferAck(void* server, void* client, uintptr_t command);
int DdeDeferredCount();
// Posts the kept acknowledgements, positive when the control file ended, negative when a
// user's Halt dropped it. One whose conversation has ended meanwhile, or whose post fails,
// has its command memory freed instead.
void DdeAnswerDeferredAcks(bool positive);

// The Win32 side of an acknowledgement (Dde_win.cpp; the tests record them): WM_DDE_ACK from
// `server` to `client` with status 0x8000 (positive) or 0 and the command memory, packed.
// False when the post failed (the packed lParam is then freed).
bool DdePostAck(void* server, void* client, bool positive, uintptr_t command);
// Frees the command memory of an execute that gets no acknowledgement.
void DdeFreeCommand(uintptr_t command);

// The "DATA" text: one line "%u\r\n" per channel, for min(range, mapped channels) channels;
// none when the spectrum has no counts view. DdeDataTextBytes is the size that the lines
// need at most, with the terminator; BuildDdeDataText writes them and returns the length.
size_t DdeDataLines(uint32_t range, uint64_t mappedChannels, const uint32_t* counts);
inline constexpr size_t kDdeDataLineChars = 12; // 10 digits, CR, LF
inline size_t DdeDataTextBytes(size_t lines) { return lines * kDdeDataLineChars + 1; }
size_t BuildDdeDataText(const uint32_t* counts, size_t lines, char* out);

// Items of a request, compared case-insensitively: 1 "DATA", 2 "RANGE", 3 "ITEM3", 0 other.
int DdeItemNumber(const char* name);
// Service and topic of an initiate (atom 0, a wildcard, is accepted before): "KORV" and
// "KORV-" in any case.
bool DdeServiceMatches(const char* name);
bool DdeTopicMatches(const char* name);
