// One operation at a time on the user-interface thread. A command that changes the run, the
// spectra, their layout or the data settings (from the menus, the display program, a control
// file, the serial link, DDE, "LUMNEARCONTROL") is an operation. While one runs, the message
// loops it opens (a question, a self-closing message) dispatch what other windows and threads
// post meanwhile: an operation that arrives then must not run inside it. It waits in a queue and
// runs when the operation has ended, in the order in which it came; what cannot wait (a request
// sent by another thread or program, which waits for its answer) is refused by its way in.
//
// Some waits of an operation are there to let others run (a control file's "delay", the close's
// and Start of all's waits for the halted runs, an open settings dialog, the calibration's wait
// for the run it started): such a pause opens the gate for its time, and what waits in the queue
// runs in it, whichever way the pausing operation itself came in (each open pause works off the
// queue on its own level, so a pause inside an operation that the queue runs lets others in too).
//
// A run event (the end of a module's readout, the next cycle of a sequential run, a GO-Line edge)
// is a fact of the hardware about one part of a run: it is never queued, it runs as it arrives,
// also inside another operation's message loop, and does only the bookkeeping that asks nobody.
// What it leaves that may ask the user (the end-of-run save, the end-of-run command lines, a
// control file waiting for the run) is a run-end operation: it runs before every operation that
// waits, and an operation that would start, continue or erase a system first runs those pending
// (RunPendingRunEnds), so that each saves the run it belongs to.
//
// A refusal is the last act of its operation: its message lets what waits run (RunRefusal), and
// a refusal equal to the one being shown adds no second message.
//
// One close: a second close while one is under way is dropped; once the close has begun to end
// the program, ordinary operations are dropped and only run events and run-end operations run.
//
// User-interface thread only; nothing here is a Win32 call.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// True while an operation (or a loop that lets none in) runs outside a pause that lets others in.
bool OperationGateClosed();

// Runs `op` as an operation now when the gate is open and nothing waits, else queues it. True
// when it ran now. Dropped (false) once the program is ending.
bool RunOrQueueOperation(std::function<void()> op);
// The same for a request that `key` names (a command and its parameter): an equal request
// that still waits collapses into this one, which waits at the end of the queue, where the
// latest of them was given. A burst of clicks and commands leaves one of each kind waiting,
// in the order they were last asked for, however fast they came.
bool RunOrQueueRequest(const std::string& key, std::function<void()> op);

// What an open scope is: an operation, or a message loop that must let no operation in (a
// question, a self-closing message, a run event's own waits).
enum class ScopeKind { Hold, Operation };

// The time of one operation, or of a message loop that must let no operation in. At the end of
// the outermost one, or back inside a pause, the queue runs.
class OperationScope {
public:
    explicit OperationScope(ScopeKind kind = ScopeKind::Hold);
    ~OperationScope();
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;
};

// A wait of an operation in which others may run. Once `over` holds (its time has passed, what
// it waited for has come), what waits is taken no more on its level, so that a stream of
// arrivals never holds the wait open: the rest runs after the operation that paused.
class OperationPause {
public:
    explicit OperationPause(std::function<bool()> over = {});
    ~OperationPause();
    OperationPause(const OperationPause&) = delete;
    OperationPause& operator=(const OperationPause&) = delete;
};

// A condition for a pause: `ms` milliseconds have passed since the call.
std::function<bool()> AfterMs(int ms);
// Between two operations that the queue runs one after the other, `between` is called: the
// window answers what other threads and programs send it meanwhile (null: nothing).
void SetBetweenOperations(void (*between)());

// A run event: runs now, whatever operation or loop is open, and lets no operation into its own
// waits.
void RunRunEvent(const std::function<void()>& event);
// What a run event leaves that may ask the user: runs before every waiting operation (at once
// when the gate is open).
void QueueRunEndOperation(std::function<void()> op);
// Runs every pending run-end operation now, as part of the operation that calls it (before it
// starts, continues or erases a system).
void RunPendingRunEnds();

// The message of a refusal, the last act of the running operation: `show` shows it. While it
// shows, what waits in the queue runs (nothing is left to protect); a refusal with the text of
// the innermost refusal being shown is not shown again. Outside an operation of its own (a
// request refused while another operation's loop holds the gate) the gate stays as it is.
void RunRefusal(const std::string& text, const std::function<void()>& show, int showMs = 3000);
// Refusals not shown again since the last reset (tests).
size_t CollapsedRefusals();

// The close of the program: runs or queues `close` unless a close is already under way (false:
// dropped). The mark goes when `close` returns without ending the program.
bool RequestClose(std::function<void()> close);
bool CloseUnderWay();
// The close has begun to end the program: what waits is dropped, and so is every operation
// that arrives from now on; run events and run-end operations still run.
void BeginEnding();
bool ProgramEnding();

// A command that the running operation gives itself through the main window (sent on the
// window's own thread) is part of that operation: the sender marks it, and the window takes the
// mark first, before anything can open a message loop.
void MarkOwnCommand();
bool TakeOwnCommand();

// Requests that collapsed into an equal one since the last reset (tests).
size_t CollapsedRequests();
// The operations waiting in the queue, run-end operations included.
size_t QueuedOperations();
// The pauses open now, nested ones counted (tests).
size_t OpenPauses();
// `watch` is called as each pause ends, with the pauses then open, that one included (tests).
void WatchPauseEnds(void (*watch)(size_t open));
// Forgets what waits in the queue (a test that looks at what waited, without running it).
void DropQueuedOperations();
// Forgets the queue and every open scope and pause (a test's fresh start).
void ResetOperations();
