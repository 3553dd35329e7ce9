// The remote link's Win32 side as the portable code's tests see it. The shell's own tests and
// the program link the real one (server/shell/RemotePort_win.cpp); keep these doubles alone in
// their file, so that a test linking both never pulls them in beside the real ones.
#include "Doubles.h"

#include "RemotePort.h"

int OpenRemotePort() { Log("OpenRemotePort"); return 0; }
void CloseRemotePort() { Log("CloseRemotePort"); }
bool RemotePortOpen() { return DoubleRemotePortOpen; }
void WriteToComm(const char* text)
{
    Log("WriteToComm");
    DoubleCommTexts.emplace_back(text);
}
void SetupRemoteLink() { Log("SetupRemoteLink"); }
