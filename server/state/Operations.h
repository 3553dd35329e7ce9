// One operation at a time on the user-interface thread. A command that changes the run, the
// spectra, their layout or the data settings (from the menus, the display program, a control
// file, the serial link, DDE, "LUMNEARCONTROL", a readout thread's end of a module) is an
// operation. While one runs, the message loops it opens (a question, a self-closing message, a
// pause) dispatch what other windows and threads post meanwhile: an operation that arrives then
// must not run inside it. It waits in a queue and runs when the operation has ended, in the order
// in which it came; what cannot wait (a request sent by another thread or program, which waits
// for its answer) is refused by its way in.
//
// Some waits of an operation are there to let others run (a control file's "delay", the
// calibration's wait for the run it started): such a pause opens the gate for its time, and what
// waited in the queue runs at its start.
//
// User-interface thread only; nothing here is a Win32 call.
#pragma once

#include <cstddef>
#include <functional>

// True while an operation runs outside a pause that lets others in.
bool OperationGateClosed();

// Runs `op` as an operation now when the gate is open and nothing waits, else queues it. True
// when it ran now.
bool RunOrQueueOperation(std::function<void()> op);

// The time of one operation, or of a message loop that must let no operation in (a question, a
// self-closing message). At the end of the outermost one, or back inside a pause, the queue runs.
class OperationScope {
public:
    OperationScope();
    ~OperationScope();
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;
};

// A wait of an operation in which others may run.
class OperationPause {
public:
    OperationPause();
    ~OperationPause();
    OperationPause(const OperationPause&) = delete;
    OperationPause& operator=(const OperationPause&) = delete;
};

// A command that the running operation gives itself through the main window (sent on the
// window's own thread) is part of that operation: the sender marks it, and the window takes the
// mark first, before anything can open a message loop.
void MarkOwnCommand();
bool TakeOwnCommand();

// The operations waiting in the queue.
size_t QueuedOperations();
// Forgets what waits in the queue (a test that looks at what waited, without running it).
void DropQueuedOperations();
// Forgets the queue and every open scope and pause (a test's fresh start).
void ResetOperations();
