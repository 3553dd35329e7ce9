// The rows of the control language that set the run hooks and speak to the user: the hooks
// ("onstart " ... "oncycle "), "alert ", "waitinfo ", "delay ", "beep " and "exec ".
#include <algorithm>
#include <cstring>

#include "Operations.h"
#include "ControlLanguage.h"
#include "Interpreter.h"
#include "Notify.h"
#include "ShellState.h"
#include "WaitInfo.h"

namespace {

// At most size - 1 characters of the text, terminated: a longer text is cut.
template <size_t N>
void CopyCut(char (&field)[N], const char* text)
{
    const size_t n = strnlen(text, N - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

CommandHook* SingleHook(uint32_t id)
{
    switch (id) {
    case HookOnStart: return &gShell.CommandHooks.onstart;
    case HookOnStop: return &gShell.CommandHooks.onstop;
    case HookOnLast: return &gShell.CommandHooks.onlast;
    case HookOnSequence: return &gShell.CommandHooks.onsequence;
    default: return nullptr;
    }
}

} // namespace

int CmdHookOff(const CommandCall& call)
{
    if (CommandHook* hook = SingleHook(call.row.value)) {
        hook->on = 0;
    } else {
        gShell.CommandHooks.oncycle.on = 0;
        gShell.CommandHooks.oncycle.count = 0;
    }
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdHookSet(const CommandCall& call)
{
    if (CommandHook* hook = SingleHook(call.row.value)) {
        hook->on = 1;
        CopyCut(hook->text, call.Argument());
    } else {
        // The list wraps: the 513th entry replaces the first.
        CycleHooks& list = gShell.CommandHooks.oncycle;
        const int at = std::clamp(list.count, 0, kCycleHooks - 1);
        list.on = 1;
        CopyCut(list.entries[at], call.Argument());
        list.count = (at + 1) % kCycleHooks;
    }
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdAlert(const CommandCall& call)
{
    AlertBox(call.Argument());
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdWaitInfo(const CommandCall& call)
{
    long long ms = 0;
    ScanDecimal(call.Argument(), ms);
    // The text stands at position 14 whatever the number's length; a line that ends before
    // it shows no text, which is the modal pause: the wait of a file, in which other commands
    // run (a text lets none in).
    OperationPause wait(AfterMs(ClampToInt(ms)));
    ShowWaitInfo(ClampToInt(ms), call.ArgumentAt(14));
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdDelay(const CommandCall& call)
{
    long long ms = 0;
    ScanDecimal(call.Argument(), ms);
    // The wait of a file, in which other commands run: the lines before it have ended.
    OperationPause wait(AfterMs(ClampToInt(ms)));
    DelayMs(ClampToInt(ms));
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdBeep(const CommandCall& call)
{
    // The kind is the character at position 5 ("beep *"); "beep" alone gives the simple beep.
    BeepKind kind = BeepKind::Simple;
    if (strnlen(call.line, 6) >= 6) {
        switch (call.line[5]) {
        case '*': kind = BeepKind::Asterisk; break;
        case '?': kind = BeepKind::Question; break;
        case '!': kind = BeepKind::Exclamation; break;
        default: break;
        }
    }
    ServerBeep(kind);
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdExec(const CommandCall& call)
{
    StartProgram(call.Argument());
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}
