// The program frame of the server: its main window, instance and start directory, the
// registered messages, the start-up, the message loop and the release at the end.
#pragma once

#include <atomic>
#include <cstdint>

// Main window "KORV Server" (HWND; null when absent) and the program's instance (HINSTANCE).
extern void* MainWindow;
extern void* ServerInstance;
// Main window geometry, written back by the settings writer.
extern int32_t wndwidth, wndheight, wndposx, wndposy;

// The current directory when the server started; made current again before the display
// program is started and before the settings are saved at exit.
inline constexpr int kStartDirectoryChars = 1024;
extern char StartDirectory[kStartDirectoryChars];

// The registered messages "KORVStatus" and "LUMNEARCONTROL". Registered numbers lie in
// 0xC000..0xFFFF; they are kept and compared as 16-bit values, 0 until registered.
extern uint16_t StatusMessageId;
extern uint16_t NearControlCode;

// Set while a settings dialog runs that the display program asked for (161, 401..404);
// the dialog procedures clear it when they close.
extern int32_t ClientDialogOpen;

// Start-up steps 1..23 of WinMain. 1: the message loop is to run; 0: the start-up ended early
// (a second server, a missing library, no sections) and everything it acquired is released.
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
// joins the readout threads).
void WaitForHaltedModules(int limitMs);
inline constexpr int kHaltedModulesWaitMs = 10000;

// Makes the run-time library call the server's _matherr on a domain, range or precision error
// of a mathematical function: a box on the user-interface thread; on a worker thread the
// error is counted here and the first one's text is shown once as a self-closing message.
void InstallMathErrorHook();
extern std::atomic<uint32_t> MathErrorsOnWorkers;
