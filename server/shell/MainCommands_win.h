// The WM_COMMANDs of the main window: one table of ServerCommandId rows, and the handlers.
// A later part of the server adds its row to the table (MainCommands_win.cpp) and its handler
// here.
#pragma once

#include <windows.h>

#include <cstdint>

// A handler gets the command id (the low word of wParam) and lParam; its result is the
// message's result.
using ServerCommandFn = LRESULT (*)(HWND window, uint32_t id, LPARAM lParam);
struct ServerCommandRow {
    uint32_t first; // ids first..last
    uint32_t last;
    ServerCommandFn run;
};

// The row's result, or DefWindowProcA for an id without a row.
LRESULT RunServerCommand(HWND window, WPARAM wParam, LPARAM lParam);

// 250: fit the main window to the status dialog, or create the dialog.
LRESULT FitMainWindowCmd(HWND window, uint32_t id, LPARAM lParam);
// 1102: post WM_CLOSE.
LRESULT ExitMenuCmd(HWND window, uint32_t id, LPARAM lParam);
// 1104: the About dialog; 1107: the "Remote Control" dialog.
LRESULT AboutCmd(HWND window, uint32_t id, LPARAM lParam);
LRESULT RemoteDlgCmd(HWND window, uint32_t id, LPARAM lParam);
// 160: the open settings dialogs refreshed from the live settings.
LRESULT RefreshDialogsCmd(HWND window, uint32_t id, LPARAM lParam);
// 1105 and the display program's 161: "HARDWDLG2" unless it is open (result 1 then).
LRESULT HardwareDlgCmd(HWND window, uint32_t id, LPARAM lParam);
// 1108 and the display program's 403: "SETDISPLAY" unless it is open (result 1 then).
LRESULT SetDisplayDlgCmd(HWND window, uint32_t id, LPARAM lParam);
// 1123..1126: the command text of DatSetting run for the current selection or spectrum 1..3.
LRESULT ExecTextCmd(HWND window, uint32_t id, LPARAM lParam);
// 40001: start the display program unless its frame exists.
LRESULT DisplayProgramCmd(HWND window, uint32_t id, LPARAM lParam);

// WM_CLOSE: the questions, the halts, the release of the clients, "Save Settings ?".
LRESULT CloseMainWindow(HWND window);
// WM_DESTROY: the busy wait, the DDE conversations ended, WM_QUIT posted.
void MainWindowDestroyed();
// WM_TIMER, whatever its id: the jobs of timer 1.
void RunTimer1Jobs();
