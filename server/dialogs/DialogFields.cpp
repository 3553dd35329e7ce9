// The check of a dialog's fields before its commit.
#include "DialogFields.h"

#include "WaitInfo.h"

namespace {

// Long enough to be read; the message closes by itself, as the server may be remote-controlled.
constexpr int kMessageMs = 4000;

} // namespace

void RefuseField(DlgControls& view, const FieldRule& rule, const std::string& text)
{
    ShowWaitInfo(kMessageMs, FieldRefusal(rule, text).c_str());
    view.SelectField(rule.id);
}

bool FieldsTaken(DlgControls& view, const std::vector<FieldRule>& rules)
{
    for (const FieldRule& rule : rules) {
        if (!view.Usable(rule.id)) continue;
        const std::string text = view.Text(rule.id);
        if (FieldTakes(rule, text)) continue;
        RefuseField(view, rule, text);
        return false;
    }
    return true;
}
