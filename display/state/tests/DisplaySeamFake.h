// The window-system seam of the display code as the host-build tests see it: every request is
// recorded, and the answers are set by the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DisplayHandles.h"

struct SeamFake {
    std::vector<std::string> messages; // "type|text"
    int answer = 1;                    // button answered to every message box
    int roiCount = 0;                  // what SeamShapedRoiCount answers
    // Shaped ROIs by handle: half-open bounds and the cells inside (x, y).
    struct ShapedRoi {
        int32_t handle;
        int32_t left, right, bottom, top;
        std::vector<std::pair<int32_t, int32_t>> cells;
        std::vector<uint8_t> mask;  // the library's mask bits, when a test gives them
    };
    std::vector<ShapedRoi> shapedRois;
    std::vector<int> scopes;           // spectra with a scope semaphore
    bool scopeFree = true;             // whether a wait obtains it
    std::vector<std::string> scopeLog; // "acquire s", "release s"
    int timerInstalls = 0;             // SeamInstallUpdateTimer calls
    std::vector<WindowHandle> hidden;
    std::vector<std::pair<WindowHandle, int>> scrollPositions;
    std::vector<int> published; // spectra whose setting was published
};
extern SeamFake gSeamFake;
