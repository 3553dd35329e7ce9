// Printing: the default printer and its device settings, the print job of the queue and the
// recording of its pages as metafiles. Win32 only; the settings and the queue are in
// PrintSettings.h.
#pragma once

#include <windows.h>

#include "PrintSettings.h"

struct PrinterState {
    char device[161];  // "device" of the "windows" profile section: name, driver, port
    char driver[161];
    char port[161];
    DEVMODEA* devMode; // the driver's settings block, kept between jobs (null: none)
    size_t devModeBytes;
    char devModeName[CCHDEVICENAME + 1]; // the printer the block belongs to
    HDC dc;            // the printer DC of the running job (reference of the recorded pages)
};
extern PrinterState gPrinter;

// The spooler calls of a print job, in one table so that a test can make each of them fail.
struct PrintJobCalls {
    int(WINAPI* setAbortProc)(HDC, ABORTPROC);
    int(WINAPI* startDoc)(HDC, const DOCINFOA*);
    BOOL(WINAPI* playPage)(HDC, HENHMETAFILE, const RECT*);
    int(WINAPI* endDoc)(HDC);
};
extern const PrintJobCalls kSystemPrintJobCalls;
extern PrintJobCalls gPrintJobCalls;

// Splits the profile's "device" entry into name, driver and port; false (name cleared) when one
// of them is missing.
bool FindDefaultPrinter();
// The printer DC for the default printer with the kept settings; null when it cannot be made.
HDC CreatePrinterDC();
// Start-up and Setup Printer: the printer fields of the settings, "VORLIX.PRN", the settings
// block. 1 or 0.
int InitPrinter();
// Asks the driver for its device settings (mode: 2 output, 8 input from the kept block, 4 prompt
// the user). The driver's answer; 0 when the printer cannot be opened.
LONG PrinterProperties(HWND owner, DWORD mode);
void GetPrinterCaps(HDC printer, PrintSettings& s);
// File > Print, the print tool command and command 149; without a printer it says so.
void PrintDisplays(HWND owner);
BOOL CALLBACK PrintAbortProc(HDC dc, int error);
// Records page p of the queue as the metafile "prnt%d.wmf"; null when it cannot be created.
HENHMETAFILE RecordPage(int page);
// After the job: screen output, the screen colours, and every display of the queue whose window
// still exists redrawn.
void RestoreScreenAfterPrint();
// Frame command 148: the driver's set-up dialog; without a printer, or when its DC cannot be
// made, it says so.
void SetupPrinter(HWND owner);
// Forgets the printer (tests, and the end of the program).
void ResetPrinterState();

// The PRINTQUEUE dialog: 1 print, 0 cancel. Asked through the modal-UI seam first.
INT_PTR RunPrintQueueDialog(HWND owner);
INT_PTR CALLBACK PrintQueueDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
