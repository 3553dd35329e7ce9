// Inside the evaluation: the ownership of the large tables of the evaluation state and the
// scope that undoes a preparation's allocations.
#pragma once

// True while module m may be decoding: its readout threads exist (from their creation to their
// join, a wait for the GO-Line included), or its first spectrum shows a run (a replay decodes
// module A on the user-interface thread). Its tables and slot bits are then left alone.
bool ModuleDecodes(int m);

// The tables allocated while the scope is open are freed again when it closes without
// Commit(); a committed inner scope hands its allocations on to the scope around it.
class EvalTableScope {
public:
    EvalTableScope();
    ~EvalTableScope();
    EvalTableScope(const EvalTableScope&) = delete;
    EvalTableScope& operator=(const EvalTableScope&) = delete;
    void Commit() { committed_ = true; }
    struct Journal;

private:
    Journal* journal_;
    bool committed_ = false;
};
