// Remote control over a serial port through PORTEX.DLL.
#pragma once

#include "RemoteLink.h"

// The link's settings are gShell.RemoteLink (ShellState.h).
int ReadPortexInf(const char* fileName); // 1 missing, 0 read
int OpenRemotePort();                    // nonzero when the port is open
// Closes the port and frees the library when the port is open; otherwise nothing.
void CloseRemotePort();
// True while the port is open (the reports and ROI reports write through it).
bool RemotePortOpen();
// Sends a text over the link; the callers end it with CR LF themselves.
void WriteToComm(const char* text);
// The start-up sequence of the remote link: defaults, "PORTEX.INF", open when on, menu item
// 1107 checked while on.
void SetupRemoteLink();
