/*
 * Logs the dialog calls; a test steers EditCalRegs through DoubleMessageBoxAnswer.
 */
#include "Doubles.h"

#include <string>

#include "Dialogs.h"

void ShowListFormat(int module) { Log("ShowListFormat", module); }
int EditCalRegs(int module, const char* text)
{
    // The module goes into the text, which leaves Log's number at its default.
    Log((std::string("EditCalRegs ") + std::to_string(module) + " " + text).c_str());
    return DoubleMessageBoxAnswer == 6 ? 1 : 0;
}
