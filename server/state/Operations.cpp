#include "Operations.h"

#include <deque>
#include <utility>
#include <vector>

namespace {

int gDepth = 0;                 // open scopes
std::vector<int> gPauseDepths;  // the depth at which each open pause was opened
std::deque<std::function<void()>> gQueue;
bool gDraining = false;
bool gOwnCommand = false;

int OpenDepth() { return gPauseDepths.empty() ? 0 : gPauseDepths.back(); }

// Runs what waits, first come first, while the gate stays open. An operation that runs from here
// and queues others leaves them to this loop.
void RunQueue()
{
    if (gDraining) return;
    gDraining = true;
    while (!gQueue.empty() && !OperationGateClosed()) {
        std::function<void()> op = std::move(gQueue.front());
        gQueue.pop_front();
        OperationScope scope;
        op();
    }
    gDraining = false;
    gOwnCommand = false;
}

} // namespace

bool OperationGateClosed() { return gDepth > OpenDepth(); }

bool RunOrQueueOperation(std::function<void()> op)
{
    if (OperationGateClosed() || !gQueue.empty()) {
        gQueue.push_back(std::move(op));
        RunQueue();
        return false;
    }
    OperationScope scope;
    op();
    return true;
}

OperationScope::OperationScope() { ++gDepth; }

OperationScope::~OperationScope()
{
    --gDepth;
    if (!OperationGateClosed()) RunQueue();
}

OperationPause::OperationPause()
{
    gPauseDepths.push_back(gDepth);
    RunQueue();
}

OperationPause::~OperationPause()
{
    if (!gPauseDepths.empty()) gPauseDepths.pop_back();
}

void MarkOwnCommand() { gOwnCommand = true; }

bool TakeOwnCommand()
{
    const bool own = gOwnCommand;
    gOwnCommand = false;
    return own;
}

size_t QueuedOperations() { return gQueue.size(); }

void DropQueuedOperations() { gQueue.clear(); }

void ResetOperations()
{
    gDepth = 0;
    gPauseDepths.clear();
    gQueue.clear();
    gDraining = false;
    gOwnCommand = false;
}
