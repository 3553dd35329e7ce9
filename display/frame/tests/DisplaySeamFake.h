// The window-system seam of the display code as the host-build tests see it: every request is
// recorded, and the answers are set by the test.
#pragma once

#include <string>
#include <vector>

#include "DisplayHandles.h"

struct SeamFake {
    std::vector<std::string> messages; // "type|text"
    int answer = 1;                    // button answered to every message box
    int roiCount = 0;                  // what SeamShapedRoiCount answers
    std::vector<WindowHandle> hidden;
    std::vector<std::pair<WindowHandle, int>> scrollPositions;
};
extern SeamFake gSeamFake;
