// The edit fields of the server's settings dialogs, read by one rule (FieldText.h): every
// dialog keeps a table of its fields, and its commit goes on only when every field a user can
// type into holds a text that the field takes.
#pragma once

#include <string>
#include <vector>

#include "DlgControls.h"
#include "FieldText.h"

// True when every usable field of `rules` takes its text. Otherwise the first that does not is
// named in a message with what it accepts, and selected: the dialog stays open.
bool FieldsTaken(DlgControls& view, const std::vector<FieldRule>& rules);
// The message of a refused field, and the field selected.
void RefuseField(DlgControls& view, const FieldRule& rule, const std::string& text);
