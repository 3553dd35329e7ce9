// The standard open and save dialogs, through the modal-UI seam.
#include "FileDialogs.h"

#include <windows.h>
#include <commdlg.h>

#include <algorithm>

#include "ModalUi.h"

namespace {

// The dialog of a code: the group's filters, the preselected one, the caller's buffer, no
// initial folder and no default extension, the read-only box hidden. False for a code outside
// the table.
bool PrepareDialog(OPENFILENAMEA& ofn, std::string& filters, void* owner, int code, char* name, const char* title)
{
    const FileFilterGroup* group = FileFilterGroupOf(code);
    if (!group || !name) return false;
    filters = FileFilterList(*group);
    ofn = OPENFILENAMEA{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = static_cast<HWND>(owner);
    ofn.lpstrFilter = filters.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(std::min(code % 10 + 1, group->count));
    ofn.lpstrFile = name;
    ofn.nMaxFile = kFileDialogNameChars;
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_HIDEREADONLY;
    return true;
}

} // namespace

int AskOpenFileName(void* owner, int code, char* name, const char* title)
{
    OPENFILENAMEA ofn;
    std::string filters;
    if (!PrepareDialog(ofn, filters, owner, code, name, title)) return 0;
    ofn.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    return UiGetOpenFileName(&ofn) ? 1 : 0;
}

int AskSaveFileName(void* owner, int code, char* name, const char* title)
{
    OPENFILENAMEA ofn;
    std::string filters;
    if (!PrepareDialog(ofn, filters, owner, code, name, title)) return 0;
    if (!UiGetSaveFileName(&ofn)) return 0;
    return static_cast<int>(ofn.nFilterIndex);
}
