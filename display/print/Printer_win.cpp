// The default printer, its device settings and the print job of the queue.
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ColorTable.h"
#include "DisplayRecord.h"
#include "Frame.h"
#include "ModalUi.h"
#include "Printing.h"
#include "Redraw.h"
#include "TextLines.h"
#include "resource.h"

// Runs printing on the state in gPrinter: the default printer's name, driver and port, the
// driver's settings block and the DC of the running job. FindDefaultPrinter fills the names that
// the DC and driver calls read, so it has to run first. PrintDisplays then makes the DC, stores
// its metrics in gPrintSettings, empties gPrintQueue for the dialog, records each page as a
// metafile and plays them all to the spooler. The settings block outlives a job and is reused only
// while the name stored with it equals the default printer's.
PrinterState gPrinter;
const PrintJobCalls kSystemPrintJobCalls = {SetAbortProc, StartDocA, PlayEnhMetaFile, EndDoc};
// Starts as a copy of the system table, which can be assigned again to restore the real calls.
// StartPage, EndPage and AbortDoc are called directly, outside the table.
PrintJobCalls gPrintJobCalls = kSystemPrintJobCalls;

namespace {

// The driver's settings block when it belongs to the default printer, else none (and dropped).
DEVMODEA* KeptDevMode()
{
    // Part of the block is private to one driver, so a block filled for another printer must not
    // be handed to this one.
    if (gPrinter.devMode && std::strcmp(gPrinter.devModeName, gPrinter.device) != 0) {
        std::free(gPrinter.devMode);
        gPrinter.devMode = nullptr;
        gPrinter.devModeBytes = 0;
    }
    return gPrinter.devMode;
}

void KeepDevMode(DEVMODEA* block, size_t bytes)
{
    // Takes ownership: block must come from malloc or calloc, as it is released with free. A
    // pointer obtained earlier from KeptDevMode is dead after this call.
    std::free(gPrinter.devMode);
    gPrinter.devMode = block;
    gPrinter.devModeBytes = bytes;
    CopyBounded(gPrinter.devModeName, sizeof gPrinter.devModeName, gPrinter.device);
}

// The job's document name: string 24 and " %s " with "printing job".
void DocumentName(char* out, size_t size)
{
    char prefix[64] = {};
    LoadStringA(gFrame.instance, IDS_PRINT_DOCUMENT, prefix, sizeof prefix);
    std::snprintf(out, size, "%s printing job ", prefix);
}

// Pages are played onto the printable area, the origin at its top-left corner.
bool PlayPage(HDC dc, HENHMETAFILE page)
{
    const PrintSettings& s = gPrintSettings;
    const RECT area{0, 0, s.pageWidth - 2 * s.xOffset, s.pageHeight - 2 * s.yOffset};
    return gPrintJobCalls.playPage(dc, page, &area) != 0;
}

} // namespace

bool FindDefaultPrinter()
{
    char entry[161] = {};
    GetProfileStringA("windows", "device", "", entry, sizeof entry);
    // Cleared before the entry is checked, so a failure cannot leave the previous printer's names
    // in use.
    gPrinter.device[0] = gPrinter.driver[0] = gPrinter.port[0] = '\0';
    char* first = std::strchr(entry, ',');
    char* second = first ? std::strchr(first + 1, ',') : nullptr;
    if (!first || !second) return false;
    *first = *second = '\0';
    // With both commas overwritten, "Laser,winspool,LPT1:" reads as three strings. Testing all
    // three before copying keeps the names either all set or all empty.
    if (!entry[0] || !first[1] || !second[1]) return false;
    CopyBounded(gPrinter.device, sizeof gPrinter.device, entry);
    CopyBounded(gPrinter.driver, sizeof gPrinter.driver, first + 1);
    CopyBounded(gPrinter.port, sizeof gPrinter.port, second + 1);
    return true;
}

HDC CreatePrinterDC()
{
    return CreateDCA(gPrinter.driver, gPrinter.device, gPrinter.port, KeptDevMode());
}

void GetPrinterCaps(HDC printer, PrintSettings& s)
{
    s.xOffset = GetDeviceCaps(printer, PHYSICALOFFSETX);
    s.yOffset = GetDeviceCaps(printer, PHYSICALOFFSETY);
    s.printWidth = GetDeviceCaps(printer, HORZRES);
    s.printHeight = GetDeviceCaps(printer, VERTRES);
    s.xPixPerInch = GetDeviceCaps(printer, LOGPIXELSX);
    s.yPixPerInch = GetDeviceCaps(printer, LOGPIXELSY);
    // The cap keeps PlayPage's rectangle inside the printable area: a page of 5100 with 4900
    // printable and offsets of 100 is stored as 5099, and taking off both offsets gives a right
    // edge of 4899.
    s.pageWidth = std::min(GetDeviceCaps(printer, PHYSICALWIDTH), s.printWidth + 2 * s.xOffset - 1);
    s.pageHeight = std::min(GetDeviceCaps(printer, PHYSICALHEIGHT), s.printHeight + 2 * s.yOffset - 1);
    CopyBounded(s.fileName, sizeof s.fileName, kPrintSettingsFile);
}

LONG PrinterProperties(HWND owner, DWORD mode)
{
    HANDLE printer = nullptr;
    if (!OpenPrinterA(gPrinter.device, &printer, nullptr)) return 0;
    // Without buffers and with mode 0 the driver returns the size of its block, private part
    // included. An answer of 0 or less is passed on to the caller.
    const LONG bytes = DocumentPropertiesA(owner, printer, gPrinter.device, nullptr, nullptr, 0);
    LONG answer = bytes;
    if (bytes > 0) {
        auto* block = static_cast<DEVMODEA*>(std::calloc(1, static_cast<size_t>(bytes)));
        DEVMODEA* in = (mode & DM_IN_BUFFER) ? KeptDevMode() : nullptr;
        // The input flag needs a block to read. Without a kept one it is removed, and the driver
        // starts from its own defaults.
        const DWORD asked = in ? mode : mode & ~static_cast<DWORD>(DM_IN_BUFFER);
        INT_PTR prompted = 0;
        if (!block) {
            answer = 0;
        } else if ((asked & DM_IN_PROMPT) &&
                   UiAnswerPrintDialog(owner, gPrinter.device, "Setup Printer", &prompted)) {
            // Answered without the driver's dialog: the kept block stays as it is.
            answer = prompted == IDOK ? IDOK : IDCANCEL;
            if (answer == IDOK) {
                answer = DocumentPropertiesA(owner, printer, gPrinter.device, block, in,
                                             asked & ~static_cast<DWORD>(DM_IN_PROMPT));
                answer = answer >= 0 ? IDOK : answer;
            }
        } else {
            answer = DocumentPropertiesA(owner, printer, gPrinter.device, block, in, asked);
        }
        // Without a prompt, any answer from 0 up means success. With one, only IDOK does, because
        // IDCANCEL is positive too and must leave the kept block alone.
        if (block && !(asked & DM_IN_PROMPT) && answer >= 0) {
            KeepDevMode(block, static_cast<size_t>(bytes));
            // The block now belongs to gPrinter; clearing the pointer turns the free below into a
            // no-op.
            block = nullptr;
        } else if (block && answer == IDOK) {
            KeepDevMode(block, static_cast<size_t>(bytes));
            // Of the accepted settings only the paper size goes to the file, from where
            // InitPrinter puts it into a new block.
            gPrintSettings.Size = gPrinter.devMode->dmPaperSize;
            WritePrintSettings(kPrintSettingsFile, gPrintSettings);
            block = nullptr;
        }
        std::free(block);
    }
    ClosePrinter(printer);
    return answer;
}

int InitPrinter()
{
    if (!FindDefaultPrinter()) return 0;
    PrinterProperties(GetFocus(), DM_OUT_BUFFER);
    HDC dc = CreatePrinterDC();
    if (!dc) return 0;
    // Has to come before the file is read: its margins are lengths in cm or inch and become pixels
    // through the printer's resolution.
    GetPrinterCaps(dc, gPrintSettings);
    DeleteDC(dc);
    ReadPrintSettings(kPrintSettingsFile, gPrintSettings);
    if (gPrinter.devMode) {
        gPrinter.devMode->dmPaperSize = static_cast<short>(gPrintSettings.Size);
        gPrinter.devMode->dmFields |= DM_PAPERSIZE;
    }
    // Hands the block with the file's paper size back to the driver, which merges it into a new
    // block that replaces this one.
    PrinterProperties(GetFocus(), DM_OUT_BUFFER | DM_IN_BUFFER);
    return 1;
}

void SetupPrinter(HWND owner)
{
    if (!FindDefaultPrinter()) {
        ResMessageBox(MB_ICONEXCLAMATION, IDS_NO_PRINTER);
        return;
    }
    if (!InitPrinter()) {
        ResMessageBox(MB_ICONEXCLAMATION, IDS_PRINTER_INIT);
        return;
    }
    PrinterProperties(owner, DM_OUT_BUFFER | DM_IN_BUFFER | DM_IN_PROMPT);
}

void ResetPrinterState()
{
    // Freed before the assignment overwrites the only pointer to it. The DC is cleared without
    // being deleted, so this belongs between jobs.
    std::free(gPrinter.devMode);
    gPrinter = PrinterState{};
}

BOOL CALLBACK PrintAbortProc(HDC, int)
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // TRUE lets the job go on; nothing here cancels it.
    return TRUE;
}

INT_PTR RunPrintQueueDialog(HWND owner)
{
    INT_PTR answer = 0;
    if (UiAnswerPrintDialog(owner, "PRINTQUEUE", "Print", &answer)) return answer;
    return DialogBoxParamA(gFrame.instance, "PRINTQUEUE", owner, PrintQueueDlgProc, 0);
}

void PrintDisplays(HWND owner)
{
    if (!FindDefaultPrinter()) {
        ResMessageBox(MB_ICONEXCLAMATION, IDS_NO_PRINTER);
        return;
    }
    gPrinter.dc = CreatePrinterDC();
    if (!gPrinter.dc) {
        ResMessageBox(MB_ICONEXCLAMATION, IDS_PRINTER_INIT);
        return;
    }
    // Read again for each job, since the default printer may have changed since start-up.
    GetPrinterCaps(gPrinter.dc, gPrintSettings);
    gPrintQueue.count = 0;
    if (RunPrintQueueDialog(owner) != 1) {
        gPrintQueue.count = 0;
        DeleteDC(gPrinter.dc);
        gPrinter.dc = nullptr;
        return;
    }
    const int pages = PrintPageCount(gPrintQueue);
    if (pages == 0) {
        DeleteDC(gPrinter.dc);
        gPrinter.dc = nullptr;
        return;
    }
    // The frame stays disabled for the whole job: the messages that the abort procedure
    // dispatches can then neither close a display of the queue nor start a second job.
    const bool wasEnabled = gFrame.frame && IsWindowEnabled(gFrame.frame);
    if (gFrame.frame) EnableWindow(gFrame.frame, FALSE);
    // Null marks a page that is not recorded or already deleted, which the loop at the end relies
    // on.
    HENHMETAFILE metafiles[kMaxPrintPages] = {};
    bool recorded = true;
    for (int p = 1; p <= pages; ++p) {
        // Every page is recorded before the document starts, so a failure here sends nothing to
        // the spooler.
        metafiles[p - 1] = RecordPage(p);
        if (!metafiles[p - 1]) {
            recorded = false;
            break;
        }
    }
    char document[96];
    DocumentName(document, sizeof document);
    bool printed = false;
    if (!recorded) {
        RestoreScreenAfterPrint();
        if (gFrame.frame && wasEnabled) EnableWindow(gFrame.frame, TRUE);
        ResMessageBox(MB_ICONEXCLAMATION, IDS_NO_METAFILE);
    } else {
        if (gPrintJobCalls.setAbortProc(gPrinter.dc, PrintAbortProc) > 0) {
            DOCINFOA info{};
            info.cbSize = sizeof info;
            info.lpszDocName = document;
            if (gPrintJobCalls.startDoc(gPrinter.dc, &info) > 0) {
                HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
                for (int p = 0; p < pages; ++p) {
                    StartPage(gPrinter.dc);
                    if (!PlayPage(gPrinter.dc, metafiles[p]))
                        UiMessageBox(nullptr, "Can't play metafile", nullptr, MB_SYSTEMMODAL);
                    EndPage(gPrinter.dc);
                    DeleteEnhMetaFile(metafiles[p]);
                    // Cleared so that the final loop does not delete the page twice.
                    metafiles[p] = nullptr;
                }
                if (gPrintJobCalls.endDoc(gPrinter.dc) > 0)
                    printed = true;
                else
                    AbortDoc(gPrinter.dc);
                SetCursor(previous);
            }
        }
        RestoreScreenAfterPrint();
        if (gFrame.frame && wasEnabled) EnableWindow(gFrame.frame, TRUE);
        if (!printed) ResMessageBoxStr(MB_ICONEXCLAMATION, IDS_CANNOT_PRINT, document);
    }
    // Deletes what is left: the pages before a failed recording, or all of them when the job did
    // not start.
    for (HENHMETAFILE& m : metafiles)
        if (m) DeleteEnhMetaFile(m);
    DeleteDC(gPrinter.dc);
    gPrinter.dc = nullptr;
}
