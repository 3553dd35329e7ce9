#include "PeakEval.h"

PeakEvalState gPeakEval;
