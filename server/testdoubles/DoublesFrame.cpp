// The end of the server as the portable code's tests see it. The shell's own tests and the
// program link the real one (server/shell); keep this double alone in its file, so that a test
// linking both never pulls it in beside the real one.
#include "Doubles.h"

#include "ServerFrame.h"

void ExitServer() { Log("ExitServer"); }
