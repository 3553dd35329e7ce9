/*
 * Defines the shared evaluation state, starting from its struct's member initialisers.
 */
#include "EvalState.h"

EvalState gEval;
