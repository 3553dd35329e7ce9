#include "Operations.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <utility>
#include <vector>

namespace {

// A level of the gate: the base, and one per open pause, with the scope depth at which it
// opened. Each level works off the queue on its own, so a pause inside an operation that a lower
// level's drain runs lets others in too.
struct Level {
    int depth = 0;
    bool draining = false;
    std::function<bool()> over; // empty: the level drains until nothing waits
};

std::vector<Level> gLevels(1);
std::vector<ScopeKind> gScopes; // the open scopes, innermost last
// A waiting operation, and the request it answers (empty: one that never collapses).
struct Waiting {
    std::string key;
    std::function<void()> op;
};
std::deque<Waiting> gQueue;
std::deque<std::function<void()>> gRunEnds;
std::vector<std::string> gRefusals; // the refusals being shown, innermost last
size_t gCollapsed = 0;
size_t gCollapsedRequests = 0;
bool gCloseRequested = false;
bool gEnding = false;
bool gOwnCommand = false;
void (*gPauseEndWatch)(size_t) = nullptr;
void (*gBetween)() = nullptr;

int Depth() { return static_cast<int>(gScopes.size()); }

bool TakeNext(std::function<void()>& op)
{
    if (!gRunEnds.empty()) {
        op = std::move(gRunEnds.front());
        gRunEnds.pop_front();
        return true;
    }
    if (gEnding) gQueue.clear();
    if (gQueue.empty()) return false;
    op = std::move(gQueue.front().op);
    gQueue.pop_front();
    return true;
}

// Runs what waits, run-end operations first, then the others first come first, while the gate
// stays open. An operation that runs from here and queues others leaves them to this loop; one
// that opens a pause has them run on the pause's level.
void RunQueue()
{
    const size_t level = gLevels.size() - 1;
    if (gLevels[level].draining) return;
    gLevels[level].draining = true;
    std::function<void()> op;
    bool first = true;
    auto over = [level] { return level < gLevels.size() && gLevels[level].over && gLevels[level].over(); };
    while (!OperationGateClosed() && !over()) {
        // What was sent to the window meanwhile is answered before the next one; it may have
        // closed the gate or ended the pause.
        if (gQueue.empty() && gRunEnds.empty()) break;
        if (!first && gBetween) {
            gBetween();
            if (OperationGateClosed() || over()) break;
        }
        if (!TakeNext(op)) break;
        first = false;
        OperationScope scope(ScopeKind::Operation);
        op();
    }
    if (level < gLevels.size()) gLevels[level].draining = false;
    gOwnCommand = false;
}

} // namespace

bool OperationGateClosed() { return Depth() > gLevels.back().depth; }

bool RunOrQueueRequest(const std::string& key, std::function<void()> op)
{
    if (gEnding) return false;
    if (OperationGateClosed() || !gQueue.empty() || !gRunEnds.empty()) {
        if (!key.empty()) {
            const auto equal = std::find_if(gQueue.begin(), gQueue.end(), [&key](const Waiting& w) { return w.key == key; });
            if (equal != gQueue.end()) {
                gQueue.erase(equal);
                ++gCollapsedRequests;
            }
        }
        gQueue.push_back({key, std::move(op)});
        RunQueue();
        return false;
    }
    OperationScope scope(ScopeKind::Operation);
    op();
    return true;
}

bool RunOrQueueOperation(std::function<void()> op) { return RunOrQueueRequest({}, std::move(op)); }

OperationScope::OperationScope(ScopeKind kind) { gScopes.push_back(kind); }

OperationScope::~OperationScope()
{
    if (!gScopes.empty()) gScopes.pop_back();
    if (!OperationGateClosed()) RunQueue();
}

OperationPause::OperationPause(std::function<bool()> over)
{
    gLevels.push_back({Depth(), false, std::move(over)});
    RunQueue();
}

std::function<bool()> AfterMs(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    return [end] { return std::chrono::steady_clock::now() >= end; };
}

void SetBetweenOperations(void (*between)()) { gBetween = between; }

OperationPause::~OperationPause()
{
    if (gPauseEndWatch) gPauseEndWatch(gLevels.size() - 1);
    if (gLevels.size() > 1) gLevels.pop_back();
}

void RunRunEvent(const std::function<void()>& event)
{
    OperationScope hold;
    event();
}

void QueueRunEndOperation(std::function<void()> op)
{
    gRunEnds.push_back(std::move(op));
    RunQueue();
}

void RunPendingRunEnds()
{
    while (!gRunEnds.empty()) {
        std::function<void()> op = std::move(gRunEnds.front());
        gRunEnds.pop_front();
        OperationScope scope(ScopeKind::Operation);
        op();
    }
}

void RunRefusal(const std::string& text, const std::function<void()>& show, int showMs)
{
    if (!gRefusals.empty() && gRefusals.back() == text) {
        ++gCollapsed;
        return;
    }
    gRefusals.push_back(text);
    // The refused operation changes nothing after its message: what waits may run meanwhile.
    if (!gScopes.empty() && gScopes.back() == ScopeKind::Operation && OperationGateClosed()) {
        OperationPause letIn(AfterMs(showMs));
        show();
    } else {
        show();
    }
    gRefusals.pop_back();
}

size_t CollapsedRefusals() { return gCollapsed; }

size_t CollapsedRequests() { return gCollapsedRequests; }

bool RequestClose(std::function<void()> close)
{
    if (gCloseRequested || gEnding) return false;
    gCloseRequested = true;
    RunOrQueueOperation([close = std::move(close)] {
        close();
        if (!gEnding) gCloseRequested = false;
    });
    return true;
}

bool CloseUnderWay() { return gCloseRequested || gEnding; }

void BeginEnding()
{
    gEnding = true;
    gQueue.clear();
}

bool ProgramEnding() { return gEnding; }

void MarkOwnCommand() { gOwnCommand = true; }

bool TakeOwnCommand()
{
    const bool own = gOwnCommand;
    gOwnCommand = false;
    return own;
}

size_t QueuedOperations() { return gQueue.size() + gRunEnds.size(); }

size_t OpenPauses() { return gLevels.size() - 1; }

void WatchPauseEnds(void (*watch)(size_t open)) { gPauseEndWatch = watch; }

void DropQueuedOperations()
{
    gQueue.clear();
    gRunEnds.clear();
}

void ResetOperations()
{
    gLevels.assign(1, Level{});
    gScopes.clear();
    gQueue.clear();
    gRunEnds.clear();
    gRefusals.clear();
    gCollapsed = 0;
    gCollapsedRequests = 0;
    gCloseRequested = false;
    gEnding = false;
    gOwnCommand = false;
}
