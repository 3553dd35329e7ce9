/*
 * Replaces the overlay drawing and the log file prompt in host tests: calls are recorded in
 * gAnalysisFake and answered from what the test stored there.
 */
#include "AnalysisSeamFake.h"

#include <cstdio>

#include "AnalysisSeam.h"
#include "Options.h"

AnalysisSeamFake gAnalysisFake;

void SeamDrawOverlay(DisplayRecord&, unsigned bits)
{
    gAnalysisFake.overlays.push_back(bits);
}

bool SeamPromptLogFile()
{
    ++gAnalysisFake.prompts;
    if (gAnalysisFake.duringPrompt) gAnalysisFake.duringPrompt();
    if (!gAnalysisFake.promptName.empty())
        std::snprintf(gOptions.logfile, sizeof gOptions.logfile, "%s", gAnalysisFake.promptName.c_str());
    return gAnalysisFake.promptAnswer;
}
