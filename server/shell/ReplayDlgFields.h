// The number fields of the replay dialog "REPLAYDLG" and what each takes (FieldText.h): its OK
// goes on only when every field a user can type into holds a text its rule takes.
#pragma once

#include <vector>

#include "FieldText.h"
#include "Replay.h"
#include "ReplayDlgIds.h"

inline std::vector<FieldRule> ReplayFields()
{
    // Sweeps are counted in 48 bits by the modules; the speed's 0 is shown as 1000.
    constexpr double kMaxSweeps = 281474976710655.0;
    return {
        {IDC_REPLAY_START, "Start# Range from", FieldKind::Number, 0, kMaxSweeps, "sweeps", nullptr},
        {IDC_REPLAY_PRESET, "Preset", FieldKind::Number, 0, kMaxSweeps, "sweeps", nullptr},
        {IDC_REPLAY_SPEED, "Speed", FieldKind::Whole, 1, kReplayMaxSpeed, "x 10 kB/sec", nullptr},
    };
}
