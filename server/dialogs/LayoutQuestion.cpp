/*
 * Builds the question a commit asks before a new layout drops counts. CountsCleared picks the
 * sections that are laid out anew and hold counts; its list goes to CountsClearAgreed, which has
 * SpectraNamed name them and asks. An empty list counts as agreement without a question. Slots
 * count from 0 in the code and from 1 in the text.
 */
#include "LayoutQuestion.h"

#include <cstring>

#include "Notify.h"
#include "SectionTable.h"

std::string SpectraNamed(const std::vector<int>& spectra)
{
    std::string list;
    for (const int s : spectra) {
        list += (list.empty() ? "" : ", ") + std::to_string(s + 1);
        const SpectrumTexts* texts = s >= 0 && s < kMaxSpectra ? SpecTexts(s) : nullptr;
        const size_t n = texts ? strnlen(texts->cmline[kCmlineName], sizeof texts->cmline[kCmlineName]) : 0;
        if (n > 0) list += " " + std::string(texts->cmline[kCmlineName], n);
    }
    return list;
}

std::vector<int> CountsCleared(const LayoutPlan& plan)
{
    std::vector<int> cleared;
    for (int s = 0; s < kMaxSpectra; ++s)
        if (plan.anew[s] && SectionHoldsCounts(s)) cleared.push_back(s);
    return cleared;
}

bool CountsClearAgreed(const std::vector<int>& cleared, const std::string& cause, const char* what)
{
    if (cleared.empty()) return true;
    const std::string text = "With " + cause + " the counts of spectra " + SpectraNamed(cleared) +
                             " are cleared. Clear them and apply " + what + "?";
    return ServerMessageBox(text.c_str(), kMbYesNo | kMbDefButton2) == kIdYes;
}
