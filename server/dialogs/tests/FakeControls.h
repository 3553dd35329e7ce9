// A dialog's controls as a record, behind one of the rules' views (DlgControls.h): what the
// rules set is kept, what a user does is written by the tests' own views on top.
#pragma once

#include <map>
#include <string>
#include <vector>

struct Control {
    bool checked = false;
    bool enabled = true;
    bool shown = true;
    std::string text;
    std::vector<std::string> entries;
    int selection = -1;
};

template <class View>
class FakeControls : public View {
public:
    void Check(int id, bool on) override { c[id].checked = on; }
    bool Checked(int id) const override { return Get(id).checked; }
    void Enable(int id, bool on) override { c[id].enabled = on; }
    void Show(int id, bool on) override { c[id].shown = on; }
    void SetText(int id, const std::string& text) override { c[id].text = text; }
    std::string Text(int id) const override { return Get(id).text; }
    void Fill(int id, const std::vector<std::string>& entries) override
    {
        c[id].entries = entries;
        c[id].selection = -1;
    }
    void Select(int id, int position) override
    {
        const int n = static_cast<int>(c[id].entries.size());
        c[id].selection = position >= 0 && position < n ? position : -1;
    }
    int Selection(int id) const override { return Get(id).selection; }
    bool Usable(int id) const override { return Get(id).enabled && Get(id).shown; }
    void SelectField(int id) override { focus = id; }
    Control Get(int id) const
    {
        const auto it = c.find(id);
        return it == c.end() ? Control{} : it->second;
    }

    std::map<int, Control> c;
    int focus = 0; // the field last selected for the user
};
