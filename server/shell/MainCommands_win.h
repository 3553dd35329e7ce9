// The WM_COMMANDs of the main window: one table of ServerCommandId rows, and the handlers.
// A later part of the server adds its row to the table (MainCommands_win.cpp) and its handler
// here.
#pragma once

#include <windows.h>

#include <cstdint>

// A handler gets the command id (the low word of wParam) and lParam; its result is the
// message's result.
using ServerCommandFn = LRESULT (*)(HWND window, uint32_t id, LPARAM lParam);
// Whether a command is an operation (Operations.h): it changes the run, the spectra, their
// layout or the data settings, or opens a dialog that does. Such a command that arrives while
// another operation's message loop runs waits for that operation's end. A run event (the end
// of a module's readout) runs as it arrives.
enum class CommandKind : uint8_t { Operation, Free, RunEvent };
struct ServerCommandRow {
    uint32_t first; // ids first..last
    uint32_t last;
    ServerCommandFn run;
    CommandKind kind;
};

// The table of the main window's commands, sorted by id.
const ServerCommandRow* ServerCommandRows(size_t& count);
// WM_COMMAND as it reaches the main window: the row's result, or DefWindowProcA for an id without
// a row. An operation that arrives while the gate is closed waits in the queue (result 0); one
// sent by another thread or program, which waits for its answer, is refused with a message.
LRESULT RunServerCommand(HWND window, WPARAM wParam, LPARAM lParam);
// WM_CLOSE as it reaches the main window: CloseMainWindow, or queued while the gate is closed;
// dropped while a close is under way.
LRESULT RunCloseRequest(HWND window);
// Watches the messages that the main window's thread takes from its queue (a hook): a WM_COMMAND
// taken so was posted, whatever sent message the thread is handling meanwhile.
void WatchPostedCommands();
// Answers what other threads and programs have sent the window, and nothing else (between two
// operations that the queue runs).
void AnswerSentMessages();
// True when this WM_COMMAND is the one the thread has just taken from its queue (the mark is
// taken with it).
bool TakePostedCommand(HWND window, WPARAM wParam, LPARAM lParam);

// 250: fit the main window to the status dialog, or create the dialog.
LRESULT FitMainWindowCmd(HWND window, uint32_t id, LPARAM lParam);
// The main window sized, at its place, to the status dialog's client area plus its own border
// and menu plus 3 pixels, and shown.
void FitMainWindowAroundStatus(HWND window, HWND status);
// 1102: post WM_CLOSE.
LRESULT ExitMenuCmd(HWND window, uint32_t id, LPARAM lParam);
// 1104: the About dialog; 1107: the "Remote Control" dialog.
LRESULT AboutCmd(HWND window, uint32_t id, LPARAM lParam);
LRESULT RemoteDlgCmd(HWND window, uint32_t id, LPARAM lParam);
// 160: the open settings dialogs refreshed from the live settings.
LRESULT RefreshDialogsCmd(HWND window, uint32_t id, LPARAM lParam);
// 1105 and the display program's 161: "HARDWDLG2" unless it is open (result 1 then).
LRESULT HardwareDlgCmd(HWND window, uint32_t id, LPARAM lParam);
// 1123..1126: the command text of DatSetting run for the current selection or spectrum 1..3.
LRESULT ExecTextCmd(HWND window, uint32_t id, LPARAM lParam);
// 40001: start the display program unless its frame exists.
LRESULT DisplayProgramCmd(HWND window, uint32_t id, LPARAM lParam);
// ClientExec of the data-exchange library, which starts the display program; a start that
// failed is named in a self-closing message.
void ExecDisplayProgram(HWND window);

// The acquisition commands of the systems: Start 109, 1114, 1117, 1120; Start of all 1143;
// Halt 137, 1115, 1118, 1121; Continue 106, 1116, 1119, 1122; Erase 154, 1164, 1109, 1110.
LRESULT StartCmd(HWND window, uint32_t id, LPARAM lParam);
LRESULT StartAllCmd(HWND window, uint32_t id, LPARAM lParam);
LRESULT HaltCmd(HWND window, uint32_t id, LPARAM lParam);
LRESULT ContinueCmd(HWND window, uint32_t id, LPARAM lParam);
LRESULT EraseCmd(HWND window, uint32_t id, LPARAM lParam);
// The Halt of a system after its questions: the automation dropped unless the run asked for
// the halt, then HaltSystem and "KORVStatus" 162 with lParam 1.
void HaltSystemCmd(int system);
// Halt, clear and erase a system, and post its Start again when it was measuring.
void EraseSystem(int system);

// 103 SaveAllSettings; 139 settings taken back; 141 status now; 151 save, 155 load, 234 add,
// 289 subtract data; 160 open dialogs refreshed; the settings dialogs (menu and client
// variants); 280..283 output pattern; 800, 801, 804 shaped-ROI notices; 829..832 a module's
// readout finished.
LRESULT SaveSettingsCmd(HWND window, uint32_t id, LPARAM lParam);
LRESULT NewSettingCmd(HWND window, uint32_t id, LPARAM lParam);
LRESULT GetStatusCmd(HWND window, uint32_t id, LPARAM lParam);
LRESULT SaveDataCmd(HWND window, uint32_t id, LPARAM lParam);
LRESULT LoadDataCmd(HWND window, uint32_t id, LPARAM lParam);
LRESULT DialogCmd(HWND window, uint32_t id, LPARAM lParam);
LRESULT ReplayDlgCmd(HWND window, uint32_t id, LPARAM lParam);
LRESULT OutputPatternCmd(HWND window, uint32_t id, LPARAM lParam);
LRESULT ProiNoticeCmd(HWND window, uint32_t id, LPARAM lParam);
LRESULT FinishModuleCmd(HWND window, uint32_t id, LPARAM lParam);

// The busy wait: true when no readout threads are being created or joined, waiting up to 4000 ms
// for them with the window's messages flowing (never a blind sleep of the window's thread);
// BusyWaitOnce waits the same and does not look at the outcome.
bool BusyWaitPassed();
void BusyWaitOnce();

// WM_CLOSE: the questions, the halts, the release of the clients, "Save Settings ?".
LRESULT CloseMainWindow(HWND window);
// WM_DESTROY: the busy wait, the DDE conversations ended, WM_QUIT posted.
void MainWindowDestroyed();
// WM_TIMER, whatever its id: the jobs of timer 1.
void RunTimer1Jobs();
