#include "Doubles.h"

#include <string>

#include "Dialogs.h"

void ShowListFormat(int module) { Log("ShowListFormat", module); }
