// The analysis seam as the host-build tests see it: requests recorded, answers set by the test.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct AnalysisSeamFake {
    std::vector<unsigned> overlays;      // overlay bits drawn, in order
    bool promptAnswer = true;
    std::string promptName;              // the name PROMPTLOGF "takes", when not empty
    int prompts = 0;
    std::function<void()> duringPrompt;  // what the program's loop handles while it is open
};
extern AnalysisSeamFake gAnalysisFake;
