// The rules of the update timer and the status bar: which status records say that an
// acquisition runs, the two-tick debounce of a change of the running state, and the status
// bar's text and colour. Standard C++; the timer and the window are in UpdateTimer_win.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "SettingsRecords.h"
#include "UpdateState.h"

// Status records that the running test reads: 0, 1 and 2, and with four to six modules one per
// module, so that a run of module D, E or F alone is seen.
int RunningTestRecords(int modules);

// Whether one of the first `records` status records has a state word that is not 0.
bool AcquisitionRunning(const StatusData* status, int records);

// Step 4 of a tick: runningAtTick takes the running state; a state that differs from liveUpdate
// is taken over only on the second tick in a row that sees it. True when the two differed.
bool SettleRunningState(UpdateState& u, int32_t running);

// The status bar's line for the family, the replay and data settings, the status records (the
// first `records` of them) and the list file's size in Mb (values slot listfilesize of
// spectrum 0), and its colour 0x00BBGGRR.
struct StatusBarLine {
    std::string text;
    uint32_t color;
};
StatusBarLine StatusBarText(int family, const ReplaySetting& replay, const DatSetting& dat, const StatusData* status,
                            int records, double listFileMb);
