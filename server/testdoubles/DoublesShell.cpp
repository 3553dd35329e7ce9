#include "Doubles.h"

#include <cstdio>
#include <string>

#include "Shell.h"

void StartReplay(int continueFlag) { Log("StartReplay", continueFlag); }
void StopReplay() { Log("StopReplay"); }
