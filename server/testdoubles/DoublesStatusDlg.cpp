// The status dialog as the tests of the main window, the settings and the evaluation see it:
// each call logged. Alone in its file, so that a test linking the real dialog
// (korv_shell_status) never pulls these in beside it.
#include "Doubles.h"
#include "Shell.h"

void EnableStatusControls(void*, int spectrum) { Log("EnableStatusControls", spectrum); }
void ShowStatusValues(void*, int spectrum) { Log("ShowStatusValues", spectrum); }
void CreateStatusDialog()
{
    Log("CreateStatusDialog");
    if (CreateStatusDialogHook) CreateStatusDialogHook();
}
void RebuildStatusDialog() { Log("RebuildStatusDialog"); }
