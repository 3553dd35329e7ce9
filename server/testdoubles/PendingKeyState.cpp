/*
 * Defines shared state for tests; numbers without an initialiser, such as sclog, start at zero.
 */
#include "PendingKeyState.h"

int32_t showstarts = 1;
uint32_t sclog;
int32_t sclogrefresh = 1;
double scrtstart[kMaxModules];
ConditionDef gConditions[kMaxConditions];
int32_t ConditionCount;
