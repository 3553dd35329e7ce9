// Every modal piece of user interface (message boxes, file, print and help dialogs) of every
// program goes through these functions, so that no test ever waits for a person:
//  - a test in the same process installs a hook that answers each request;
//  - a program run by a test script answers automatically when the environment variable
//    KORV_UI_AUTO holds the answer of message boxes (1 IDOK, 2 IDCANCEL, 6 IDYES, 7 IDNO);
//    file, print and help dialogs are then cancelled and programs are not started. KORV_UI_LOG names a file that receives
//    one line per request ("kind|caption|text"), and the lines that are only logged (UiLogOnly).
#pragma once

#include <windows.h>
#include <commdlg.h>

enum ModalUiKind {
    ModalMessageBox = 1,
    ModalOpenFile = 2,
    ModalSaveFile = 3,
    ModalPrint = 4,
    ModalHelp = 5,
    ModalRunProgram = 6, // a viewer or editor started for the user (text: the command line)
    // Only logged, never answered: what a scripted run's log needs besides the requests.
    ModalShown = 7,      // a message that closes by itself was shown
    ModalNote = 8,       // a note on the run (text: a key word, ":", the note); nothing is shown
};

struct ModalUiRequest {
    ModalUiKind kind;
    HWND owner;
    const char* text;     // message box text, help file name
    const char* caption;  // message box caption, dialog title
    UINT flags;           // message box type, help command
    OPENFILENAMEA* ofn;   // file dialogs: the hook writes the chosen name into ofn->lpstrFile
    PRINTDLGA* pd;        // print dialog
};

// The hook returns what the real call would: the button id of a message box, TRUE/FALSE of a
// dialog.
typedef INT_PTR (*ModalUiHook)(const ModalUiRequest* request, void* context);

void SetModalUiHook(ModalUiHook hook, void* context);

int UiMessageBox(HWND owner, const char* text, const char* caption, UINT type);
BOOL UiGetOpenFileName(OPENFILENAMEA* ofn);
BOOL UiGetSaveFileName(OPENFILENAMEA* ofn);
BOOL UiPrintDlg(PRINTDLGA* pd);
// A program's own print dialog (or a printer driver's): true with the answer when a hook or
// KORV_UI_AUTO answers it, and the program shows nothing; false when the program shows it. A
// hook that returns -1 leaves it to the program.
bool UiAnswerPrintDialog(HWND owner, const char* name, const char* caption, INT_PTR* answer);
BOOL UiWinHelp(HWND owner, const char* helpFile, UINT command, ULONG_PTR data);
// Starts a program for the user (WinExec); TRUE when it started.
BOOL UiRunProgram(const char* commandLine, UINT show);
// Writes one line of `kind` to the log named by KORV_UI_LOG; nothing is shown or asked.
void UiLogOnly(ModalUiKind kind, const char* caption, const char* text);
