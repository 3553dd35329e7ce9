// The program frame of the server: its main window, instance and start directory, the
// registered messages, the start-up, the message loop and the release at the end.
#pragma once

#include <atomic>
#include <cstdint>

// The frame's state (main window, instance, start directory and kStartDirectoryChars,
// registered messages, the client dialog flag, the math errors of workers) is in gShell
// (ShellState.h).

// The start-up of WinMain, in its fixed order. 1: the message loop is to run; 0: the start-up
// ended early (a second server, a missing library, no sections) and everything it acquired is
// released.
int StartServer(void* instance, const char* commandLine);
// The message loop; returns the wParam of WM_QUIT.
intptr_t RunMessageLoop();
// The release after the loop, in its fixed order.
void ReleaseServer();

// Every base spectrum's counts section from the last to the first, then the fixed sections.
void ReleaseSpectraAndSections();

// The end that the command "exit" asks for: every measuring system is halted and allowed to
// finish, the clients are released (DestroyClient) and the main window destroyed; no question
// is asked. The loop then ends and the release runs.
void ExitServer();
// After halts: lets messages flow until the state word of every module is 0, at most
// `limitMs`; then HaltSystem once more for each system that is still not idle (its forced end
// joins the readout threads). A pause: the commands that wait run in it (Operations.h).
void WaitForHaltedModules(int limitMs);
// The same for the modules of one system (0: every system), as part of the operation that
// waits: only the runs' ends run in it (they are run events), no other command.
void WaitForHaltedSystem(int system, int limitMs);
inline constexpr int kHaltedModulesWaitMs = 10000;

// Makes the run-time library call the server's _matherr on a domain, range or precision error
// of a mathematical function: a box on the user-interface thread; on a worker thread the
// error is counted here and the first one's text is shown once as a self-closing message.
void InstallMathErrorHook();
