// The remote link's Win32 side (RemotePort.h; real body in korv_shell_frame) as the portable
// code's tests see it.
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
