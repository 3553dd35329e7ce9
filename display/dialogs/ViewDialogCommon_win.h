// What the view dialogs, the view switches and the frame's view commands share. Win32 only; used
// by their files alone.
#pragma once

#include <windows.h>

#include <initializer_list>

#include "DialogItems_win.h"
#include "DisplayRecord.h"
#include "DisplayWindows.h"
#include "FieldTables.h"
#include "Frame.h"

using DialogItems::Check;
using DialogItems::Checked;
using DialogItems::ItemNumber;
using DialogItems::ItemText;
using DialogItems::SetItemF;
using DialogItems::SetItemInt;

// The combo box filled with the lines and the given one selected (-1 for none).
void FillCombo(HWND dialog, int id, std::initializer_list<const char*> items, int selection);

// The combo box's selected line, the first when none is.
int Selection(HWND dialog, int id);

// Ends the dialog with the result; the message was handled.
inline INT_PTR EndWith(HWND dialog, INT_PTR result)
{
    EndDialog(dialog, result);
    return TRUE;
}

// The command that a view dialog carries out: once the display it was opened for has closed,
// every command ends the dialog as Cancel does and nothing is applied.
int DialogCommand(const DisplayTarget& target, WPARAM wParam);

// What every view dialog does with a message: WM_INITDIALOG shows the display passed in lParam
// (null: the templates for new displays); WM_COMMAND carries out the command, Cancel (also every
// command once the display has closed, see DialogCommand) puts back what the dialog changed, if
// anything, and ends it with 2; FALSE for every other message.
struct ViewDialogSteps {
    void (*show)(HWND dialog, DisplayRecord* d);
    const DisplayTarget& display;
    INT_PTR (*command)(HWND dialog, int id);
    void (*cancel)();
};
INT_PTR ViewDialogMessage(const ViewDialogSteps& steps, HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// The view word and row length of the display stored in its spectrum's setting and published.
void PublishView(DisplayRecord& d);

// The drawing kind and map bitmap size of a MAP view by its graph type.
void MapDrawingByType(DisplayRecord& d);

// The display laid out anew and its window cleared for the next paint.
void LayOutAndClear(DisplayRecord& d);

// The display's data bitmap dropped, to be built again at the next full redraw.
void DropDataBitmap(DisplayRecord& d);

// The redraw after a dialog or command changed a display.
void Refresh(DisplayRecord& d, int mode);
