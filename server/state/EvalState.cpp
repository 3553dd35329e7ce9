#include "EvalPlan.h"
#include "EvalState.h"

EvalState gEval;

EvalPlan gEvalPlan;
int32_t EvalValue[kMaxSpectra];
uint32_t Evaluated[kMaxSpectra];
SlotExtraValues SlotExtra[kMaxModules];
