// Control ids of the replay dialog "REPLAYDLG" (resource script and code).
#pragma once

#define IDC_REPLAY_MODE 1342       // "&Replay Mode"
#define IDC_REPLAY_MODIFIED 1329   // "Use &Modified Settings"
#define IDC_REPLAY_FILE 110        // the list file's name
#define IDC_REPLAY_BROWSE 382      // "&Browse..."
#define IDC_REPLAY_ALL 1330        // "All"
#define IDC_REPLAY_RANGE 1331      // "Start# Range from:"
#define IDC_REPLAY_START 1332      // the first sweep of the range
#define IDC_REPLAY_SPEED 1333      // blocks per tick / 5
#define IDC_REPLAY_PRESET 1334     // sweeps of the range
#define IDC_REPLAY_CONVERTED 1341  // "&Write converted .ls file"
