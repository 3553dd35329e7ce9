// The one question a dialog's commit asks before a re-layout throws counts away: it names the
// cause and every spectrum whose counts go. User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "SpectrumMemory.h"

// The spectra as a question names them: number and name, as "1 A1, 2 A2, 10 copy".
std::string SpectraNamed(const std::vector<int>& spectra);
// The spectra whose sections the plan lays out anew or frees while they hold counts.
std::vector<int> CountsCleared(const LayoutPlan& plan);
// The question for counts cleared by `cause` ("the range 1024 of module A"), with `what` the
// commit applies ("the settings"); Yes/No, No by default. True for Yes.
bool CountsClearAgreed(const std::vector<int>& cleared, const std::string& cause, const char* what);
