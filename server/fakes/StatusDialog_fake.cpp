// The status dialog (StatusDialog.h; real body in korv_shell_status) as the tests of the main
// window, the settings and the evaluation see it: each call logged.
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
