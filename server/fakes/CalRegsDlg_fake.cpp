// The calibration delays dialog's window in tests: the call logged ("EditCalRegs <module>
// <text>") and answered as the tests' message boxes are (6, Yes, gives OK).
#include <string>

#include "CalRegsModel.h"
#include "Dialogs.h"
#include "Doubles.h"

int RunEditCalRegsDialog()
{
    Log((std::string("EditCalRegs ") + std::to_string(DlgModule) + " " + CalRegsText).c_str());
    return DoubleMessageBoxAnswer == 6 ? 1 : 0;
}
