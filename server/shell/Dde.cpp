// The DDE server's plain state and texts: the table of conversations, the acknowledgements
// that wait for a control file, and the "DATA" text. Every DDE message arrives on the
// user-interface thread, also inside the modal loops that commands open, so each handler
// finds the table as it is at that moment.
#include "Dde.h"

#include <cctype>
#include <cstring>

namespace {

// Entries 0 to gConversationCount - 1 are in use, without gaps; the server window is the key, and
// no two entries share it.
DdeConversation gConversations[kMaxDdeConversations];
int gConversationCount;

DdeDeferredAck gDeferred[kMaxDeferredAcks];
int gDeferredCount;

bool EqualNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    // Equal only when both texts end together: "DAT" against "DATA" stops with a terminator
    // against 'A' and fails.
    return *a == *b;
}

// Decimal digits of `v` at `out`, no terminator; the count written.
size_t PutUnsigned(uint32_t v, char* out)
{
    char digits[10];
    size_t n = 0;
    // Runs at least once, so 0 still gives a digit. Digits come lowest first: 120 is stored as 0,
    // 2, 1 and then reversed. Ten places hold the largest value, 4294967295.
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    return n;
}

} // namespace

int DdeAddConversation(void* server, void* client)
{
    if (gConversationCount >= kMaxDdeConversations || DdeFindConversation(server) >= 0) return 0;
    gConversations[gConversationCount++] = DdeConversation{server, client, false};
    return 1;
}

void DdeRemoveConversation(void* server)
{
    const int at = DdeFindConversation(server);
    if (at < 0) return;
    // Moving the later entries down, rather than filling the gap with the last one, keeps the
    // creation order that DdeNextConversation walks.
    for (int i = at + 1; i < gConversationCount; ++i) gConversations[i - 1] = gConversations[i];
    gConversations[--gConversationCount] = DdeConversation{};
}

int DdeFindConversation(void* server)
{
    for (int i = 0; i < gConversationCount; ++i)
        if (gConversations[i].server == server) return i;
    return -1;
}

void* DdeGetClient(void* server)
{
    const int at = DdeFindConversation(server);
    return at < 0 ? nullptr : gConversations[at].client;
}

// The place is looked up anew at each call, so a walk that removes entries must fetch the next
// window before removing the current one: a removed window gives null and ends the walk.
void* DdeNextConversation(void* server)
{
    if (!server) return gConversationCount > 0 ? gConversations[0].server : nullptr;
    const int at = DdeFindConversation(server);
    return at < 0 || at + 1 >= gConversationCount ? nullptr : gConversations[at + 1].server;
}

bool DdeAnyConversation()
{
    return gConversationCount > 0;
}

void DdeSetTerminating(void* server)
{
    const int at = DdeFindConversation(server);
    if (at >= 0) gConversations[at].terminating = true;
}

bool DdeIsTerminating(void* server)
{
    const int at = DdeFindConversation(server);
    return at >= 0 && gConversations[at].terminating;
}

void DdeResetTables()
{
    gConversationCount = 0;
    gDeferredCount = 0;
}

bool DdeDeferAck(void* server, void* client, uintptr_t command)
{
    if (gDeferredCount >= kMaxDeferredAcks) return false;
    gDeferred[gDeferredCount++] = DdeDeferredAck{server, client, command};
    return true;
}

int DdeDeferredCount()
{
    return gDeferredCount;
}

void DdeAnswerDeferredAcks(bool positive)
{
    // Taken out first: a post may let another execute in, which defers anew.
    DdeDeferredAck acks[kMaxDeferredAcks];
    const int count = gDeferredCount;
    std::memcpy(acks, gDeferred, sizeof(DdeDeferredAck) * static_cast<size_t>(count));
    gDeferredCount = 0;
    for (int i = 0; i < count; ++i) {
        const DdeDeferredAck& a = acks[i];
        const int at = DdeFindConversation(a.server);
        // The client is compared too, because a window handle can be reused by a later
        // conversation.
        const bool live = at >= 0 && gConversations[at].client == a.client && !gConversations[at].terminating;
        // A successful post hands the command memory on with the message; in the other cases it is
        // freed here, so each entry gives it up once.
        if (live && DdePostAck(a.server, a.client, positive, a.command)) continue;
        DdeFreeCommand(a.command);
    }
}

size_t DdeDataLines(uint32_t range, uint64_t mappedChannels, const uint32_t* counts)
{
    if (!counts) return 0;
    // The smaller of the two, compared in 64 bits: range 8192 with 4096 mapped channels gives 4096
    // lines, so reading stays within the view.
    return static_cast<size_t>(range < mappedChannels ? range : mappedChannels);
}

// The caller provides DdeDataTextBytes(lines) bytes, as nothing is checked here. Counts 0 and 57
// give "0\r\n57\r\n" and return 7, the terminator not counted; the buffer for them has 25.
size_t BuildDdeDataText(const uint32_t* counts, size_t lines, char* out)
{
    char* at = out;
    for (size_t c = 0; c < lines; ++c) {
        at += PutUnsigned(counts[c], at);
        *at++ = '\r';
        *at++ = '\n';
    }
    *at = '\0';
    return static_cast<size_t>(at - out);
}

int DdeItemNumber(const char* name)
{
    static const char* const kItems[] = {"DATA", "RANGE", "ITEM3"};
    // The number is the place in kItems plus one, which leaves 0 for an unknown name; reordering
    // the list would change the numbers.
    for (int i = 0; i < 3; ++i)
        if (EqualNoCase(name, kItems[i])) return i + 1;
    return 0;
}

bool DdeServiceMatches(const char* name)
{
    return EqualNoCase(name, "KORV");
}

bool DdeTopicMatches(const char* name)
{
    return EqualNoCase(name, "KORV-");
}
