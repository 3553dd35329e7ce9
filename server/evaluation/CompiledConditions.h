// The conditions of the derived spectra as the evaluation plan holds them: compiled at every
// plan build into entries with channel bounds or a shaped ROI's entry, and tested once per
// evaluated slot, each entry at most once, with the result kept per module.
#pragma once

#include <cstdint>

#include "EvalPlan.h"

// --- Compilation (plan build, user-interface thread) ------------------------------------------
// Attaches the condition of derived spectrum s (high 16 bits of its active word, condition + 1)
// to the plan: its spectrum bits join those of s and PlanCond of s names the entry. 1 when the
// condition involves a two-parameter or shaped ROI compiled in this call, else 0; kUntestable
// when the condition cannot be compiled (a ROI it tests is missing, an operand is broken, or
// the plan is full): the spectrum keeps its condition in its setting, and the caller leaves it
// out of the plan, so that it never counts ungated.
inline constexpr int kUntestable = -1;
int AttachCondition(EvalPlan& plan, int spectrum);
// Compiles condition c (and its operands not compiled yet in this build) into the next entry;
// sets *twoParameter when a ROI entry compiled here is a box or a shaped ROI. 0 or 1 (failed).
int CompileCondition(EvalPlan& plan, int condition, uint32_t* twoParameter);
// Fills entry k from ROI condition c. 0 or 1 (failed).
int CompileCondLeaf(EvalPlan& plan, int entry, int condition);
// Marks every condition of the table as not compiled in the plan being built.
void ResetCompiledConditions();

// --- Test (the thread that decodes module m) ----------------------------------------------------
void ResetCondResults(const EvalPlan& plan, int module);
// 0 false, 1 true, 2 the inputs are missing under a NOT (the spectrum is evaluated).
uint32_t TestCondition(const EvalPlan& plan, int module, int entry, uint32_t bits);
uint32_t EvalCondTree(const EvalPlan& plan, int module, int entry, uint32_t flags, uint32_t bits);
uint32_t TestCondLeaf(const EvalPlan& plan, int module, uint32_t flags, int entry, uint32_t bits);
