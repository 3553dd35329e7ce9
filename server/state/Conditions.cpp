/*
 * Defines the storage shared by condition users.
 */
#include "Conditions.h"

// Static zero-initialisation makes every slot start free.
ConditionDef ConditionTable[kMaxConditions];
int32_t ConditionCount;
ConditionWorkState gCondWork;
