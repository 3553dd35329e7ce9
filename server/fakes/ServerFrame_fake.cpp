// The end of the server (ServerFrame.h; real body in korv_shell_frame) as the portable code's
// tests see it.
#include "Doubles.h"

#include "ServerFrame.h"

void ExitServer() { Log("ExitServer"); }
