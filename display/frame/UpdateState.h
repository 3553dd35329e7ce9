// The update states of the display program's timer, read by the plotters and the window
// procedures and changed around modal dialogs and mouse drags.
#pragma once

#include <cstdint>

struct UpdateState {
    int32_t liveUpdate;    // 0 idle, 1 live, 4/5 live but paused by a mouse drag (4: running)
    int32_t runningAtTick; // the acquisition was seen running at the last tick
    int32_t timerBusy;     // re-entry guard of the tick
    int32_t stateToggle;   // a state change must be seen on two ticks
    uintptr_t timerId;     // the thread timer, 0 when none
};

extern UpdateState gUpdate;

// The plotters' autoscale acts only while the acquisition is live.
inline bool LiveUpdating()
{
    return gUpdate.liveUpdate == 1 || gUpdate.liveUpdate == 4 || gUpdate.liveUpdate == 5;
}
