// The decoders' hand-offs to the evaluation of the derived spectra, recorded: the tests of the
// sweep matching and of the sweep-counter decoders check what the decoders hand on (the bits
// and module of each slot handed to EvaluateEvent, each sweep number handed to AddSwValue),
// which the spectra the evaluation fills would show only in part. What the evaluation makes
// of them is tested with the evaluation (server/evaluation/tests), decoders included. Linked
// into those test programs as an object, so that the evaluation's own are not.
#include <string>

#include "Doubles.h"
#include "Evaluation.h"

void EvaluateEvent(uint32_t bits, int module)
{
    Log("EvaluateEvent", bits, module);
}

// The faster forms of the decoders evaluate a slot on the steps taken for their block: the
// same hand-off.
void TakeEvalSteps(const EvalPlan&, EvalSteps& steps)
{
    steps.count = 0;
}

void EvaluateSteps(const EvalPlan&, const EvalSteps&, uint32_t bits, int module)
{
    EvaluateEvent(bits, module);
}

void AddSwValue(uint32_t bits, uint32_t value)
{
    if (DoubleLogOff) return;
    Log(("AddSwValue " + std::to_string(bits) + " " + std::to_string(value)).c_str());
}
