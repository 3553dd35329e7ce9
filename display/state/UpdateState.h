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

// A cursor drag with the left button holds the live redraw: live or running becomes 4 for both.
inline void PauseForCursorDrag(UpdateState& u)
{
    if (u.liveUpdate == 1 || u.runningAtTick == 1) u.liveUpdate = u.runningAtTick = 4;
}

// A region drag with the right button: live becomes 4 while running, else 5; running alone
// becomes 4 for both.
inline void PauseForRegionDrag(UpdateState& u)
{
    if (u.liveUpdate == 1) u.liveUpdate = u.runningAtTick == 1 ? 4 : 5;
    else if (u.runningAtTick == 1) u.liveUpdate = u.runningAtTick = 4;
}

// The end of a left-button drag: 4 was live and running, 5 live and not running.
inline void ResumeAfterCursorDrag(UpdateState& u)
{
    if (u.liveUpdate == 4) u.liveUpdate = u.runningAtTick = 1;
    else if (u.liveUpdate == 5) {
        u.liveUpdate = 1;
        u.runningAtTick = 0;
    }
}

// The end of a region drag (right button up, End, Esc): a held live redraw while running resumes.
inline void ResumeAfterRegionDrag(UpdateState& u)
{
    if (u.liveUpdate == 4) u.liveUpdate = u.runningAtTick = 1;
}
