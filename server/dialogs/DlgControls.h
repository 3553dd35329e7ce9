// The controls of a settings dialog as the dialogs' rules see them: the dialog procedures give
// the real controls (DlgControls_win.h), the tests a record of them.
#pragma once

#include <string>
#include <vector>

class DlgControls {
public:
    virtual ~DlgControls() = default;
    virtual void Check(int id, bool on) = 0;
    virtual bool Checked(int id) const = 0;
    virtual void Enable(int id, bool on) = 0;
    virtual void Show(int id, bool on) = 0;
    virtual void SetText(int id, const std::string& text) = 0;
    virtual std::string Text(int id) const = 0;
    virtual void Fill(int id, const std::vector<std::string>& entries) = 0; // a combo box
    virtual void Select(int id, int position) = 0;                         // -1: none
    virtual int Selection(int id) const = 0;                               // -1 when none
    // True when a user can type into the control: shown and enabled.
    virtual bool Usable(int id) const = 0;
    // The keyboard focus on an edit, its whole text selected: the field a message refers to.
    virtual void SelectField(int id) = 0;
};
