// Calls from a test to its peer process roi_peer.exe, sent as WM_COPYDATA to the peer's window;
// the message result is the call's result.
#pragma once

#include <cstdint>

enum PeerOp : int32_t {
    PeerCreate = 1,     // CreateProi(display, shape, npoints, nsegments, points, counts, channels, xsize)
    PeerDeleteProi,     // DeleteProi(a)
    PeerDeleteRoi,      // DeleteRoi(a)
    PeerPointIn,        // PointInProi(entry of slot a, b, c)
    PeerOpenNew,        // OpenNewProi(a)
    PeerEntryId,        // id of this process's entry of slot a
    PeerNoteCount,      // number of notifications received
    PeerNoteCode,       // code of notification a
    PeerNoteParam,      // lParam of notification a
    PeerNoteExtra,      // what the peer saw when notification a arrived (see RoiPeer_win.cpp)
};

inline constexpr int kPeerMaxPoints = 64;
inline constexpr int kPeerMaxSegments = 16;

struct PeerRequest {
    int32_t op;
    int32_t a, b, c;
    int32_t display, shape, npoints, nsegments, channels, xsize;
    int32_t points[2 * kPeerMaxPoints];
    int32_t counts[kPeerMaxSegments];
};

// Stress peers release this semaphore when they are ready and start when the event is set, so
// that they run at the same time.
inline constexpr char kStressReadyName[] = "roi_peer_stress_ready";
inline constexpr char kStressGoName[] = "roi_peer_stress_go";

// Exit codes of the stress mode.
enum PeerStressExit : int {
    StressOk = 0,
    StressCreateRefused = 10,   // a create failed although the table had room
    StressSlotTaken = 11,       // the shared table no longer names our ROI in our slot
    StressPointTest = 12,       // a point well inside our ROI tested outside
    StressBadArguments = 13,
    StressNoStart = 14,         // the test never gave the start
};
