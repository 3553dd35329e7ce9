/*
 * Stands in for the evaluation's buffer and start functions: calls are logged, and no buffer is
 * allocated or freed.
 */
#include "Doubles.h"

#include "Evaluation.h"

int PrepareModuleStart(int module) { Log("PrepareModuleStart", module); return 0; }
void PrepareReplayStart(int module) { Log("PrepareReplayStart", module); }
void AllocEvalBuffers() { Log("AllocEvalBuffers"); }
void FreeEvalBuffers() { Log("FreeEvalBuffers"); }
void AllocStopBuffers(int module) { Log("AllocStopBuffers", module); }
void FreeStopBuffers(int module) { Log("FreeStopBuffers", module); }
int StartSystemModules(int system, int continueFlag)
{
    Log("StartSystemModules", system, continueFlag);
    // The hook runs after the logging, so lines it adds follow this call's; without one the result
    // is 1.
    return StartSystemModulesHook ? StartSystemModulesHook(system, continueFlag) : 1;
}
void ResetInputModeBits(int module) { Log("ResetInputModeBits", module); }
